#include "sim/machine/default_machine.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "sim/machine.h"
#include "sim/machine/flash_file.h"
#include "sim/machine/sample_rom.h"

namespace vv::sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMachineFile = "machine.json";
constexpr const char* kFlashFile = "card0.rom";
constexpr const char* kFloppyDir = "floppy-a";
constexpr const char* kUpdateFile = "KVX66.BIN";

constexpr const char* kDefaultMachine = R"({
  "cards": [
    { "device": "0x4B34", "chip": "W29C", "rom_kb": 64, "flash": "card0.rom",
      "io_base": "0xD000", "window": "0xFEB00000", "faults": {} }
  ],
  "drives": {
    "A": { "disk": "ready", "dir": "floppy-a" },
    "B": { "disk": "none" }
  },
  "current_drive": "C",
  "faults": {}
}
)";

void write_new(const fs::path& p, const std::vector<uint8_t>& data) {
    std::error_code ec;
    if (fs::exists(p, ec)) return;  // never overwrite what the user has
    std::string error;
    if (!write_flash_file(p.string(), data, &error))
        throw MachineError("cannot create the default machine: " + error);
}

}  // namespace

fs::path default_machine_dir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "verovave-sim";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        throw MachineError("default machine: neither XDG_STATE_HOME nor HOME is set");
    return fs::path(home) / ".local" / "state" / "verovave-sim";
}

std::string ensure_default_machine() {
    const fs::path dir = default_machine_dir();
    const fs::path machine = dir / kMachineFile;
    std::error_code ec;
    if (fs::exists(machine, ec)) return machine.string();

    fs::create_directories(dir / kFloppyDir, ec);
    if (ec) throw MachineError(dir.string() + ": cannot create the default machine (" + ec.message() + ")");
    std::vector<uint8_t> flash(kChipSize, 0xFF);  // erased beyond the ROM
    const std::vector<uint8_t> rom = sample_rom();
    std::copy(rom.begin(), rom.end(), flash.begin());
    write_new(dir / kFlashFile, flash);
    write_new(dir / kFloppyDir / kUpdateFile, sample_update());
    // The machine file last: a first run cut short is simply done again.
    const std::string text = kDefaultMachine;
    write_new(machine, std::vector<uint8_t>(text.begin(), text.end()));
    return machine.string();
}

}  // namespace vv::sim
