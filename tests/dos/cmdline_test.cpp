// The PSP command tail as arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dos/cmdline.h"

namespace {

// A PSP tail as DOS leaves it: length byte, text, carriage return.
std::vector<uint8_t> tail_of(const std::string& text) {
    // Room for the length byte, kTailMax characters and the carriage return. A longer text would
    // make the copy below run past the vector.
    std::vector<uint8_t> t(1 + vv::dos::kTailMax + 1, 0);
    t[0] = static_cast<uint8_t>(text.size());
    std::memcpy(t.data() + 1, text.data(), text.size());
    t[1 + text.size()] = '\r';
    return t;
}

std::vector<std::string> split(const std::vector<uint8_t>& tail) {
    vv::dos::Args args;
    vv::dos::split_tail(tail.data(), "VEROVAVE", &args);
    std::vector<std::string> out;
    for (int k = 0; k < args.argc; ++k) out.emplace_back(args.argv[k]);
    // split_tail must close argv with a null pointer just past the last argument, so each case
    // that goes through here checks it too.
    EXPECT_EQ(args.argv[args.argc], nullptr);
    return out;
}

struct Case {
    const char* tail;
    std::vector<std::string> args;  // after argv[0]
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class SplitTail : public testing::TestWithParam<Case> {};

TEST_P(SplitTail, GivesTheArguments) {
    const Case& c = GetParam();
    std::vector<std::string> want{"VEROVAVE"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(split(tail_of(c.tail)), want);
}

// Quotes keep blanks inside an argument and are dropped, even in the middle of a word. A bare pair
// of quotes still counts as an empty argument.
INSTANTIATE_TEST_SUITE_P(
    Tails, SplitTail,
    testing::Values(Case{"", {}}, Case{" ", {}}, Case{" /?", {"/?"}},
                    Case{" /f a:\\new.bin /v", {"/f", "a:\\new.bin", "/v"}},
                    Case{"\t/f\t\tx.bin  ", {"/f", "x.bin"}},
                    Case{" /f \"a b.bin\"", {"/f", "a b.bin"}},
                    Case{" ab\"c d\"e", {"abc de"}}, Case{" \"\"", {""}},
                    Case{" /F /V", {"/F", "/V"}}));

TEST(SplitTail, StopsAtTheCarriageReturn) {
    // The text fills t[1] to t[3] and the carriage return is t[4], so the x at t[5] lies within
    // the false length but must not be seen.
    auto t = tail_of(" /v");
    t[0] = 10;  // a length past the carriage return
    t[5] = 'x';
    EXPECT_EQ(split(t), (std::vector<std::string>{"VEROVAVE", "/v"}));
}

TEST(SplitTail, ALengthPast127IsCut) {
    // No carriage return here, so only the limit on the length can end the argument.
    std::vector<uint8_t> t(256, 'a');
    t[0] = 0xFF;
    const auto args = split(t);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1].size(), 127u);
}

TEST(SplitTail, TheMostArgumentsFit) {
    std::string text;
    // 64 one-letter arguments and the 63 blanks between them make 127 characters, a full tail; the
    // program's name is the 65th argument.
    for (int k = 0; k < 64; ++k) text += k == 0 ? "a" : " a";
    text.resize(127, ' ');
    const auto args = split(tail_of(text));
    EXPECT_EQ(args.size(), 65u);
}

}  // namespace
