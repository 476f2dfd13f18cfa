// The core's formatter: the digit grouping that sizes in bytes are told in.
#include <gtest/gtest.h>

#include "ui/format.h"

namespace vv {
namespace {

struct GroupCase {
    const char* fmt;
    unsigned long value;
    const char* text;
};

class Grouping : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Grouping, CommasBetweenThousands) {
    char out[32];
    format(out, sizeof out, GetParam().fmt, GetParam().value);
    EXPECT_STREQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Grouping,
    ::testing::Values(GroupCase{"%'lu", 0, "0"}, GroupCase{"%'lu", 999, "999"},
                      GroupCase{"%'lu", 1000, "1,000"}, GroupCase{"%'lu", 75264, "75,264"},
                      GroupCase{"%'lu", 132096, "132,096"}, GroupCase{"%'lu", 4294967295ul, "4,294,967,295"},
                      GroupCase{"%'ld", static_cast<unsigned long>(-1234567L), "-1,234,567"},
                      GroupCase{"%'8lu", 16384, "  16,384"}, GroupCase{"%lu", 16384, "16384"},
                      GroupCase{"%'lX", 0x12345, "12345"}));

}  // namespace
}  // namespace vv
