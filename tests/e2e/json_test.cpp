// Results for scripts (/j) through verovave-sim, by the built-in program and
// by VEROVAVE.COM under --dos: standard output is JSON lines and nothing
// else, each parsed back and checked field by field, the CRC-32s against
// zlib's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/scripted_cards.h"

namespace vv::test {
namespace {

using Bytes = std::vector<uint8_t>;
// Members in any order: the format promises names and values, not their order.
using J = nlohmann::json;
using Objects = std::vector<J>;

using Program = ScriptedProgram;

constexpr uint32_t kOldSize = kOldRomSize;
const Bytes& kNew = kScriptedImage;
const Bytes& kAnotherCard = kAnotherCardImage;
// Two chained images: 20 KB, then 12 KB.
const Bytes kChain = [] {
    // The second argument goes in as 0x00 for the first image and 0x80 for the second, and
    // list_chain expects them back as last false and last true. The second image starts at 20480,
    // and 20480 + 12288 makes 32768 bytes. kCases copies this constant while the table is built,
    // so it has to stay above the table.
    Bytes a = make_pci_image(20480, 0x00), b = make_pci_image(12288, 0x80, 2);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}();

// zlib_crc sums the whole vector it is given, so the first n bytes go to it as a copy; false asks
// for lowercase digits, as the JSON members have them. n must not exceed the size of bytes, or the
// copy reads past its end.
std::string crc_of(const Bytes& bytes, size_t n) { return zlib_crc(Bytes(bytes.begin(), bytes.begin() + n), false); }

// The table fills this by designated initializers, which C++ accepts only in declaration order, so
// moving a member means reordering the cases too. A case that leaves err out demands that standard
// error stay empty.
struct Case {
    const char* name;
    std::vector<MachineCard> cards;
    std::vector<std::string> args;
    int code;
    // Checks the objects, the "end" one taken off.
    std::function<void(const Objects&)> check;
    std::vector<Bytes> roms = {};  // the cards' ROMs at start; default old_rom(k)
    std::string err = "";          // the whole of standard error
};

// GoogleTest finds this overload through the namespace of Case and prints the name where it would
// otherwise dump the bytes of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class JsonResults : public ScriptedCards, public ::testing::WithParamInterface<std::tuple<Case, Program>> {};

// Every line of standard output a JSON object with a type; the last one the
// run's end with its exit code.
Objects parse_lines(const std::string& out, int code) {
    Objects objects;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // With exceptions turned off, a line that is not JSON comes back as a discarded value, so
        // the expectation below can fail with the offending line in its message.
        J j = J::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        EXPECT_TRUE(j.is_object() && j.contains("type")) << line;
        objects.push_back(j);
    }
    // Without an end object nothing is taken off: the failure is recorded and the objects go back
    // as they are, so the case's own check still runs on what was printed.
    if (objects.empty() || objects.back()["type"] != "end") {
        ADD_FAILURE() << "no end object last:\n" << out;
        return objects;
    }
    EXPECT_EQ(objects.back(), (J{{"type", "end"}, {"exit_code", code}}));
    objects.pop_back();
    return objects;
}

TEST_P(JsonResults, EveryLineParsedAndChecked) {
    const auto& [c, program] = GetParam();
    lay_out(c.cards, c.roms);
    write_machine(standard_machine(c.cards));
    const SimResult r = run_as(program, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.err, c.err);
    // The end object is held to the exit code the process really gave, not to the one the case
    // wants, so the two must agree even in a run that ended with an unexpected code.
    c.check(parse_lines(r.out, r.code));
}

const MachineCard kW29C{"W29C"};
const MachineCard kMX29F128{"MX29F", 128};

// The card object of card `number` at its default location, with or without
// its chip and ROM.
J card(int number, int limit_kb) {
    char location[16];
    // Card numbers count from 1 and the first card sits in slot 8, so card 1 gives 00:08.0 and
    // card 2 gives 00:09.0.
    std::snprintf(location, sizeof location, "00:%02x.0", 7 + number);
    return {{"type", "card"},     {"card", number},   {"location", location},
            {"vendor", "1c7e"},   {"device", "4b34"}, {"limit_kb", limit_kb}};
}

J image_of(uint32_t offset, uint32_t length, bool last) {
    return {{"offset", offset}, {"length", length}, {"vendor", "1c7e"}, {"device", "4b34"},
            {"class", "018000"}, {"code_type", 0}, {"last", last}};
}

// The length and the CRC-32 follow the ROM's own length byte, rom[2], which counts units of 512
// bytes: for kChain that is 0x28, so 40 * 512 = 20480 bytes are covered although the vector holds
// 32768. The sum is fixed at 0, so this fits only ROMs whose bytes over that length sum to 0.
J card_with_rom(int number, int limit_kb, const char* chip, const char* id, const Bytes& rom,
                   J images) {
    J j = card(number, limit_kb);
    j["chip"] = chip;
    j["chip_id"] = id;
    j["rom"] = {{"signature", true},   {"length", rom[2] * 512}, {"sum", 0},
                {"crc32", crc_of(rom, rom[2] * 512u)}, {"images", images}, {"more_images", false}};
    return j;
}

// Holds just the members that results of all operations share. Objects are compared whole, so a
// case must add what its operation reports besides, such as reason, limit_kb or same, before
// comparing.
J result(const char* operation, int card_number, const char* file, const char* what, int code) {
    return {{"type", "result"}, {"operation", operation}, {"card", card_number}, {"file", file},
            {"result", what},   {"exit_code", code}};
}

const Case kCases[] = {
    {.name = "list_two_cards",
     .cards = {kW29C, kMX29F128},
     .args = {"/j", "/l"},
     .code = 0,
     .check =
         [](const Objects& o) {
             // A fatal assertion returns from the lambda at once, so with too few objects the
             // indexing below is not reached.
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(o[0], card_with_rom(1, 64, "Winbond W29C", "dac1", old_rom(0),
                                           J::array({image_of(0, kOldSize, true)})));
             EXPECT_EQ(o[1], card_with_rom(2, 128, "Macronix MX29F", "c218", old_rom(1),
                                           J::array({image_of(0, kOldSize, true)})));
         }},
    {.name = "list_chain",
     .cards = {kW29C},
     .args = {"/j", "/l"},
     .code = 0,
     .check =
         [](const Objects& o) {
             ASSERT_EQ(o.size(), 1u);
             // The length byte says 20 KB: the sum and CRC-32 cover the first image.
             EXPECT_EQ(o[0], card_with_rom(1, 64, "Winbond W29C", "dac1", kChain,
                                           J::array({image_of(0, 20480, false), image_of(20480, 12288, true)})));
         },
     .roms = {kChain}},
    {.name = "verbose_prose_left_out",
     .cards = {kW29C},
     .args = {"/j", "/v", "/f", "a:\\other.bin"},
     .code = 4,
     .check =
         [](const Objects& o) {
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(o[0]["type"], "card");
             J want = result("update", 1, "a:\\other.bin", "invalid_file", 4);
             want["reason"] = "is 32,768 bytes: an image for another card: its PCI data names 1234:1111, and a "
                              "PC runs an option ROM only for the card it names (1C7E:4B34 or 1C7E:4B36)";
             EXPECT_EQ(o[1], want);
         },
     .err = "a:\\other.bin is 32,768 bytes: an image for another card: its PCI data names 1234:1111, and a "
            "PC runs an option ROM only for the card it names (1C7E:4B34 or 1C7E:4B36)\n"},
    {.name = "examine_against_each_card",
     .cards = {kW29C},
     .args = {"/j", "/i", "a:\\kvx66.bin"},
     .code = 0,
     .check =
         [](const Objects& o) {
             ASSERT_EQ(o.size(), 3u);
             EXPECT_EQ(o[0], (J{{"type", "image"}, {"file", "a:\\kvx66.bin"}, {"size", 32768}, {"blocks", 2},
                                   {"tail", 0}, {"signature", true}, {"length", 32768}, {"sum", 0},
                                   {"crc32", crc_of(kNew, kNew.size())}, {"file_sum", 0},
                                   {"images", J::array({image_of(0, 32768, true)})}, {"more_images", false}}));
             EXPECT_EQ(o[1], card(1, 64));
             J accepted = result("examine", 1, "a:\\kvx66.bin", "accepted", 0);
             accepted["limit_kb"] = 64;
             EXPECT_EQ(o[2], accepted);
         }},
    {.name = "examine_without_a_card",
     .cards = {},
     .args = {"/j", "/i", "a:\\other.bin"},
     .code = 4,
     .check =
         [](const Objects& o) {
             // With no card present the file is judged once for each ROM size limit, 16, 64 and
             // 128 KB, so one image object is followed by three results whose card is null.
             ASSERT_EQ(o.size(), 4u);
             EXPECT_EQ(o[0]["crc32"], crc_of(kAnotherCard, kAnotherCard.size()));
             for (size_t k = 1; k < 4; ++k) {
                 EXPECT_EQ(o[k]["card"], nullptr);
                 EXPECT_EQ(o[k]["result"], "refused");
                 EXPECT_EQ(o[k]["exit_code"], 4);
             }
             EXPECT_EQ(o[1]["limit_kb"], 16);
             EXPECT_EQ(o[3]["limit_kb"], 128);
         }},
    {.name = "compare_same_and_differing",
     .cards = {kW29C, kW29C},
     .args = {"/j", "/c", "a:\\kvx66.bin"},
     .code = 8,
     .check =
         [](const Objects& o) {
             ASSERT_EQ(o.size(), 4u);
             // A comparison that could be carried out is a pass whether or not the contents agree;
             // only the exit code tells them apart, 0 here and 8 for card 2, and the run ends with
             // 8.
             J same = result("compare", 1, "a:\\kvx66.bin", "pass", 0);
             same["same"] = true;
             same["card_crc32"] = same["image_crc32"] = crc_of(kNew, kNew.size());
             EXPECT_EQ(o[1], same);
             J differs = result("compare", 2, "a:\\kvx66.bin", "pass", 8);
             differs["same"] = false;
             differs["card_crc32"] = crc_of(old_rom(1), kOldSize);
             differs["image_crc32"] = crc_of(kNew, kNew.size());
             uint32_t first = 0, count = 0;
             const Bytes old = old_rom(1);
             // Walking down from the last byte makes first end up as the lowest differing offset,
             // with no test for the first hit. The k-- > 0 form visits offset 0 and still stops,
             // which k >= 0 would not do for an unsigned k.
             for (uint32_t k = kOldSize; k-- > 0;)
                 if (old[k] != kNew[k]) first = k, ++count;
             differs["first_difference"] = first;
             differs["bytes_differ"] = count;
             EXPECT_EQ(o[3], differs);
         },
     .roms = {kNew}},
    {.name = "backup_then_update_each_card",
     .cards = {kW29C, kMX29F128},
     .args = {"/j", "/b", "a:\\old#.bin", "/f", "a:\\kvx66.bin"},
     .code = 0,
     .check =
         [](const Objects& o) {
             // Each card gives three objects in a row, card, backup and update, so card k starts
             // at 3 * k. Its card object must show the old ROM's CRC-32, as it was before the
             // update.
             ASSERT_EQ(o.size(), 6u);
             for (int k = 0; k < 2; ++k) {
                 EXPECT_EQ(o[3 * k]["rom"]["crc32"], crc_of(old_rom(k), kOldSize));
                 const std::string backup = "a:\\old" + std::to_string(k + 1) + ".bin";
                 EXPECT_EQ(o[3 * k + 1], result("backup", k + 1, backup.c_str(), "pass", 0));
                 EXPECT_EQ(o[3 * k + 2], result("update", k + 1, "a:\\kvx66.bin", "pass", 0));
             }
         }},
    {.name = "pad",
     .cards = {},
     .args = {"/j", "/p", "a:\\kvx66.bin", "a:\\padded.bin"},
     .code = 0,
     .check =
         [](const Objects& o) {
             // Padding concerns no card, so the number that result() requires is a placeholder and
             // is replaced by null.
             J want = result("pad", 0, "a:\\kvx66.bin", "pass", 0);
             want["card"] = nullptr;
             want["output"] = "a:\\padded.bin";
             EXPECT_EQ(o, Objects{want});
         }},
    {.name = "no_card",
     .cards = {},
     .args = {"/j", "/l"},
     .code = 1,
     .check = [](const Objects& o) { EXPECT_TRUE(o.empty()); }},
    {.name = "tasks_apart",
     .cards = {kW29C},
     .args = {"/j", "/l", "/c", "a:\\kvx66.bin"},
     .code = 9,
     .check = [](const Objects& o) { EXPECT_TRUE(o.empty()); },
     .err = "/l and /c do not go together: one task a run, or /b with /f\n"},
    {.name = "no_task",
     .cards = {kW29C},
     .args = {"/j"},
     .code = 9,
     .check = [](const Objects& o) { EXPECT_TRUE(o.empty()); },
     .err = "/j goes with a task: /l, /i, /c, /b, /f or /p\n"},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonResults,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Program::built_in, Program::dos)),
    [](const ::testing::TestParamInfo<JsonResults::ParamType>& info) {
        // GoogleTest wants unique names of letters, digits and underscores, so the program's
        // suffix keeps the two runs of a case apart.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Program::dos ? "_dos" : "_built_in");
    });

}  // namespace
}  // namespace vv::test
