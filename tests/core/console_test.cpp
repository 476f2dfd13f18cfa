// The console and framed windows, cell by cell.
#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "ui/console.h"
#include "ui/window.h"

namespace vv {
namespace {

using test::row_attrs;
using test::row_text;

class ConsoleTest : public ::testing::Test {
protected:
    test::FakePlatform pf;
    Console con{pf};
    const Screen& s() { return con.screen(); }
};

TEST_F(ConsoleTest, StartsBlankGreyOnBlackWithCursorHome) {
    EXPECT_EQ(row_text(s(), 1), std::string(80, ' '));
    EXPECT_EQ(s().at(25, 80).attr, 0x07);
    EXPECT_EQ(s().cursor_row, 1);
    EXPECT_EQ(s().cursor_col, 1);
}

TEST_F(ConsoleTest, CprintfLineFeedKeepsTheColumnAndIgnoresTheWindow) {
    con.settextwindow(5, 10, 6, 12);
    con.settextposition(1, 2);
    con.cprintf("ab\ncdefgh");
    EXPECT_EQ(row_text(s(), 5, 11, 12), "ab");
    // One row down, same column as after "ab"; not clipped at the window.
    EXPECT_EQ(row_text(s(), 6, 13, 18), "cdefgh");
}

TEST_F(ConsoleTest, TextTakesTheColoursOfTheLastClearNotTheCurrentColour) {
    con.setbkcolor(colour::blue);
    con.settextcolor(colour::yellow);
    con.clearscreen(0);
    con.settextcolor(colour::light_cyan);  // set after the clear: no effect on cells
    con.settextposition(2, 3);
    con.cprintf("X");
    EXPECT_EQ(s().at(2, 3).ch, 'X');
    EXPECT_EQ(s().at(2, 3).attr, 0x1E);
}

TEST_F(ConsoleTest, ClearOfTheWindowLeavesTheRestAlone) {
    con.settextposition(1, 1);
    con.cprintf("outside");
    con.settextwindow(3, 3, 4, 6);
    con.setbkcolor(colour::cyan);
    con.clearscreen(2);
    EXPECT_EQ(row_text(s(), 1, 1, 7), "outside");
    EXPECT_EQ(s().at(3, 3).attr, 0x37);
    EXPECT_EQ(s().at(3, 7).attr, 0x07);
    EXPECT_EQ(s().cursor_row, 3);
    EXPECT_EQ(s().cursor_col, 3);
}

TEST_F(ConsoleTest, PrintfEndsLinesWithCarriageReturnAndLineFeed) {
    con.settextposition(1, 5);
    con.printf("ab\ncd");
    EXPECT_EQ(row_text(s(), 1, 5, 6), "ab");
    EXPECT_EQ(row_text(s(), 2, 1, 2), "cd");
    EXPECT_EQ(pf.out, "ab\r\ncd");
}

TEST_F(ConsoleTest, GetcheGivesExtendedKeysAsZeroThenScanCodeAndEchoes) {
    pf.keys = {0x4800, 0x1E61};
    con.settextposition(1, 1);
    EXPECT_EQ(con.getche(), 0);
    EXPECT_EQ(con.getche(), 0x48);
    EXPECT_EQ(con.getche(), 'a');
    EXPECT_EQ(s().at(1, 1).ch, 0);
    EXPECT_EQ(s().at(1, 2).ch, 0x48);
    EXPECT_EQ(s().at(1, 3).ch, 'a');
    EXPECT_EQ(pf.waits.size(), 2u);  // the scan code is not a second key read
}

TEST_F(ConsoleTest, StreamBeforeTheFirstClearFullScreenAfter) {
    con.cprintf("help");
    EXPECT_EQ(pf.out, "help");
    EXPECT_EQ(pf.presents, 0);
    con.clearscreen(0);
    con.cprintf("box");
    EXPECT_EQ(pf.out, "help");
    EXPECT_GT(pf.presents, 0);
}

// A screen filled with a pattern, so that anything a box touches shows.
void fill_pattern(Console& con) {
    con.setbkcolor(colour::cyan);
    con.settextcolor(colour::light_grey);
    con.clearscreen(0);
    for (int r = 1; r <= 25; ++r) {
        con.settextposition(r, 1);
        for (int c = 1; c <= 80; ++c)
            if (!(r == 25 && c == 80)) con.cprintf("%c", 'a' + (r + c) % 26);
    }
}

TEST_F(ConsoleTest, BoxLeavesEverythingOutsideBoxAndShadowUntouched) {
    fill_pattern(con);
    const Screen before = s();
    WINDOW_L(con, 8, 25, 16, 54, 14, 1, 0);
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const bool box = r >= 8 && r <= 16 && c >= 25 && c <= 54;
            const bool shadow = r >= 9 && r <= 17 && c >= 27 && c <= 56;
            if (box || shadow) continue;
            EXPECT_EQ(s().at(r, c).ch, before.at(r, c).ch) << r << "," << c;
            EXPECT_EQ(s().at(r, c).attr, before.at(r, c).attr) << r << "," << c;
        }
    }
    // The shadow shows as a band under the box and two columns right of it.
    EXPECT_EQ(row_attrs(s(), 17, 27, 56), std::string(30, '\x07'));
    EXPECT_EQ(s().at(17, 26).attr, before.at(17, 26).attr);
    EXPECT_EQ(row_text(s(), 17, 27, 56), std::string(30, ' '));
    EXPECT_EQ(row_attrs(s(), 9, 55, 56), "\x07\x07");
    EXPECT_EQ(s().at(8, 55).attr, before.at(8, 55).attr);
}

TEST_F(ConsoleTest, FrameCornersAndSides) {
    WINDOW_L(con, 3, 5, 6, 10, 7, 1, 0);
    EXPECT_EQ(row_text(s(), 3, 5, 10), "\xC9\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(row_text(s(), 4, 5, 10), "\xBA    \xBA");
    EXPECT_EQ(row_text(s(), 6, 5, 10), "\xC8\xCD\xCD\xCD\xCD\xBC");
    EXPECT_EQ(row_attrs(s(), 4, 5, 10), std::string(6, '\x17'));
    EXPECT_EQ(s().cursor_row, 6);
    EXPECT_EQ(s().cursor_col, 11);
}

TEST_F(ConsoleTest, TwoRowBoxHasNoSideRows) {
    WINDOW_L(con, 10, 10, 11, 14, 14, 1, 0);
    EXPECT_EQ(row_text(s(), 10, 10, 14), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(row_text(s(), 11, 10, 14), "\xC8\xCD\xCD\xCD\xBC");
}

TEST_F(ConsoleTest, MessageBoxOverMessageBoxIsEmpty) {
    MSG_BOX(con);
    con.settextposition(3, 5);
    con.cprintf("earlier text");
    MSG_BOX(con);
    for (int r = 14; r <= 19; ++r) EXPECT_EQ(row_text(s(), r, 22, 59), std::string(38, ' '));
    EXPECT_EQ(row_attrs(s(), 15, 21, 60), std::string(40, '\x7E'));
    // The shadow keeps the text colour the first box left current.
    EXPECT_EQ(row_attrs(s(), 21, 23, 62), std::string(40, '\x0E'));
}

}  // namespace
}  // namespace vv
