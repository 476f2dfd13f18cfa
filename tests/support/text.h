// Small text helpers shared by the tests that run programs.
#pragma once
#include <string>
#include <vector>

namespace vv::test {

// A UTF-8 string split into its characters, one string each.
std::vector<std::string> utf8_characters(const std::string& s);
// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
// `s` in single quotes for the shell.
std::string shell_quote(const std::string& s);

}  // namespace vv::test
