// The log of /o through verovave-sim, by the built-in program and by
// VEROVAVE.COM under --dos: a line appended per backup, update and
// comparison, its time from the emulated PC's clock, its CRC-32s of the
// card's ROM before and after checked against zlib's; a log that cannot be
// opened ends the run before any card is looked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/scripted_cards.h"

namespace vv::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Program = ScriptedProgram;

constexpr uint32_t kOldSize = kOldRomSize;
const Bytes& kNew = kScriptedImage;
const std::string kEarlier = "2026-12-17 16:00:00 an earlier run's line\r\n";

// 32,123: as the program groups digits.
std::string grouped(uint32_t n) {
    std::string digits = std::to_string(n);
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) digits.insert(static_cast<size_t>(k), ",");
    return digits;
}

std::string crc_of(const Bytes& bytes) { return zlib_crc(bytes, true); }

// One line as the log must hold it, but for its time of day: card, chip,
// operation and file, bytes, CRC-32 before and after, result.
struct Line {
    int card;
    const char* chip;
    std::string what;  // "update a:\kvx66.bin, 32,768 bytes"
    std::string before, after;
    std::string result;
};

struct Case {
    const char* name;
    std::vector<MachineCard> cards;
    std::vector<std::string> args;
    int code;
    std::string out;
    std::vector<Line> lines;  // after kEarlier, which each case's log starts with
    std::vector<Bytes> roms = {};
    bool no_card_sought = false;  // and no log left: the folder is not there
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LogLines : public ScriptedCards, public ::testing::WithParamInterface<std::tuple<Case, Program>> {};

TEST_P(LogLines, AppendedPerOperation) {
    const auto& [c, program] = GetParam();
    lay_out(c.cards, c.roms);
    write_file("floppy-a/RUN.LOG", Bytes(kEarlier.begin(), kEarlier.end()));
    MachineFile machine = standard_machine(c.cards);
    machine.clock = "2026-12-18 09:30:00";
    write_machine(machine);
    const SimResult r = run_as(program, c.args, c.no_card_sought);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.no_card_sought) {
        for (const std::string& line : r.trace) EXPECT_EQ(line.compare(0, 6, "delay "), 0) << line;
        EXPECT_FALSE(std::filesystem::exists(dir / "floppy-a" / "none"));
    }
    const Bytes log = read_dos_file("floppy-a/RUN.LOG");
    const std::string text(log.begin(), log.end());
    ASSERT_EQ(text.compare(0, kEarlier.size(), kEarlier), 0) << text;
    std::istringstream lines(text.substr(kEarlier.size()));
    std::string line;
    std::string last_time;
    for (const Line& want : c.lines) {
        ASSERT_TRUE(std::getline(lines, line)) << text;
        // The modeled clock runs on from the machine's time: never back.
        const std::regex shape(R"(^2026-12-18 (09:[0-5]\d:[0-5]\d) VEROVAVE Flash Memory Utility v1\.04; (.*)\r$)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        EXPECT_GE(m[1].str(), last_time);
        last_time = m[1].str();
        char card[64];
        std::snprintf(card, sizeof card, "card %d at PCI 00:%02X.0; ", want.card, 7 + want.card);
        EXPECT_EQ(m[2].str(), card + std::string(want.chip) + "; " + want.what + "; CRC-32 before " + want.before +
                                  ", after " + want.after + "; " + want.result);
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

const MachineCard kW29C{"W29C"};
const MachineCard kMX29F128{"MX29F", 128};
const std::string kImage = "a:\\kvx66.bin, 32,768 bytes";

const Case kCases[] = {
    {.name = "backup_then_update",
     .cards = {kW29C, kMX29F128},
     .args = {"/o", "a:\\run.log", "/b", "a:\\old#.bin", "/f", "a:\\kvx66.bin"},
     .code = 0,
     .out = "",
     .lines = {{1, "Winbond W29C", "backup a:\\old1.bin, 32,768 bytes", crc_of(old_rom(0)), crc_of(old_rom(0)),
                "Pass!"},
               {1, "Winbond W29C", "update " + kImage, crc_of(old_rom(0)), crc_of(kNew), "Pass!"},
               {2, "Macronix MX29F", "backup a:\\old2.bin, 32,768 bytes", crc_of(old_rom(1)), crc_of(old_rom(1)),
                "Pass!"},
               {2, "Macronix MX29F", "update " + kImage, crc_of(old_rom(1)), crc_of(kNew), "Pass!"}}},
    {.name = "compare_same_and_differing",
     .cards = {kW29C, kW29C},
     .args = {"/o", "a:\\run.log", "/c", "a:\\kvx66.bin"},
     .code = 8,
     .out = "",
     .lines = {{1, "Winbond W29C", "compare " + kImage, crc_of(kNew), crc_of(kNew), "Same!"},
               {2, "Winbond W29C", "compare " + kImage, crc_of(old_rom(1)), crc_of(old_rom(1)),
                [] {
                    const Bytes old = old_rom(1);
                    uint32_t first = 0, count = 0;
                    for (uint32_t k = kOldSize; k-- > 0;)
                        if (old[k] != kNew[k]) first = k, ++count;
                    char words[80];
                    std::snprintf(words, sizeof words, "Differs at offset 0x%05X: %s bytes differ!", first,
                                  grouped(count).c_str());
                    return std::string(words);
                }()}},
     .roms = {kNew}},
    {.name = "update_refused",
     .cards = {kW29C},
     .args = {"/o", "a:\\run.log", "/f", "a:\\other.bin"},
     .code = 4,
     .out = "",
     .lines = {{1, "Winbond W29C", "update a:\\other.bin, 32,768 bytes", crc_of(old_rom(0)), crc_of(old_rom(0)),
                "Fail: Invalid file!"}}},
    {.name = "not_opened",
     .cards = {kW29C},
     .args = {"/o", "a:\\none\\run.log", "/f", "a:\\kvx66.bin"},
     .code = 3,
     .out = "Fail: Error opening file!\n",
     .lines = {},
     .no_card_sought = true},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLines,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Program::built_in, Program::dos)),
    [](const ::testing::TestParamInfo<LogLines::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Program::dos ? "_dos" : "_built_in");
    });

}  // namespace
}  // namespace vv::test
