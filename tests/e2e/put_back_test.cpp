// Every card the run set up, the ones the search only counted too, ends
// the run as it was found: its ROM base register holding what the firmware
// left there (a mapped ROM here, so that a register merely cleared shows)
// and its control port last written 0x00, on every way out.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {
namespace {

// What each card's ROM base register holds at power-on; a 64 KB card keeps
// these bits as they are.
constexpr uint32_t kFoundRomBase[] = {0xFEC00001, 0xFED00000, 0x000E0001};

struct WayOut {
    const char* name;
    int cards;
    std::vector<std::string> args;
    std::string keys;
    int code;
    int small_card = -1;  // a card decoding 16 KB: the 32 KB image is refused there
};

class PutBack : public SimFixture, public ::testing::WithParamInterface<WayOut> {};

std::string hex4(uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

TEST_P(PutBack, EveryCardAsFound) {
    const WayOut& c = GetParam();
    std::vector<MachineCard> cards;
    for (int k = 0; k < c.cards; ++k) {
        // A 16 KB card keeps these bits too.
        cards.push_back({.rom_kb = k == c.small_card ? 16 : 64, .rom_base = kFoundRomBase[k]});
    }
    std::filesystem::create_directories(dir / "floppy-a");
    write_file("floppy-a/KVX66.BIN", make_rom(32768, 0x40));
    write_machine(standard_machine(cards));
    const SimResult r = run(c.args, {.keys = c.keys, .trace = true});
    ASSERT_EQ(r.code, c.code) << r.out << r.err;

    // The last value each card's registers and control port were given.
    std::map<std::string, std::string> last;
    for (const std::string& l : r.trace) {
        // cfgw LLLL RR VVVV -> 0000
        if (l.rfind("cfgw ", 0) == 0 && l.size() == 25 && l.substr(21) == "0000")
            last[l.substr(5, 7)] = l.substr(13, 4);
        // out8 PPPP VV
        if (l.rfind("out8 ", 0) == 0) last["port " + l.substr(5, 4)] = l.substr(10, 2);
    }
    for (int k = 0; k < c.cards; ++k) {
        SCOPED_TRACE("card " + std::to_string(k + 1));
        const std::string location = hex4(static_cast<uint32_t>((8 + k) << 3));
        ASSERT_TRUE(last.count(location + " 30")) << "the search set up every card";
        EXPECT_EQ(last[location + " 30"], hex4(kFoundRomBase[k]));
        EXPECT_EQ(last[location + " 32"], hex4(kFoundRomBase[k] >> 16));
        EXPECT_EQ(last["port " + hex4(0xD010 + 0x100 * static_cast<uint32_t>(k))], "00");
    }
}

const std::vector<std::string> kBatch = {"/v", "/f", "a:\\kvx66.bin"};

INSTANTIATE_TEST_SUITE_P(
    Table, PutBack,
    ::testing::Values(WayOut{"two_cards_first_chosen_menu_exit", 2, {}, "13", 0},
                      WayOut{"two_cards_esc_in_the_selection", 2, {}, "<Esc>", 1},
                      WayOut{"three_cards_second_backed_up", 3, {},
                             "21a:\\old.bin<Enter><Enter>3", 0},
                      WayOut{"three_cards_batch_end", 3, kBatch, "", 0},
                      WayOut{"three_cards_update_fails_on_the_second", 3, kBatch, "", 4, 1},
                      WayOut{"two_cards_batch_file_missing", 2, {"/v", "/f", "a:\\none.bin"}, "",
                             3},
                      WayOut{"three_cards_listed", 3, {"/l"}, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv::test
