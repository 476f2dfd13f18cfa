// What the scripting tests of /j and /o share: cards each holding a 32 KB
// ROM of its own, drive A: with the image KVX66.BIN and another card's
// OTHER.BIN, and the program to run, built in or VEROVAVE.COM.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/rom_image.h"
#include "support/sim_harness.h"

namespace vv::test {

enum class ScriptedProgram : uint8_t { built_in, dos };

constexpr uint32_t kScriptedChip = 131072;
constexpr uint32_t kOldRomSize = 32768;

// Card k's ROM at start, unless a case gives its own.
inline std::vector<uint8_t> old_rom(size_t k) {
    return make_pci_image(kOldRomSize, 0x80, static_cast<uint8_t>(7 + k));
}
inline const std::vector<uint8_t> kScriptedImage = make_pci_image(32768, 0x80, 3);
inline const std::vector<uint8_t> kAnotherCardImage = make_pci_image_naming(0x1234, 0x1111);

// zlib's CRC-32 of all of `bytes`, in eight hex digits.
inline std::string zlib_crc(const std::vector<uint8_t>& bytes, bool upper) {
    char text[12];
    std::snprintf(text, sizeof text, upper ? "%08lX" : "%08lx",
                  crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    return text;
}

class ScriptedCards : public SimFixture {
protected:
    // The cards' flash files (roms[k], else old_rom(k), erased beyond) and
    // drive A:'s files; the machine is written by the caller.
    void lay_out(const std::vector<MachineCard>& cards, const std::vector<std::vector<uint8_t>>& roms) {
        std::filesystem::create_directories(dir / "floppy-a");
        for (size_t k = 0; k < cards.size(); ++k) {
            std::vector<uint8_t> rom = k < roms.size() ? roms[k] : old_rom(k);
            rom.resize(kScriptedChip, 0xFF);
            write_file("card" + std::to_string(k) + ".rom", rom);
        }
        write_file("floppy-a/KVX66.BIN", kScriptedImage);
        write_file("floppy-a/OTHER.BIN", kAnotherCardImage);
    }
    SimResult run_as(ScriptedProgram program, const std::vector<std::string>& args, bool trace = false) {
        return run(args, {.trace = trace, .dos = program == ScriptedProgram::dos ? VV_DOS_COM : ""});
    }
};

}  // namespace vv::test
