// A bad sector in the image's file: the image is read whole before the card
// is touched, so the read that fails ends the run with the old ROM intact,
// on the built-in program and on the DOS program alike.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

constexpr uint32_t kImageSize = 65536;

struct ReadErrorCase {
    const char* name;
    const char* chip;
    int64_t error_after;  // bytes read before the bad sector
    const char* task = "/f";
};

// The command cycles that erase the chip (10h) and program it (A0h), at the
// first unlock address of every family: 5555h, 555h for the MX29F.
bool erases_or_programs(const std::vector<std::string>& trace) {
    const auto values = out32_values(trace);
    return std::any_of(values.begin(), values.end(), [](uint32_t v) {
        const uint32_t address = v >> 8, data = v & 0xFF;
        return (address == 0x5555 || address == 0x555) && (data == 0x10 || data == 0xA0);
    });
}

class ImageReadError : public SimFixture, public ::testing::WithParamInterface<ReadErrorCase> {
protected:
    std::vector<uint8_t> old_rom() const {
        auto old = make_rom(32768, 0x40, true, true, 7);
        old.resize(131072, 0xFF);
        return old;
    }

    // The card as it was, the image on A:, the bad sector where the case
    // puts it (-1: none).
    SimResult play(const ReadErrorCase& c, const std::vector<uint8_t>& image, int64_t error_after,
                   const std::string& dos) {
        write_file("card0.rom", old_rom());
        std::filesystem::create_directories(dir / "floppy-a");
        write_file("floppy-a/NEW.BIN", image);
        MachineFile m = standard_machine({MachineCard{c.chip}});
        m.drives['A'].read_error_after = error_after;
        write_machine(m);
        return run({"/v", c.task, "a:\\new.bin"}, {.trace = true, .dos = dos});
    }
};

TEST_P(ImageReadError, EndsTheRunBeforeTheCardIsTouched) {
    const ReadErrorCase& c = GetParam();
    const auto image = make_rom(kImageSize, kImageSize / 512);
    // The same run with an image the check refuses outright: after the
    // check, a read error must cost no more bus cycles than a refusal does.
    auto unsigned_image = image;
    unsigned_image[0] = 0x00;
    unsigned_image[3] = static_cast<uint8_t>(unsigned_image[3] + 0x55);
    const SimResult refused = play(c, unsigned_image, -1, "");
    ASSERT_EQ(refused.code, 4) << refused.err;

    for (const std::string& dos : {std::string(), std::string(VV_DOS_COM)}) {
        SCOPED_TRACE(dos.empty() ? "built-in" : "--dos");
        const SimResult r = play(c, image, c.error_after, dos);
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_NE(r.out.find("Fail: Invalid file!"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "a:\\new.bin is 65,536 bytes: it could not be read to its end\n");
        EXPECT_TRUE(read_file("card0.rom") == old_rom());
        EXPECT_FALSE(erases_or_programs(r.trace));
        EXPECT_EQ(r.trace, refused.trace);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageReadError,
    ::testing::Values(ReadErrorCase{"w29c_first_kb", "W29C", 100},
                      ReadErrorCase{"w29c_last_block", "W29C", 3 * 16384 + 5000},
                      ReadErrorCase{"w29c_last_byte", "W29C", kImageSize - 1},
                      ReadErrorCase{"mx29f_first_kb", "MX29F", 1000},
                      ReadErrorCase{"mx29f_last_block", "MX29F", 3 * 16384 + 16000},
                      ReadErrorCase{"mx29f_last_byte", "MX29F", kImageSize - 1},
                      ReadErrorCase{"at49f_first_kb", "AT49F", 1},
                      ReadErrorCase{"at49f_last_block", "AT49F", 3 * 16384 + 1},
                      ReadErrorCase{"at49f_last_byte", "AT49F", kImageSize - 1},
                      ReadErrorCase{"compare_last_byte", "W29C", kImageSize - 1, "/c"},
                      ReadErrorCase{"compare_first_kb", "MX29F", 512, "/c"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad sector past the image's one read: a second read of the file while
// the chip is programmed would meet it there, after the erase. Read once,
// the image is programmed whole.
TEST_F(ImageReadError, ABadSectorPastTheImageCostsNothing) {
    const auto image = make_rom(kImageSize, kImageSize / 512);
    for (const int64_t into_second_read : {int64_t{100}, int64_t{3 * 16384 + 5000}, int64_t{kImageSize - 1}}) {
        for (const std::string& dos : {std::string(), std::string(VV_DOS_COM)}) {
            SCOPED_TRACE((dos.empty() ? "built-in " : "--dos ") + std::to_string(into_second_read));
            const SimResult r =
                play(ReadErrorCase{"", "W29C", 0}, image, kImageSize + into_second_read, dos);
            EXPECT_EQ(r.code, 0) << r.err;
            const auto flash = read_file("card0.rom");
            EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
        }
    }
}

}  // namespace
}  // namespace vv::test
