// The machine's flash files: one run per card (the run that finds or first
// writes to a card locks its file; another run finds the card in use and
// never writes that file back), the chip as the file holds it once held,
// and the write-back through a temporary file of the emulator's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "support/files.h"
#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

namespace fs = std::filesystem;
using vv::test::read_bytes;
using vv::test::write_bytes;

constexpr uint16_t kFound = 0x0040;  // the first card's location

class FlashFile : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(path(), old_); }
    std::string path() const { return (dir_ / "f.rom").string(); }
    // A run's machine, its flash loaded at start as from its machine file.
    std::unique_ptr<Machine> start() const {
        CardConfig card = card_with("W29C");
        card.flash = path();
        if (fs::exists(path())) card.contents = read_bytes(path());
        return std::make_unique<Machine>(machine_with({card}));
    }
    static uint16_t find(Machine& m, uint16_t* location) {
        *location = 0;
        return m.pci_find(0x4B34, 0x1C7E, 0, location);
    }
    // One W29C page load of `value` at `offset`; the orderly end programs it.
    static void load_byte(Machine& m, uint32_t offset, uint8_t value) {
        m.out8(kControl, 1);
        for (uint32_t v : {0x5555AAu, 0x2AAA55u, 0x5555A0u, offset << 8 | value}) m.out32(kCommand, v);
    }
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(dir_.path())) n.insert(e.path().filename().string());
        return n;
    }

    TempDir dir_;
    const std::vector<uint8_t> old_ = pattern(kChipSize);
};

// The first run takes the card by finding it or by writing to it.
class FlashFileHeld : public FlashFile, public ::testing::WithParamInterface<bool> {};

TEST_P(FlashFileHeld, ASecondRunFindsTheCardInUseAndLeavesTheFileAlone) {
    auto first = start();
    uint16_t at = 0;
    if (GetParam()) {
        ASSERT_EQ(find(*first, &at), 0);
    } else {
        first->out8(kControl, 1);
    }

    auto second = start();
    EXPECT_EQ(find(*second, &at), kCardInUse);
    EXPECT_EQ(at, kFound);
    EXPECT_EQ(second->holder(at), static_cast<uint32_t>(::getpid()));
    load_byte(*second, 0x400, static_cast<uint8_t>(~old_[0x400]));  // a run that went on regardless
    EXPECT_TRUE(second->save_flash().empty());
    EXPECT_EQ(read_bytes(path()), old_);

    load_byte(*first, 0x10, 0x42);
    EXPECT_TRUE(first->save_flash().empty());
    const std::vector<uint8_t> after = read_bytes(path());
    ASSERT_EQ(after.size(), kChipSize);
    EXPECT_EQ(after[0x10], 0x42);
    EXPECT_TRUE(std::equal(after.begin() + 0x400, after.end(), old_.begin() + 0x400));
}

INSTANTIATE_TEST_SUITE_P(By, FlashFileHeld, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "find" : "write"; });

// A run loaded the file while another worked on the card: once that one has
// ended, the card is this run's, as the other left it.
TEST_F(FlashFile, TheCardIsTakenAsTheFileHoldsItWhenHeld) {
    auto later = start();
    {
        auto first = start();
        uint16_t at = 0;
        ASSERT_EQ(find(*first, &at), 0);
        load_byte(*first, 0x10, 0x00);
        ASSERT_TRUE(first->save_flash().empty());
    }
    uint16_t at = 0;
    ASSERT_EQ(find(*later, &at), 0);
    EXPECT_EQ(later->rd8(kWindow + 0x10), 0x00);
    EXPECT_EQ(later->rd8(kWindow + 0x400), old_[0x400]);
}

// A flash file named but not there yet: made erased when the card is held,
// so that a second run has a file to find locked.
TEST_F(FlashFile, AMissingFileIsMadeErasedAndLocked) {
    fs::remove(path());
    auto first = start();
    uint16_t at = 0;
    ASSERT_EQ(find(*first, &at), 0);
    EXPECT_EQ(read_bytes(path()), std::vector<uint8_t>(kChipSize, 0xFF));
    auto second = start();
    EXPECT_EQ(find(*second, &at), kCardInUse);
}

// A file named as the emulator's temporary file once was is someone's file:
// no run, ended well or with a failed write-back, touches it or leaves one.
class FlashFileTemporary : public FlashFile, public ::testing::WithParamInterface<bool> {};

TEST_P(FlashFileTemporary, AFileOfTheTemporaryNameSurvivesEveryRun) {
    const bool fails = GetParam();
    const std::vector<uint8_t> theirs = pattern(300, 7);
    write_bytes(path() + ".new", theirs);
    auto run = start();
    uint16_t at = 0;
    ASSERT_EQ(find(*run, &at), 0);
    load_byte(*run, 0x10, 0x42);
    if (fails) {  // the flash file's name taken by a folder: the rename fails
        fs::remove(path());
        fs::create_directories(path() + "/x");
    }
    EXPECT_EQ(run->save_flash().size(), fails ? 1u : 0u);
    EXPECT_EQ(read_bytes(path() + ".new"), theirs);
    EXPECT_EQ(names(), (std::set<std::string>{"f.rom", "f.rom.new"}));
    if (!fails) {
        EXPECT_EQ(read_bytes(path())[0x10], 0x42);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, FlashFileTemporary, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "write_back_fails" : "ok"; });

}  // namespace
}  // namespace vv::sim::test
