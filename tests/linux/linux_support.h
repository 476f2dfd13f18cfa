// Helpers for the Linux platform's tests: files, PCI configuration dumps
// and child processes with capabilities taken away.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/files.h"

namespace vv::test {

// One device of an `lspci -x` dump: slot "BB:DD.F" or "DDDD:BB:DD.F", the
// standard 64-byte header with the IDs, the command register (I/O and
// memory decoding on unless told), BAR4 and BAR5.
std::string dump_device(const std::string& slot, uint16_t vendor, uint16_t device,
                        uint32_t bar4 = 0, uint32_t bar5 = 0, uint16_t command = 0x0003);

struct ChildResult {
    int exit_code = -1;  // 128 + signal when a signal ended it
    std::string text;    // what `body` returned
};
// Runs `body` in a forked child and hands back its answer.
ChildResult run_in_child(const std::function<std::string()>& body);

// Takes the capabilities out of this process's effective, permitted and
// inheritable sets and out of its bounding set, so that an exec cannot get
// them back. False when that is impossible here.
bool drop_capabilities(std::initializer_list<int> capabilities);

// For run_program's child: gives up what reaching the hardware needs, or
// ends with 120.
void drop_hardware_capabilities();

}  // namespace vv::test
