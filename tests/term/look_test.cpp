// How the cell screen looks on terminals of every colour depth, and what a
// terminal without the glyphs or the room shows instead.
#include <gtest/gtest.h>

#include <string>

#include "term/colours.h"
#include "term/glyphs.h"
#include "term/size_message.h"

namespace vv::term {
namespace {

TEST(Colours, BiosOrderBecomesAnsiOrder) {
    // BIOS: black blue green cyan red magenta brown grey; ANSI: black red
    // green yellow blue magenta cyan white.
    const int16_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (uint8_t bios = 0; bios < 16; ++bios) EXPECT_EQ(ansi_colour(bios), expected[bios]) << +bios;
}

TEST(Colours, ModeFollowsWhatTheTerminalOffers) {
    EXPECT_EQ(colour_mode(true, 256, 65536), ColourMode::sixteen);
    EXPECT_EQ(colour_mode(true, 16, 256), ColourMode::sixteen);
    EXPECT_EQ(colour_mode(true, 16, 64), ColourMode::eight);  // too few pairs for 16
    EXPECT_EQ(colour_mode(true, 8, 64), ColourMode::eight);
    EXPECT_EQ(colour_mode(true, 8, 32), ColourMode::none);
    EXPECT_EQ(colour_mode(false, 0, 0), ColourMode::none);
}

struct LookCase {
    ColourMode mode;
    uint8_t attr;
    int16_t fg, bg;  // terminal colours of the pair
    bool bold, blink, reverse;
};

// The program's own combinations and the edges of the attribute byte.
const LookCase kLooks[] = {
    {ColourMode::sixteen, 0x07, 7, 0, false, false, false},    // grey on black
    {ColourMode::sixteen, 0x17, 7, 4, false, false, false},    // grey on blue: the panels
    {ColourMode::sixteen, 0x7E, 11, 7, false, false, false},   // yellow on grey: dialogs
    {ColourMode::sixteen, 0x1E, 11, 4, false, false, false},   // yellow on blue
    {ColourMode::sixteen, 0x30, 0, 6, false, false, false},    // black on cyan
    {ColourMode::sixteen, 0x64, 1, 3, false, false, false},    // red on brown
    {ColourMode::sixteen, 0x0F, 15, 0, false, false, false},   // white
    {ColourMode::sixteen, 0x00, 0, 0, false, false, false},    // black on black
    {ColourMode::sixteen, 0x87, 7, 0, false, true, false},     // blink bit
    {ColourMode::eight, 0x7E, 3, 7, true, false, false},       // bright text as bold
    {ColourMode::eight, 0x17, 7, 4, false, false, false},
    {ColourMode::eight, 0x08, 0, 0, true, false, false},       // dark grey on black
    {ColourMode::eight, 0x3B, 6, 6, true, false, false},       // light cyan on cyan
    {ColourMode::none, 0x17, 0, 0, false, false, false},       // dark background
    {ColourMode::none, 0x7E, 0, 0, true, false, true},         // light background
    {ColourMode::none, 0x30, 0, 0, false, false, true},
};

class Look : public ::testing::TestWithParam<LookCase> {};

TEST_P(Look, PairHoldsTheCellsColours) {
    const LookCase& c = GetParam();
    const CellLook look = look_of(c.mode, c.attr);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.blink, c.blink);
    EXPECT_EQ(look.reverse, c.reverse);
    if (c.mode == ColourMode::none) {
        EXPECT_EQ(look.pair, 0);
        return;
    }
    ASSERT_GE(look.pair, 0);
    ASSERT_LT(look.pair, pair_count(c.mode));
    const PairColours pc = pair_colours(c.mode, look.pair);
    EXPECT_EQ(pc.fg, c.fg);
    EXPECT_EQ(pc.bg, c.bg);
}

INSTANTIATE_TEST_SUITE_P(Table, Look, ::testing::ValuesIn(kLooks));

// Every attribute gets a pair of its own colours: no two cells that differ
// in colour share a pair, and pair 0 (fixed to black on black) is the only
// one that is not initialised.
TEST(Colours, EveryAttributeHasItsOwnPair) {
    for (ColourMode mode : {ColourMode::sixteen, ColourMode::eight}) {
        for (int attr = 0; attr < 0x80; ++attr) {
            const CellLook look = look_of(mode, static_cast<uint8_t>(attr));
            const PairColours pc = pair_colours(mode, look.pair);
            const int fg = attr & 0x0F;
            EXPECT_EQ(pc.fg, ansi_colour(static_cast<uint8_t>(mode == ColourMode::eight ? fg & 7 : fg)));
            EXPECT_EQ(pc.bg, ansi_colour(static_cast<uint8_t>(attr >> 4)));
            if (look.pair == 0) {
                EXPECT_EQ(pc.fg, 0);
                EXPECT_EQ(pc.bg, 0);
            }
        }
    }
}

TEST(Glyphs, EveryBoxAndBlockGlyphHasALineDrawingStandIn) {
    for (int b = 0xB0; b <= 0xDF; ++b)
        EXPECT_NE(line_drawing_for(static_cast<uint8_t>(b)), 0) << std::hex << b;
    EXPECT_EQ(line_drawing_for(0xCD), 'q');  // the frames' double lines
    EXPECT_EQ(line_drawing_for(0xBA), 'x');
    EXPECT_EQ(line_drawing_for(0xC9), 'l');
    EXPECT_EQ(line_drawing_for(0xBC), 'j');
    EXPECT_EQ(line_drawing_for('A'), 0);
}

std::string without_blanks(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        for (char c : l)
            if (c != ' ') all += c;
    return all;
}

TEST(SizeMessage, NamesBothSizesAndFitsTheWidth) {
    const auto one_line = size_message(1000, 20);
    ASSERT_EQ(one_line.size(), 1u);
    EXPECT_NE(one_line[0].find("at least 80 columns and 25 rows"), std::string::npos);
    EXPECT_NE(one_line[0].find("this one has 1000 columns and 20 rows"), std::string::npos);
    for (int cols : {1, 5, 20, 40, 70, 79}) {
        const auto lines = size_message(cols, 20);
        for (const std::string& l : lines) {
            EXPECT_LE(static_cast<int>(l.size()), cols) << "\"" << l << "\"";
            EXPECT_FALSE(l.empty());
            EXPECT_NE(l.front(), ' ');
        }
        // Nothing is lost to the wrapping.
        std::string expected = without_blanks(size_message(1000, 20));
        const std::string from = "1000";
        expected.replace(expected.find(from), from.size(), std::to_string(cols));
        EXPECT_EQ(without_blanks(lines), expected);
    }
}

}  // namespace
}  // namespace vv::term
