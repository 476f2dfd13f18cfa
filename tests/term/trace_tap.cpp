/*
 * Reads single fields of a process's /proc status file; signal_pending looks up one signal's bit
 * in the two pending masks found that way.
 */
#include "term/trace_tap.h"

#include <cstdint>
#include <fstream>

namespace vv::test {

std::string proc_status(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) {
            const size_t v = line.find_first_not_of(" \t", field.size() + 1);
            return v == std::string::npos ? "" : line.substr(v);
        }
    return "";
}

bool signal_pending(pid_t pid, int sig) {
    // Signal numbers start at 1, so signal N is bit N - 1: signal 10 is 0x200.
    const uint64_t bit = uint64_t{1} << (sig - 1);
    for (const char* field : {"SigPnd", "ShdPnd"}) {
        const std::string v = proc_status(pid, field);
        if (!v.empty() && (std::stoull(v, nullptr, 16) & bit) != 0) return true;
    }
    return false;
}

}  // namespace vv::test
