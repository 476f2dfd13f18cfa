// verovave-sim machine files as the tests write them: cards in PCI order,
// drives and machine faults, turned into the file's JSON. A field left
// empty (or null) is left out of the file, as a person writing it would.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::test {

using Json = nlohmann::ordered_json;

struct MachineCard {
    Json chip = "W29C";  // a family, "none", or foreign_chip(...)
    int rom_kb = 64;
    uint16_t device = 0x4B34;
    Json faults{};        // e.g. {{"slow", true}}
    std::string flash{};  // a file name; empty: an erased chip, not saved
    std::optional<uint16_t> io_base{};  // empty: the card's own default
    std::optional<uint32_t> window{};  // empty: the card's own default; 0: not assigned
    bool window_prefetchable = false;
    bool decoding = true;  // false: the BIOS left memory decoding off
    uint32_t rom_base = 0;  // the expansion ROM base register at power-on; 0: left out
};

struct MachineDrive {
    Json disk{};         // A: and B: only: "ready", "none", ... or {{"error", N}}
    std::string dir{};   // the folder of the drive's files
    bool spin_up = false;  // the first access after a diskette goes in times out
    int64_t read_error_after = -1;  // bytes of file reads before a bad sector
    int64_t write_error_after = -1;  // bytes of file writes before a write fault
};

struct MachineFile {
    std::vector<MachineCard> cards;
    std::map<char, MachineDrive> drives{};
    std::string current_drive{};  // a letter
    Json faults{};                // e.g. power_cut_after(N)
    bool bios_dirties_esp = false;
    bool pci_bios = true;
    std::string a20{};             // "port92": the keyboard controller does not gate A20
    bool dos_fail_allowed = true;  // DOS offers Fail to a critical-error handler
    bool dos_ignore_allowed = true;  // ... and Ignore
    std::string a20_at_start{};      // "keyboard", "port92" or "off" (the default)
    std::string nmi_at_start{};      // "on" (the default) or "off"
    bool cmos_index_readable = true;  // false: port 70h reads FFh
    std::vector<uint64_t> limit_losses{};  // window reads after which the limits go
    std::string dos_version = "";  // what DOS tells under --dos ("3.20"); empty: the default
    std::string clock = "";        // the date and time at start; empty: the host's

    std::string json() const;
    void write(const std::filesystem::path& file) const;
};

// The machine most tests run on: `cards`, each with its flash in
// card<N>.rom unless it names another; A: a diskette (`disk_a`) with its
// files in floppy-a; C: the machine's folder and the current drive.
MachineFile standard_machine(std::vector<MachineCard> cards, Json disk_a = "ready");

// A chip of another make, by its identification codes.
Json foreign_chip(uint8_t maker, uint8_t device);
// Machine faults: the power fails at the Nth doubleword output.
Json power_cut_after(uint64_t out32s);
// ... or at modeled time `us`, with the work under way torn or not.
Json power_cut_at(uint64_t us, bool tear);

}  // namespace vv::test
