#include "sim/dos_pc/program.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "seam/dos_name.h"

#include "sim/machine.h"

namespace vv::sim::dospc {
namespace {

constexpr size_t kTailMax = 126;          // 128 bytes less the length and the CR
// A .COM shares its first segment with the PSP: DOS reads at most 0xFEFF
// bytes of it, and MS-DOS refuses a longer file as too big for memory.
constexpr size_t kImageMax = 0xFEFF;
constexpr uint16_t kPspTerminate = 0x00;  // INT 20h
constexpr uint16_t kPspMemoryEnd = 0x02;
constexpr uint16_t kPspHandles = 0x18;
constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspDosCall = 0x50;  // INT 21h, RETF
constexpr uint16_t kPspFcb1 = 0x5C;
constexpr uint16_t kPspFcb2 = 0x6C;
constexpr uint16_t kPspTail = 0x80;
constexpr uint16_t kImageOffset = 0x100;

// Handles 0-4 on the standard devices (CON, CON, CON, AUX, PRN), the rest free.
constexpr uint8_t kHandleTable[20] = {1, 1, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

std::optional<std::string> command_tail(const std::vector<std::string>& args) {
    std::string tail;
    for (const std::string& a : args) {
        if (a.find('"') != std::string::npos || a.find('\r') != std::string::npos) return std::nullopt;
        const bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
        tail += quote ? " \"" + a + "\"" : " " + a;
    }
    if (tail.size() > kTailMax) return std::nullopt;
    return tail;
}

ComProgram load_com(const std::string& path, const std::vector<std::string>& args) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MachineError("cannot read the DOS program " + path);
    ComProgram p;
    p.image.assign(std::istreambuf_iterator<char>(in), {});
    if (p.image.empty() || p.image.size() > kImageMax)
        throw MachineError("the DOS program " + path + " is not a .COM program (" +
                           std::to_string(p.image.size()) + " bytes)");
    const auto tail = command_tail(args);
    if (!tail)
        throw MachineError("the program's arguments do not fit a DOS command tail "
                           "(126 characters, no quote inside an argument)");
    p.tail = *tail;
    std::string name = std::filesystem::path(path).filename().string();
    for (char& c : name) c = dos_upper(c);
    p.dos_name = name;
    return p;
}

void place_com(Cpu& cpu, const ComProgram& program, uint16_t env, uint16_t psp, uint16_t end,
               uint16_t current_drive) {
    // No variables; then the program's own name, as DOS 3 and later give it.
    std::string environment(1, '\0');
    environment += std::string("\x01\x00", 2);
    environment += std::string(1, static_cast<char>('A' + current_drive - 1)) + ":\\" +
                   program.dos_name + '\0';
    environment.resize(std::min<size_t>(environment.size(), kEnvParagraphs * 16));
    const uint32_t env_at = static_cast<uint32_t>(env) * 16;
    cpu.write(env_at, environment.data(), environment.size());

    uint8_t p[0x100] = {};
    p[kPspTerminate] = 0xCD;
    p[kPspTerminate + 1] = 0x20;
    p[kPspMemoryEnd] = static_cast<uint8_t>(end);
    p[kPspMemoryEnd + 1] = static_cast<uint8_t>(end >> 8);
    for (size_t k = 0; k < sizeof kHandleTable; ++k) p[kPspHandles + k] = kHandleTable[k];
    for (uint8_t k = 0; k < 3; ++k) {
        const uint32_t v = cpu.vector(static_cast<uint8_t>(kTerminateVector + k));
        for (int b = 0; b < 4; ++b)
            p[kPspSavedVectors + 4 * k + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    p[kPspEnvironment] = static_cast<uint8_t>(env);
    p[kPspEnvironment + 1] = static_cast<uint8_t>(env >> 8);
    p[kPspDosCall] = 0xCD;
    p[kPspDosCall + 1] = 0x21;
    p[kPspDosCall + 2] = 0xCB;
    for (uint16_t fcb : {kPspFcb1, kPspFcb2})
        for (int k = 1; k <= 11; ++k) p[fcb + k] = ' ';
    p[kPspTail] = static_cast<uint8_t>(program.tail.size());
    for (size_t k = 0; k < program.tail.size(); ++k)
        p[kPspTail + 1 + k] = static_cast<uint8_t>(program.tail[k]);
    p[kPspTail + 1 + program.tail.size()] = '\r';
    const uint32_t psp_at = static_cast<uint32_t>(psp) * 16;
    cpu.write(psp_at, p, sizeof p);
    cpu.write(psp_at + kImageOffset, program.image.data(), program.image.size());
}

}  // namespace vv::sim::dospc
