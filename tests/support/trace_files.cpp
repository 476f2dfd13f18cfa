/*
 * Walks two traces in step, holding one line of each in memory, and stops at the first difference.
 * The filter runs on each file separately, so dropped lines may differ in number and place without
 * counting as a difference.
 */
#include "support/trace_files.h"

#include <fstream>

namespace vv::test {
namespace {

bool next_kept(std::ifstream& in, std::string* line, bool (*kept)(const std::string&)) {
    while (std::getline(in, *line))
        if (kept == nullptr || kept(*line)) return true;
    return false;
}

}  // namespace

std::string first_trace_difference(const std::filesystem::path& a, const std::filesystem::path& b,
                                   bool (*kept)(const std::string& line)) {
    std::ifstream in_a(a), in_b(b);
    if (!in_a || !in_b) return "a trace is missing";
    std::string line_a, line_b;
    // Counts kept lines from 1, so with a filter it is not the line number in the file.
    for (size_t k = 1;; ++k) {
        const bool more_a = next_kept(in_a, &line_a, kept);
        const bool more_b = next_kept(in_b, &line_b, kept);
        if (!more_a && !more_b) return "";
        // One trace ended first; the message names the longer one and its next line.
        if (more_a != more_b)
            return "line " + std::to_string(k) + ": " + (more_a ? a : b).filename().string() +
                   " goes on with " + (more_a ? line_a : line_b);
        if (line_a != line_b) return "line " + std::to_string(k) + ": " + line_a + " | " + line_b;
    }
}

}  // namespace vv::test
