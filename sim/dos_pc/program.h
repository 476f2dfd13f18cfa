// A .COM program as DOS loads it: the image after a program segment prefix
// (PSP) that holds the command tail, with an environment block of its own.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/dos_pc/cpu.h"

namespace vv::sim::dospc {

struct ComProgram {
    std::string dos_name;        // "VEROVAVE.COM"
    std::vector<uint8_t> image;  // loaded at PSP:0100h
    std::string tail;            // the command tail, without its length and CR
};

// The arguments as a DOS command tail: separated by blanks, an argument
// with a blank in quotes. nullopt when DOS could not pass them (a quote
// inside an argument, more than 126 characters).
std::optional<std::string> command_tail(const std::vector<std::string>& args);

// Reads the program; MachineError names the file or the arguments when it
// cannot run.
ComProgram load_com(const std::string& path, const std::vector<std::string>& args);

// Writes the environment block at `env`, the PSP at `psp` (its memory ends
// at segment `end`) and the image after it.
void place_com(Cpu& cpu, const ComProgram& program, uint16_t env, uint16_t psp, uint16_t end,
               uint16_t current_drive);

// DOS keeps the vectors of 22h (terminate address), 23h and 24h at start
// in the PSP and puts them back when the program ends.
constexpr uint16_t kPspSavedVectors = 0x0A;
constexpr uint8_t kTerminateVector = 0x22;

// The paragraphs the environment block takes.
constexpr uint16_t kEnvParagraphs = 4;

}  // namespace vv::sim::dospc
