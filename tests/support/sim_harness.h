// Runs verovave-sim as a process on a machine built in a temporary folder,
// and reads back what it left: exit code, output, screens, trace, flash.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/machine_file.h"
#include "support/temp_dir.h"

namespace vv::test {

struct SimResult {
    int code = -1;
    std::string out;
    std::string err;
    std::vector<std::string> screen;      // final screen: 25 rows of text (UTF-8)
    std::vector<std::string> attrs;       // final screen: 25 rows of 160 hex digits
    std::string screen_header;
    std::vector<std::string> trace;       // empty unless traced
    std::string screen_log;
};

struct SimOptions {
    std::string keys{};
    bool trace = false;
    // Where to leave the trace instead of reading it: a run of millions of
    // bus cycles is compared as files, line by line.
    std::filesystem::path trace_to{};
    bool screen_log = false;
    bool stats = false;
    bool default_machine = false;  // the user's default machine under dir/state
    bool no_keys = false;          // no key script: the terminal front end, with no terminal
    std::string machine = "machine.json";
    std::string dos{};             // a DOS program to run with --dos instead of the built-in one
};

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TempDir> temp_;
    std::filesystem::path dir;  // the machine's folder
    void write_file(const std::string& relative, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_file(const std::string& relative) const;
    // A file a program made on a drive, found as DOS finds it: each name
    // matched without regard to case (DOS stores new names in capitals).
    std::vector<uint8_t> read_dos_file(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    void write_machine(const MachineFile& machine, const std::string& name = "machine.json");
    // Text as it stands, for files that are themselves the case under test.
    void write_machine(const std::string& json, const std::string& name = "machine.json");
    SimResult run(const std::vector<std::string>& args, const SimOptions& options = {});
};

// The trace lines that are doubleword outputs to the command port.
std::vector<uint32_t> out32_values(const std::vector<std::string>& trace);
// "█" and such: the UTF-8 of one CP437 byte.
std::string glyph(uint8_t cp437);
// Text of a screen row (1-based) between columns from..to, counted in cells.
std::string cells(const SimResult& r, int row, int from, int to);
// Attribute byte of a cell.
int attr_at(const SimResult& r, int row, int col);

}  // namespace vv::test
