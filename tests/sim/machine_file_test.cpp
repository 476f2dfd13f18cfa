// Machine files: what loads, and every kind of mistake refused with one
// line naming the file and the field.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/machine_file.h"
#include "tests/sim/bus.h"

namespace vv::sim::test {
namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class MachineFile : public ::testing::Test {
protected:
    std::string write(const std::string& json) {
        const std::string path = (dir / "m.json").string();
        std::ofstream(path) << json;
        return path;
    }
    TempDir dir;
};

struct BadCase {
    const char* json;
    const char* message;  // after "<file>: "; {dir} is the file's folder
};

class BadMachineFile : public MachineFile, public ::testing::WithParamInterface<BadCase> {};

#define CARD(extra) R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 64)" extra "}]}"

TEST_P(BadMachineFile, IsRefusedNamingTheField) {
    std::ofstream(dir / "small.rom") << "too small";
    const std::string path = write(GetParam().json);
    try {
        Machine::load(path);
        FAIL() << "loaded: " << GetParam().json;
    } catch (const MachineError& e) {
        const std::string expected =
            path + ": " + replace_all(GetParam().message, "{dir}", dir.path().string());
        EXPECT_EQ(std::string(e.what()), expected);
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadMachineFile,
    ::testing::Values(
        // Unknown fields.
        BadCase{R"({"cards": [], "colour": 1})", "colour: unknown field"},
        BadCase{CARD(R"(, "speed": 66)"), "cards[0].speed: unknown field"},
        BadCase{CARD(R"(, "faults": {"sticky": true})"), "cards[0].faults.sticky: unknown field"},
        BadCase{R"({"drives": {"AA": {}}})", "drives.AA: unknown field (drives are named by one letter, A to Z)"},
        BadCase{R"({"drives": {"C": {"disk": "ready", "dir": "."}}})", "drives.C.disk: unknown field"},
        BadCase{R"({"faults": {"power_cut": {"after": 3}}})", "faults.power_cut.after: unknown field"},
        // Wrong types.
        BadCase{R"({"cards": {}})", "cards: must be a list [ ... ] of cards in PCI order"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": "64"}]})",
                "cards[0].rom_kb: must be 16, 32, 64 or 128"},
        BadCase{R"({"cards": [{"device": "4B34", "chip": "W29C", "rom_kb": 64}]})",
                "cards[0].device: must be a number from 0x0000 to 0xFFFE, written as \"0x...\""},
        BadCase{CARD(R"(, "faults": {"hidden": "yes"})"), "cards[0].faults.hidden: must be true or false"},
        BadCase{CARD(R"(, "window_prefetchable": 1)"),
                "cards[0].window_prefetchable: must be true or false"},
        BadCase{R"({"cards": [], "bios_dirties_esp": "yes"})", "bios_dirties_esp: must be true or false"},
        BadCase{R"({"cards": [], "pci_bios": 0})", "pci_bios: must be true or false"},
        BadCase{R"({"cards": [], "dos_fail_allowed": "no"})", "dos_fail_allowed: must be true or false"},
        BadCase{R"({"cards": [], "dos_version": "3.3"})",
                "dos_version: must be a DOS version such as \"3.30\" or \"6.22\", 2.00 or later"},
        BadCase{R"({"cards": [], "a20": "fast"})",
                "a20: must be \"keyboard\" (the keyboard controller and port 92h gate A20) or "
                "\"port92\" (port 92h only)"},
        BadCase{R"({"drives": {"A": {"disk": "ready", "spin_up": 1}}})",
                "drives.A.spin_up: must be true or false"},
        BadCase{R"({"drives": {"A": {"disk": "ready", "read_error_after": -1}}})",
                "drives.A.read_error_after: must be a count of bytes"},
        BadCase{R"({"drives": {"C": {"dir": ".", "spin_up": true}}})", "drives.C.spin_up: unknown field"},
        BadCase{CARD(R"(, "faults": {"config_write_fails": "0x32"})"),
                "cards[0].faults.config_write_fails: must be a list of register numbers such as [\"0x32\"]"},
        BadCase{R"({"current_drive": 3})", "current_drive: must be a drive letter, \"A\" to \"Z\""},
        BadCase{"[]", "must hold one JSON object { ... }"},
        // Missing fields.
        BadCase{R"({"cards": [{"chip": "W29C", "rom_kb": 64}]})", "cards[0].device: missing"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29C"}]})", "cards[0].rom_kb: missing"},
        BadCase{R"({"drives": {"A": {"dir": "."}}})", "drives.A.disk: missing"},
        // Impossible values.
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 48}]})",
                "cards[0].rom_kb: must be 16, 32, 64 or 128"},
        BadCase{R"({"cards": [{"device": "0xFFFF", "chip": "W29C", "rom_kb": 64}]})",
                "cards[0].device: must be a number from 0x0000 to 0xFFFE"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29X", "rom_kb": 64}]})",
                "cards[0].chip: must be \"W29C\", \"MX29F\", \"AT49F\", \"SST39SF010A\", \"AM29F010\", \"AT29C010A\", \"none\" or {\"id\": [maker, device]}"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": {"id": [256, 1]}, "rom_kb": 64}]})",
                "cards[0].chip.id[0]: must be a number from 0x00 to 0xFF"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": {"id": [1]}, "rom_kb": 64}]})",
                "cards[0].chip.id: must be [maker, device], two bytes"},
        BadCase{CARD(R"(, "io_base": "0xD010")"),
                "cards[0].io_base: must be a multiple of 0x20 (the card has 32 ports), 0x0000 or 0xFFFE"},
        BadCase{CARD(R"(, "io_base": "0x00E0")"), "cards[0].io_base: must not cover the delay port 0xEB"},
        BadCase{CARD(R"(, "window": "0xFEB10000")"), "cards[0].window: must be a multiple of 0x20000 (128 KB)"},
        BadCase{CARD(R"(, "window": "0x00020000")"),
                "cards[0].window: must lie above the first megabyte (or be 0x0, not assigned)"},
        BadCase{CARD(R"(, "decoding": "off")"), "cards[0].decoding: must be true or false"},
        // Nine levels, the ninth empty: refused at the ninth, named by its
        // short path.
        BadCase{R"({"cards": [{"chip": {"id": [[[[[[]]]]]]}}]})",
                "cards[0].chip.id[0][0][0][0]: nested deeper than 8 levels: no field of a machine file lies that deep"},
        BadCase{CARD(R"(, "window": "0x00100000")"),
                "cards[0].window: must lie above the HMA (1 MB + 64 KB), where a DOS PC's high memory answers "
                "(or be 0x0, not assigned)"},
        BadCase{CARD(R"(, "io_base": "0x0060")"),
                "cards[0].io_base: must lie at or above 0x0100, clear of the PC's own ports (or be 0x0000 or 0xFFFE)"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 64},
                              {"device": "0x4B34", "chip": "W29C", "rom_kb": 64, "io_base": "0xD000"}]})",
                "cards[1].io_base: 0xD000 is also the I/O base of cards[0]"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 64, "window": "0xFEAE0000"},
                              {"device": "0x4B34", "chip": "W29C", "rom_kb": 64}]})",
                "cards[1].window: its default 0xFEAE0000 is also the window of cards[0]"},
        BadCase{CARD(R"(, "faults": {"boot_block_locked": true})"),
                "cards[0].faults.boot_block_locked: only an AT49F chip has a boot block to lock"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "none", "rom_kb": 64, "faults": {"stuck_busy": true}}]})",
                "cards[0].faults.stuck_busy: the card has no chip (chip \"none\")"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "none", "rom_kb": 64, "flash": "x.rom"}]})",
                "cards[0].flash: the card has no chip (chip \"none\")"},
        BadCase{CARD(R"(, "faults": {"config_read_fails": ["0x31"]})"),
                "cards[0].faults.config_read_fails[0]: must be an even register number (word access)"},
        BadCase{CARD(R"(, "flash": "small.rom")"),
                "cards[0].flash: {dir}/small.rom holds 9 bytes; a flash file holds the whole chip, 131072 bytes"},
        BadCase{CARD(R"(, "flash": "nofolder/card.rom")"), "cards[0].flash: folder {dir}/nofolder does not exist"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 64, "flash": "a.rom"},
                              {"device": "0x4B36", "chip": "W29C", "rom_kb": 64, "flash": "./a.rom"}]})",
                "cards[1].flash: the same file as cards[0].flash"},
        BadCase{R"({"drives": {"A": {"disk": "maybe"}}})",
                "drives.A.disk: must be \"ready\", \"none\", \"write-protected\", \"changed\" or {\"error\": N}"},
        BadCase{R"({"drives": {"B": {"disk": {"error": 0}}}})", "drives.B.disk.error: must be a BIOS status from 1 to 255"},
        BadCase{R"({"drives": {"D": {"dir": "nowhere"}}})", "drives.D.dir: folder {dir}/nowhere does not exist"},
        BadCase{R"({"current_drive": "Q"})", "current_drive: drive Q: has no folder in drives"},
        BadCase{R"({"faults": {"power_cut": {"after_out32": 0}}})",
                "faults.power_cut.after_out32: must be a count of doubleword outputs, 1 or more"},
        BadCase{R"({"cards": [{"device": "0x4B34", "device": "0x4B36", "chip": "W29C", "rom_kb": 64}]})",
                "cards[0].device: given twice"},
        BadCase{CARD(R"(, "flash": "card\u0000.rom")"), "cards[0].flash: must not contain a NUL character"},
        // Numbers beyond a double, in a known field, an unknown one, a list.
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 1e400}]})",
                "cards[0].rom_kb: number out of range"},
        BadCase{CARD(R"(, "speed": -1e999)"), "cards[0].speed: number out of range"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": {"id": [1, -1e999]}, "rom_kb": 64}]})",
                "cards[0].chip.id[1]: number out of range"},
        BadCase{R"({"faults": {"power_cut": {"after_out32": 123456789012345678901234567890}}})",
                "faults.power_cut.after_out32: must be a count of doubleword outputs, 1 or more"},
        BadCase{R"({"faults": {"power_cut": {"tear": true}}})",
                "faults.power_cut: needs one of after_out32 (a count of doubleword outputs) or after_us "
                "(a modeled time in microseconds)"},
        BadCase{R"({"faults": {"power_cut": {"after_out32": 5, "after_us": 5}}})",
                "faults.power_cut: needs one of after_out32 (a count of doubleword outputs) or after_us "
                "(a modeled time in microseconds)"},
        BadCase{R"({"faults": {"power_cut": {"after_us": 0}}})",
                "faults.power_cut.after_us: must be a modeled time in microseconds, 1 or more"},
        BadCase{R"({"faults": {"power_cut": {"after_us": 10, "tear": 1}}})",
                "faults.power_cut.tear: must be true or false"},
        BadCase{CARD(R"(, "faults": {"load_timeout_pages": 3})"),
                "cards[0].faults.load_timeout_pages: must be a list of page loads such as [3, 10], counted from 1"},
        BadCase{CARD(R"(, "faults": {"load_timeout_pages": [2, 0]})"),
                "cards[0].faults.load_timeout_pages[1]: must be a page load of the run, counted from 1"},
        BadCase{R"({"cards": [{"device": "0x4B34", "chip": "MX29F", "rom_kb": 64, "faults": {"load_timeout_pages": [1]}}]})",
                "cards[0].faults.load_timeout_pages: only a W29C chip loads pages"},
        BadCase{"1e400", "number out of range"}));

// 0 is a window the firmware did not assign, which any number of cards
// may lack alike; the card's decoding as the BIOS left it.
TEST_F(MachineFile, UnassignedWindowsAndDecodingOffLoad) {
    const auto m = Machine::load(write(R"({"cards": [
        {"device": "0x4B34", "chip": "W29C", "rom_kb": 64, "window": "0x0"},
        {"device": "0x4B34", "chip": "W29C", "rom_kb": 64, "window": 0, "decoding": false}]})"));
    for (size_t card : {0, 1}) {
        uint16_t bar5 = 0xFFFF, command = 0;
        EXPECT_EQ(m->pci_read16(Machine::location_of(card), 0x26, &bar5), 0);
        EXPECT_EQ(m->pci_read16(Machine::location_of(card), 0x04, &command), 0);
        EXPECT_EQ(bar5, 0x0000) << card;
        EXPECT_EQ(command, card == 0 ? 0x0003 : 0x0001) << card;
    }
}

TEST_F(MachineFile, NotJsonAtAll) {
    const std::string path = write(R"({"cards": [})");
    try {
        Machine::load(path);
        FAIL();
    } catch (const MachineError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path + ": not valid JSON: parse error at line 1", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(Machine::load((dir / "absent.json").string()), MachineError);
}

TEST_F(MachineFile, TheDocumentedExampleLoadsWithPathsFromItsFolder) {
    std::filesystem::create_directory(dir / "floppy-a");
    std::vector<uint8_t> contents = patterned();
    std::ofstream(dir / "card0.rom", std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    const std::string path = write(R"({
      "cards": [
        { "device": "0x4B34", "chip": "W29C", "rom_kb": 64,
          "flash": "card0.rom", "io_base": "0xD000", "window": "0xFEB00000",
          "faults": {} }
      ],
      "drives": {
        "A": { "disk": "ready", "dir": "floppy-a" },
        "B": { "disk": "none" },
        "C": { "dir": "." }
      },
      "current_drive": "C",
      "faults": {}
    })");
    auto m = Machine::load(path);
    EXPECT_EQ(m->rd8(kWindow + 0x777), contents[0x777]);
    std::string host;
    ASSERT_TRUE(m->resolve("a:\\new.bin", &host));
    EXPECT_EQ(host, (dir / "floppy-a" / "new.bin").string());
    ASSERT_TRUE(m->resolve("x.bin", &host));
    EXPECT_EQ(host, (dir / "x.bin").string());
    EXPECT_EQ(m->disk_read(1, 0, 1, 1, contents.data()).status, 0x80);
}

// The flash file is the chip: what the run leaves in it is there next time.
TEST_F(MachineFile, FlashPersistsAcrossRuns) {
    const vv::test::MachineCard card{.chip = "MX29F", .rom_kb = 128, .device = 0x4B36, .flash = "f.rom"};
    const std::string path = write(vv::test::MachineFile{.cards = {card}}.json());
    {
        auto m = Machine::load(path);
        m->out8(kControl, 1);
        for (uint32_t v : {0x555AAu, 0x2AA55u, 0x555A0u}) m->out32(kCommand, v);
        m->out32(kCommand, 0x01234542);  // offset 0x12345
        m->save_flash();
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "f.rom"), kChipSize);
    auto m = Machine::load(path);
    EXPECT_EQ(m->rd8(kWindow + 0x12345), 0x42);
    EXPECT_EQ(m->rd8(kWindow + 0x12346), 0xFF);
}

TEST_F(MachineFile, TheProgramRefusesToStartOnABadFile) {
    const std::string path = write(R"({"cards": [{"device": "0x4B34", "chip": "W29C", "rom_kb": 48}]})");
    const std::string err = (dir / "err.txt").string();
    const std::string cmd = std::string(VV_SIM_BINARY) + " --machine " + path +
                            " --keys '' -- /? >/dev/null 2>" + err;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 98);
    EXPECT_EQ(read_text(err), "verovave-sim: " + path + ": cards[0].rom_kb: must be 16, 32, 64 or 128\n");
}

}  // namespace
}  // namespace vv::sim::test
