// Trace files compared as they are read: a chip polled for seconds leaves
// millions of lines.
#pragma once
#include <filesystem>
#include <string>

namespace vv::test {

// The first line where two trace files part, "" when they agree. With
// `kept`, only the lines it keeps are compared, counted among themselves.
std::string first_trace_difference(const std::filesystem::path& a, const std::filesystem::path& b,
                                   bool (*kept)(const std::string& line) = nullptr);

}  // namespace vv::test
