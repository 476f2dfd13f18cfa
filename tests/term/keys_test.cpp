/*
 * Checks the decoder that turns terminal bytes into PC key words, without any terminal or timing.
 * Each table row is one call of decode_key on a fresh buffer, with a flag that says whether more
 * bytes may follow. The result is a status, a word and the number of bytes used, which lets a
 * caller continue with the rest of its buffer. Two further tests check the plain ASCII mapping by
 * itself, one of them against the keyboard used by key scripts.
 */
#include "term/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/keyscript.h"

namespace vv::term {
namespace {

// Goes through the string's own length, so a zero byte is passed on like any other.
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// One input and the full result expected for it.
struct Case {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // A std::string and not a char pointer, because the ctrl_at row holds a single zero byte.
    std::string bytes;
    // True when no more bytes will come. The same lone ESC is incomplete with false and a key with
    // true.
    bool final;
    KeyStatus status;
    // Scan code in the high byte, character in the low byte: 0x1E61 is scan code 0x1E with 'a'
    // (0x61). Cursor and function keys have a low byte of 0, and characters beyond ASCII a high
    // byte of 0.
    uint16_t word;
    // Bytes used up. It is 0 while a sequence is incomplete, so nothing is lost before the rest
    // arrives, but above 0 for ignored input, so that a caller moves past it. In up_then_more it
    // is 3, which leaves the x for the next call.
    uint8_t length;
};

// Some literals are written in two pieces, as in "\x1b" "1", because a hex escape takes in every
// hex digit that follows it and would swallow the 1. Rows for cut sequences use a length of 1:
// only the ESC is taken, and the bytes after it are decoded as keys of their own. The
// bad_continuation row likewise drops only the lead byte and leaves the 'a'.
const Case kCases[] = {
    // Printable characters with their US-layout scan codes.
    {"digit", "1", false, KeyStatus::key, 0x0231, 1},
    {"lower", "a", false, KeyStatus::key, 0x1E61, 1},
    {"upper", "A", false, KeyStatus::key, 0x1E41, 1},
    {"space", " ", false, KeyStatus::key, 0x3920, 1},
    {"colon", ":", false, KeyStatus::key, 0x273A, 1},
    {"backslash", "\\", false, KeyStatus::key, 0x2B5C, 1},
    {"less_than", "<", false, KeyStatus::key, 0x333C, 1},
    {"tilde", "~", false, KeyStatus::key, 0x297E, 1},
    // Keys that arrive as control codes.
    {"enter", "\r", false, KeyStatus::key, 0x1C0D, 1},
    {"tab", "\t", false, KeyStatus::key, 0x0F09, 1},
    {"backspace_del", "\x7f", false, KeyStatus::key, 0x0E08, 1},
    {"backspace_ctrl_h", "\x08", false, KeyStatus::key, 0x0E08, 1},
    {"ctrl_a", "\x01", false, KeyStatus::key, 0x1E01, 1},
    {"ctrl_j", "\n", false, KeyStatus::key, 0x240A, 1},
    {"ctrl_s", "\x13", false, KeyStatus::key, 0x1F13, 1},
    {"ctrl_at", std::string(1, '\0'), false, KeyStatus::key, 0x0300, 1},
    // ESC alone is a key only once nothing more is coming for it.
    {"esc_waits", "\x1b", false, KeyStatus::incomplete, 0, 0},
    {"esc_alone", "\x1b", true, KeyStatus::key, 0x011B, 1},
    {"esc_then_digit", "\x1b" "1", false, KeyStatus::key, 0x011B, 1},
    {"esc_then_esc", "\x1b\x1b", false, KeyStatus::key, 0x011B, 1},
    {"esc_then_enter", "\x1b\r", false, KeyStatus::key, 0x011B, 1},
    // Cursor keys in cursor and application mode.
    {"up_csi", "\x1b[A", false, KeyStatus::key, 0x4800, 3},
    {"down_csi", "\x1b[B", false, KeyStatus::key, 0x5000, 3},
    {"right_csi", "\x1b[C", false, KeyStatus::key, 0x4D00, 3},
    {"left_csi", "\x1b[D", false, KeyStatus::key, 0x4B00, 3},
    {"up_ss3", "\x1bOA", false, KeyStatus::key, 0x4800, 3},
    {"left_ss3", "\x1bOD", false, KeyStatus::key, 0x4B00, 3},
    {"up_then_more", "\x1b[Ax", false, KeyStatus::key, 0x4800, 3},
    // Editing keys, xterm, rxvt and vt220 forms.
    {"home_csi", "\x1b[H", false, KeyStatus::key, 0x4700, 3},
    {"home_ss3", "\x1bOH", false, KeyStatus::key, 0x4700, 3},
    {"home_vt", "\x1b[1~", false, KeyStatus::key, 0x4700, 4},
    {"home_rxvt", "\x1b[7~", false, KeyStatus::key, 0x4700, 4},
    {"end_csi", "\x1b[F", false, KeyStatus::key, 0x4F00, 3},
    {"end_vt", "\x1b[4~", false, KeyStatus::key, 0x4F00, 4},
    {"end_rxvt", "\x1b[8~", false, KeyStatus::key, 0x4F00, 4},
    {"insert", "\x1b[2~", false, KeyStatus::key, 0x5200, 4},
    {"delete", "\x1b[3~", false, KeyStatus::key, 0x5300, 4},
    {"page_up", "\x1b[5~", false, KeyStatus::key, 0x4900, 4},
    {"page_down", "\x1b[6~", false, KeyStatus::key, 0x5100, 4},
    // Function keys.
    {"f1_ss3", "\x1bOP", false, KeyStatus::key, 0x3B00, 3},
    {"f4_ss3", "\x1bOS", false, KeyStatus::key, 0x3E00, 3},
    {"f1_vt", "\x1b[11~", false, KeyStatus::key, 0x3B00, 5},
    {"f1_linux", "\x1b[[A", false, KeyStatus::key, 0x3B00, 4},
    {"f5_linux", "\x1b[[E", false, KeyStatus::key, 0x3F00, 4},
    {"f5", "\x1b[15~", false, KeyStatus::key, 0x3F00, 5},
    {"f6", "\x1b[17~", false, KeyStatus::key, 0x4000, 5},
    {"f9", "\x1b[20~", false, KeyStatus::key, 0x4300, 5},
    {"f10", "\x1b[21~", false, KeyStatus::key, 0x4400, 5},
    // Shift, Alt or Ctrl held: the same PC key.
    {"ctrl_up", "\x1b[1;5A", false, KeyStatus::key, 0x4800, 6},
    {"shift_delete", "\x1b[3;2~", false, KeyStatus::key, 0x5300, 6},
    {"ctrl_f5", "\x1b[15;5~", false, KeyStatus::key, 0x3F00, 7},
    {"shift_f1", "\x1b[1;2P", false, KeyStatus::key, 0x3B00, 6},
    // Sequences still arriving.
    {"csi_open", "\x1b[", false, KeyStatus::incomplete, 0, 0},
    {"ss3_open", "\x1bO", false, KeyStatus::incomplete, 0, 0},
    {"vt_open", "\x1b[1", false, KeyStatus::incomplete, 0, 0},
    {"modified_open", "\x1b[1;5", false, KeyStatus::incomplete, 0, 0},
    {"linux_open", "\x1b[[", false, KeyStatus::incomplete, 0, 0},
    // ... cut short: the ESC is the key, the rest is decoded after it.
    {"csi_cut", "\x1b[", true, KeyStatus::key, 0x011B, 1},
    {"modified_cut", "\x1b[1;5", true, KeyStatus::key, 0x011B, 1},
    // Sequences of no PC key are dropped whole.
    {"unknown_csi", "\x1b[99~", false, KeyStatus::ignored, 0, 5},
    {"unknown_ss3", "\x1bOz", false, KeyStatus::ignored, 0, 3},
    {"paste_start", "\x1b[200~", false, KeyStatus::ignored, 0, 6},
    // A run-on sequence is no key: its ESC is, and the rest is typed text.
    {"run_on", "\x1b[" + std::string(70, '1') + "m", false, KeyStatus::key, 0x011B, 1},
    // Beyond ASCII: the code page 437 byte, no scan code.
    {"e_acute", "\xc3\xa9", false, KeyStatus::key, 0x0082, 2},
    {"pound", "\xc2\xa3", false, KeyStatus::key, 0x009C, 2},
    {"box_double", "\xe2\x95\x90", false, KeyStatus::key, 0x00CD, 3},
    {"utf8_open", "\xe2\x95", false, KeyStatus::incomplete, 0, 0},
    {"utf8_cut", "\xe2\x95", true, KeyStatus::ignored, 0, 2},
    {"not_in_cp437", "\xe2\x82\xac", false, KeyStatus::ignored, 0, 3},
    {"emoji", "\xf0\x9f\x98\x80", false, KeyStatus::ignored, 0, 4},
    {"stray_continuation", "\x80", false, KeyStatus::ignored, 0, 1},
    {"bad_continuation", "\xc3" "a", false, KeyStatus::ignored, 0, 1},
};

// Needs no state of its own; it only ties the table to the test below.
class DecodeKey : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeKey, GivesTheKeyWordAndLength) {
    const Case& c = GetParam();
    const std::vector<uint8_t> in = bytes_of(c.bytes);
    const DecodedKey d = decode_key(in, c.final);
    EXPECT_EQ(d.status, c.status);
    // The word has a meaning only for a key, so rows with another status leave it unchecked. The
    // length is compared for every row.
    if (c.status == KeyStatus::key) {
        EXPECT_EQ(d.word, c.word) << std::hex << d.word;
    }
    EXPECT_EQ(d.length, c.length);
}

// Names each test after its row, so a failure shows the case and not just an index.
INSTANTIATE_TEST_SUITE_P(Table, DecodeKey, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The terminal and the key scripts of headless runs must type the same keys.
TEST(AsciiKeys, MatchTheKeyScriptKeyboard) {
    // Space to tilde, the printable range; control codes and DEL are left to the next test.
    for (int c = 0x20; c < 0x7F; ++c) {
        EXPECT_EQ(key_word_for_ascii(static_cast<uint8_t>(c)),
                  sim::key_word_for_char(static_cast<char>(c)))
            << "character " << static_cast<char>(c);
    }
}

TEST(AsciiKeys, EveryByteBelow0x80HasAKeyAndNoneAbove) {
    for (int c = 0; c < 0x80; ++c) {
        const uint16_t word = key_word_for_ascii(static_cast<uint8_t>(c));
        // Looks at the high byte alone, since the low byte may rightly be 0: byte 0 gives 0x0300.
        EXPECT_NE(word >> 8, 0) << "byte " << c << " has no scan code";
    }
    // Probes both ends of the upper half, where 0 means no key. Characters beyond ASCII get their
    // words from decode_key, which sees the whole UTF-8 sequence.
    EXPECT_EQ(key_word_for_ascii(0x80), 0);
    EXPECT_EQ(key_word_for_ascii(0xFF), 0);
}

}  // namespace
}  // namespace vv::term
