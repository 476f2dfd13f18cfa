// The verovave-sim harness: key scripts, screen dumps and its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "sim/keyscript.h"
#include "sim/report.h"
#include "sim/screendump.h"
#include "support/files.h"
#include "support/rom_image.h"
#include "support/sim_harness.h"
#include "support/text.h"

namespace vv::sim {
namespace {

std::vector<uint16_t> keys_of(const std::string& script) {
    std::string error;
    auto items = parse_key_script(script, &error);
    EXPECT_TRUE(items.has_value()) << error;
    std::vector<uint16_t> keys;
    if (items)
        for (const auto& i : *items)
            if (i.is_key) keys.push_back(i.key);
    return keys;
}

TEST(KeyScript, KeyWordsOfTheUsLayout) {
    const std::pair<const char*, std::vector<uint16_t>> table[] = {
        {"a", {0x1E61}},         {"A", {0x1E41}},          {"1", {0x0231}},
        {"!", {0x0221}},         {":", {0x273A}},          {"\\", {0x2B5C}},
        {".", {0x342E}},         {" ", {0x3920}},          {"z?", {0x2C7A, 0x353F}},
        {"<Enter>", {0x1C0D}},   {"<Esc>", {0x011B}},      {"<Bksp>", {0x0E08}},
        {"<Tab>", {0x0F09}},     {"<Up>", {0x4800}},       {"<Down>", {0x5000}},
        {"<Left>", {0x4B00}},    {"<Right>", {0x4D00}},    {"<Home>", {0x4700}},
        {"<End>", {0x4F00}},     {"<Ins>", {0x5200}},      {"<Del>", {0x5300}},
        {"<PgUp>", {0x4900}},    {"<PgDn>", {0x5100}},     {"<F1>", {0x3B00}},
        {"<F10>", {0x4400}},     {"<Ctrl-H>", {0x2308}},   {"<lt>", {0x333C}},
        {"a\nb", {0x1E61, 0x3062}},
    };
    for (const auto& [script, keys] : table) EXPECT_EQ(keys_of(script), keys) << script;
}

TEST(KeyScript, DiskEventsInOrderWithTheKeys) {
    std::string error;
    auto items = parse_key_script("y<disk A ready><disk B error 0x10>n<disk A write-protected>", &error);
    ASSERT_TRUE(items.has_value()) << error;
    ASSERT_EQ(items->size(), 5u);
    EXPECT_TRUE((*items)[0].is_key);
    EXPECT_EQ((*items)[1].event.drive, 'A');
    EXPECT_EQ((*items)[1].event.state, "ready");
    EXPECT_EQ((*items)[2].event.drive, 'B');
    EXPECT_EQ((*items)[2].event.state, "error");
    EXPECT_EQ((*items)[2].event.error, 0x10);
    EXPECT_EQ((*items)[4].event.state, "write-protected");
}

// A change may name the diskette put in; without a name it is the same one.
TEST(KeyScript, AChangeMayNameTheDisketteGoingIn) {
    std::string error;
    auto items = parse_key_script("<disk A changed><disk B changed blank-2>", &error);
    ASSERT_TRUE(items.has_value()) << error;
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].event.state, "changed");
    EXPECT_EQ((*items)[0].event.diskette, "");
    EXPECT_EQ((*items)[1].event.drive, 'B');
    EXPECT_EQ((*items)[1].event.state, "changed");
    EXPECT_EQ((*items)[1].event.diskette, "blank-2");
}

TEST(KeyScript, MalformedScriptsAreRefused) {
    for (const char* bad : {"<Enter", "<Foo>", "<disk C ready>", "<disk A wet>", "<disk A error>",
                            "<disk A error 0>", "<disk A error 256>", "<disk A changed >",
                            "<disk A changed ..>", "<disk A changed a/b>", "<disk A changed a b>",
                            "<disk A ready blank>", "\x01"}) {
        std::string error;
        EXPECT_FALSE(parse_key_script(bad, &error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ScreenDump, HeaderRowsAndAttributes) {
    Screen s{};
    for (auto& row : s.cells)
        for (auto& c : row) c = Cell{' ', 0x07};
    s.cells[0][0] = Cell{0xC9, 0x1E};
    s.cells[24][79] = Cell{0, 0x70};
    s.cursor_row = 22;
    s.cursor_col = 68;
    const std::string dump = screen_dump(s, 3, "getche");
    std::vector<std::string> lines;
    for (size_t a = 0, b; (b = dump.find('\n', a)) != std::string::npos; a = b + 1)
        lines.push_back(dump.substr(a, b - a));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "@screen 3 getche cursor=22,68");
    EXPECT_EQ(lines[1].substr(0, 3), "\xE2\x95\x94");  // ╔ in UTF-8
    EXPECT_EQ(lines[25], std::string(80, ' '));      // a 0 cell shows as a blank
    EXPECT_EQ(lines[26], "@attrs");
    EXPECT_EQ(lines[27].substr(0, 4), "1E07");
    EXPECT_EQ(lines[27].size(), 160u);
    EXPECT_EQ(lines[51].substr(156), "0770");
}

class HarnessCli : public test::SimFixture {};

// No card; C: the machine's folder and the current drive.
const test::MachineFile kNoCard{.cards = {}, .drives = {{'C', {.dir = "."}}}, .current_drive = "C"};

TEST_F(HarnessCli, BadOptionsAndMachinesAreRefusedWith98) {
    write_machine(kNoCard);
    const std::string bin = VV_SIM_BINARY;
    for (const std::string& args : {std::string("--bogus"), std::string("--machine"),
                                    std::string("--machine nothere.json"),
                                    std::string("--keys '<Foo>'")}) {
        const int status = std::system((bin + " " + args + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 98) << args;
    }
}

// --help is the emulator's; the program's help after --, or as /?. A key
// script that runs out is said, in one line. Help alone starts no machine.
TEST_F(HarnessCli, HelpAndTheEndOfTheKeyScriptAreTheEmulatorsOwn) {
    write_machine(kNoCard);
    struct Case {
        const char* args;
        int code;
        const char* out_holds;
        const char* err;
    };
    const Case table[] = {
        {"--help", 0, "  --machine FILE ", ""},
        {"--keys 3 --help /?", 0, "  --dos FILE ", ""},
        {"--machine machine.json --keys 3 -- --help", 0, "Syntax: VEROVAVE /? - help", ""},
        {"--machine machine.json --keys 3 /?", 0, "Syntax: VEROVAVE /? - help", ""},
        {"--machine machine.json --keys x", 99, "",
         "verovave-sim: the key script ran out: the program waited for a key (key wait 2)\n"},
    };
    for (const Case& c : table) {
        const std::string command = "cd " + test::shell_quote(dir.string()) + " && XDG_STATE_HOME=state " +
                                    test::shell_quote(VV_SIM_BINARY) + " " + c.args +
                                    " >out.txt 2>err.txt </dev/null";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
        const std::string out = test::read_text(dir / "out.txt");
        EXPECT_NE(out.find(c.out_holds), std::string::npos) << c.args << "\n" << out;
        EXPECT_EQ(test::read_text(dir / "err.txt"), c.err) << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "state"));
}

TEST_F(HarnessCli, ScreenLogHasOneSnapshotPerKeyWait) {
    write_machine(kNoCard);
    const auto r = run({}, {.keys = "x<Enter><Esc>", .screen_log = true});
    EXPECT_EQ(r.code, 1);  // the no-card box, left with ESC
    EXPECT_NE(r.screen_log.find("@screen 1 bios_keybrd cursor="), std::string::npos);
    EXPECT_NE(r.screen_log.find("@screen 3 bios_keybrd"), std::string::npos);
    EXPECT_EQ(r.screen_log.find("@screen 4"), std::string::npos);
    EXPECT_EQ(r.screen_header.substr(0, 17), "@screen 4 final c");
}

TEST(Printable, ControlBytesAndBadUtf8AreEscaped) {
    const std::pair<std::string, std::string> table[] = {
        {"a:\\kvx66.bin \xC3\xA9 \xE2\x94\x80", "a:\\kvx66.bin \xC3\xA9 \xE2\x94\x80"},
        {"a\rb\nc\td", "a\\rb\\nc\\td"},
        {std::string("\0\x0B\x1B\x7F", 4), "\\x00\\x0B\\x1B\\x7F"},
        {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},          // C1 CSI
        {"\xC2\xA0", "\xC2\xA0"},                     // no-break space
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},     // U+1F600
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"\xC3", "\\xC3"},                             // cut short at the end
        {"\xC3(", "\\xC3("},                           // cut short by ASCII
        {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong '/'
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},         // overlong '/'
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},         // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
    };
    for (const auto& [text, shown] : table) EXPECT_EQ(printable(text), shown) << shown;
}

// Whatever a script or a machine file holds, the error line is one line of
// printable text.
struct EscapeCase {
    const char* name;
    std::string machine_name;
    std::string machine;
    std::string keys;
    std::string line;  // after "verovave-sim: "
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class EscapedMessages : public test::SimFixture, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapedMessages, ShowControlBytesAndBadUtf8Escaped) {
    const EscapeCase& c = GetParam();
    write_machine(c.machine, c.machine_name);
    const auto r = run({}, {.keys = c.keys, .machine = c.machine_name});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.err, "verovave-sim: " + c.line + "\n");
    for (size_t k = 0; k + 1 < r.err.size(); ++k)
        EXPECT_GE(static_cast<unsigned char>(r.err[k]), 0x20) << "raw byte at " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, EscapedMessages,
    ::testing::Values(
        EscapeCase{"key script", "machine.json", "{}", "<a\rb\x0B" "c\xFF>",
                   "key script: unknown key <a\\rb\\x0Bc\\xFF>"},
        EscapeCase{"field name", "machine.json", R"({"x\u000d\u000by\u0000\u0085": 1})", "",
                   "machine.json: x\\r\\x0By\\x00\\xC2\\x85: unknown field"},
        EscapeCase{"file name", "m\x1B[2J\xFF.json", R"({"colour": 1})", "",
                   "m\\x1B[2J\\xFF.json: colour: unknown field"}));

// A number JSON allows but no double or integer holds, in a field the file
// may have or not: refused like any other bad value.
struct NumberCase {
    const char* name;
    std::string card_fields;  // the card's fields after its device and chip
    std::string field;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class OutOfRangeNumbers : public test::SimFixture, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(OutOfRangeNumbers, AreRefusedNamingTheFileAndTheField) {
    write_machine(R"({"cards":[{"device":"0x4B34","chip":"W29C",)" + GetParam().card_fields + "}]}");
    const auto r = run({"/?"});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.err.rfind("verovave-sim: machine.json: " + GetParam().field + ": ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
}

const std::string kHugeInteger = "123456789012345678901234567890";
const std::string kBeyondDouble = "1" + std::string(400, '0');

INSTANTIATE_TEST_SUITE_P(
    Numbers, OutOfRangeNumbers,
    ::testing::Values(
        NumberCase{"rom_kb 1e400", R"("rom_kb":1e400)", "cards[0].rom_kb"},
        NumberCase{"rom_kb -1e999", R"("rom_kb":-1e999)", "cards[0].rom_kb"},
        NumberCase{"rom_kb huge integer", R"("rom_kb":)" + kHugeInteger, "cards[0].rom_kb"},
        NumberCase{"rom_kb -10^400", R"("rom_kb":-)" + kBeyondDouble, "cards[0].rom_kb"},
        NumberCase{"io_base huge integer", R"("rom_kb":64,"io_base":)" + kHugeInteger, "cards[0].io_base"},
        NumberCase{"register list 1e400", R"("rom_kb":64,"faults":{"config_read_fails":["0x32",1e400]})",
                   "cards[0].faults.config_read_fails[1]"},
        NumberCase{"unknown 1e400", R"("rom_kb":64,"speed":1e400)", "cards[0].speed"},
        NumberCase{"unknown -1e999", R"("rom_kb":64,"speed":-1e999)", "cards[0].speed"},
        NumberCase{"unknown huge integer", R"("rom_kb":64,"speed":)" + kHugeInteger, "cards[0].speed"},
        NumberCase{"unknown 10^400", R"("rom_kb":64,"speed":)" + kBeyondDouble, "cards[0].speed"},
        NumberCase{"unknown nested -1e999", R"("rom_kb":64,"speed":{"max":[-1e999]})",
                   "cards[0].speed.max[0]"}));

// The flash file is the chip: if it cannot be written back the run failed,
// after the program has said what it did. /proc takes no new files, not even
// from root.
struct WriteBackCase {
    const char* flash;
    test::Json faults;
    int code;
    const char* out;  // how standard output begins
    friend void PrintTo(const WriteBackCase& c, std::ostream* os) {
        *os << c.flash << (c.faults.is_null() ? "" : " power cut") << " exit " << c.code;
    }
};

class FlashWriteBack : public test::SimFixture, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(FlashWriteBack, ALostFlashFileEndsTheRunWith98) {
    const WriteBackCase& c = GetParam();
    write_file("floppy-a/KVX66.BIN", test::make_rom(32768, 0x40));
    write_machine({.cards = {{.chip = "W29C", .rom_kb = 64, .flash = c.flash}},
                   .drives = {{'A', {"ready", "floppy-a"}}},
                   .faults = c.faults});
    const auto r = run({"/v", "/f", "a:\\kvx66.bin"});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    if (c.code == 98) {
        EXPECT_EQ(r.err.rfind(std::string("verovave-sim: cannot write ") + c.flash + ": ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
}

const test::Json kCut = test::power_cut_after(100);

INSTANTIATE_TEST_SUITE_P(
    Runs, FlashWriteBack,
    ::testing::Values(WriteBackCase{"card0.rom", {}, 0, "Updating card 1 of 1..Pass!\n"},
                      WriteBackCase{"/proc/vv-card.rom", {}, 98, "Updating card 1 of 1..Pass!\n"},
                      WriteBackCase{"card0.rom", kCut, 97, "Updating card 1 of 1.."},
                      WriteBackCase{"/proc/vv-card.rom", kCut, 98, "Updating card 1 of 1.."}));

}  // namespace
}  // namespace vv::sim

#include <filesystem>
#include <fstream>

#include "sim/sim_platform.h"
#include "support/null_frontend.h"

namespace vv::sim {
namespace {

// DOS refuses to create, replace or delete files on a protected diskette.
TEST_F(HarnessCli, AWriteProtectedDisketteIsReadOnlyForFiles) {
    std::filesystem::create_directories(dir / "fa");
    std::ofstream(dir / "fa" / "OLD.BIN") << "old";
    write_machine({.cards = {},
                   .drives = {{'A', {"write-protected", "fa"}}, {'C', {.dir = "."}}},
                   .current_drive = "C"});
    auto machine = Machine::load((dir / "machine.json").string());
    test::NullFrontend screen;
    SimPlatform pf(*machine, screen);
    EXPECT_EQ(pf.file_open("a:\\new.bin", FileMode::write), -1);
    EXPECT_FALSE(pf.file_delete("a:\\old.bin"));
    const int h = pf.file_open("a:\\old.bin", FileMode::read);
    EXPECT_GE(h, 0);
    pf.file_close(h);
    machine->apply(DiskEvent{'A', "ready", 0});
    const int w = pf.file_open("a:\\new.bin", FileMode::write);
    EXPECT_GE(w, 0);
    pf.file_close(w);
}

}  // namespace
}  // namespace vv::sim
