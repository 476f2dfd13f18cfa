// Line input in the standard dialog box, driven by key words.
#include <gtest/gtest.h>

#include <cstring>

#include "support/fake_platform.h"
#include "ui/input.h"
#include "ui/window.h"

namespace vv {
namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBksp = 0x0E08, kUp = 0x4800;
constexpr uint16_t kCtrlH = 0x2308, kTab = 0x0F09;

uint16_t ch(char c) { return static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c)); }

struct InputCase {
    const char* name;
    std::vector<uint16_t> keys;
    uint8_t result;
    std::string buf;       // expected buffer (checked on result 0)
    std::string field;     // expected field text, screen row 19 cols 24-57 (trailing blanks cut)
    int cursor_col;        // screen column of the cursor at the last key wait
};

class InputCases : public ::testing::TestWithParam<InputCase> {};

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_P(InputCases, Run) {
    const InputCase& c = GetParam();
    test::FakePlatform pf;
    Console con(pf);
    MSG_BOX(con);
    pf.keys.assign(c.keys.begin(), c.keys.end());
    char buf[40];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(INPUT(con, buf), c.result);
    if (c.result == 0) {
        EXPECT_EQ(std::string(buf), c.buf);
    }
    EXPECT_EQ(trimmed(test::row_text(con.screen(), 19, 24, 57)), c.field);
    EXPECT_EQ(con.screen().cursor_col, c.cursor_col);
    EXPECT_EQ(test::row_attrs(con.screen(), 19, 24, 57), std::string(34, '\x0B'));
}

std::vector<uint16_t> typed(const std::string& s) {
    std::vector<uint16_t> keys;
    for (char c : s) keys.push_back(ch(c));
    return keys;
}

std::vector<uint16_t> cat(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string k33(33, 'x');

INSTANTIATE_TEST_SUITE_P(
    Keys, InputCases,
    ::testing::Values(
        InputCase{"abc_bksp_d", cat(typed("abc"), {kBksp, ch('d'), kEnter}), 0, "abd", "abd", 27},
        InputCase{"enter_on_empty_ignored", {kEnter, kEnter, ch('q'), kEnter}, 0, "q", "q", 25},
        InputCase{"bksp_on_empty", {kBksp, ch('a'), kEnter}, 0, "a", "a", 25},
        InputCase{"arrows_ignored", {kUp, ch('a'), kUp, kEnter}, 0, "a", "a", 25},
        InputCase{"limit_33", cat(typed(k33), {ch('y'), kEnter}), 0, k33, k33, 57},
        InputCase{"limit_then_bksp", cat(typed(k33), {ch('y'), kBksp, kEnter}), 0,
                  std::string(32, 'x'), std::string(32, 'x'), 56},
        InputCase{"esc_keeps_field", cat(typed("ab"), {kEsc}), 1, "", "ab", 26},
        // Taken as they come; the echoed backspace only moves the cursor.
        InputCase{"ctrl_h_and_tab_are_characters", {ch('a'), kCtrlH, kTab, kEnter}, 0,
                  "a\x08\x09", "a \x09", 27},
        InputCase{"drive_and_backslash", cat(typed("a:\\X.bin"), {kEnter}), 0, "a:\\X.bin",
                  "a:\\X.bin", 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Input, SecondCallStartsEmpty) {
    test::FakePlatform pf;
    Console con(pf);
    MSG_BOX(con);
    char buf[40];
    pf.keys = {ch('a'), ch('b'), kEnter};
    ASSERT_EQ(INPUT(con, buf), 0);
    pf.keys = {kEsc};
    EXPECT_EQ(INPUT(con, buf), 1);
    EXPECT_EQ(trimmed(test::row_text(con.screen(), 19, 24, 57)), "");
    EXPECT_EQ(con.screen().cursor_col, 24);
}

}  // namespace
}  // namespace vv
