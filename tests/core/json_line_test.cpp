// The JSON writer: what it writes parses back to what was given, whatever
// the bytes of a text and wherever its small buffer fills, and every object
// ends its line with CR LF in the same write.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/fake_platform.h"
#include "ui/json.h"

namespace vv {
namespace {

struct TextCase {
    const char* name;
    std::string text;
};

class JsonText : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonText, ParsesBackToTheSameText) {
    test::FakePlatform pf;
    JsonLine j(pf, "t");
    j.text("a", GetParam().text.c_str()).number("n", 4294967295u).hex("h", 0xABCDu, 4).flag("f", false);
    j.open("list", '[').text(nullptr, GetParam().text.c_str()).null(nullptr).open(nullptr, '{').close('}').close(']');
    j.end();
    ASSERT_GE(pf.out.size(), 2u);
    EXPECT_EQ(pf.out.substr(pf.out.size() - 3), "}\r\n");
    EXPECT_EQ(pf.out.find('\n'), pf.out.size() - 1);
    const auto parsed = nlohmann::json::parse(pf.out);
    EXPECT_EQ(parsed, (nlohmann::json{{"type", "t"},
                                      {"a", GetParam().text},
                                      {"n", 4294967295u},
                                      {"h", "abcd"},
                                      {"f", false},
                                      {"list", {GetParam().text, nullptr, nlohmann::json::object()}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonText,
    ::testing::Values(TextCase{"empty", ""}, TextCase{"dos_name", "a:\\dir\\x.bin"},
                      TextCase{"quotes", "say \"x\""}, TextCase{"control", std::string("a\x01\tb\r\n", 6)},
                      // Past the writer's buffer, escapes falling on its edge.
                      TextCase{"long", std::string(300, '\\')}, TextCase{"long_plain", std::string(1000, 'x')}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vv
