#include "support/machine_file.h"

#include <cstdio>
#include <fstream>

namespace vv::test {
namespace {

// Numbers as the file writes them: "0x" and a fixed count of hex digits.
std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

Json card_json(const MachineCard& c) {
    Json j = {{"device", hex(c.device, 4)}, {"chip", c.chip}, {"rom_kb", c.rom_kb}};
    if (!c.flash.empty()) j["flash"] = c.flash;
    if (c.io_base) j["io_base"] = hex(*c.io_base, 4);
    if (c.window) j["window"] = hex(*c.window, 8);
    if (c.window_prefetchable) j["window_prefetchable"] = true;
    if (!c.decoding) j["decoding"] = false;
    if (c.rom_base != 0) j["rom_base"] = hex(c.rom_base, 8);
    if (!c.faults.is_null()) j["faults"] = c.faults;
    return j;
}

Json drive_json(const MachineDrive& d) {
    Json j = Json::object();
    if (!d.disk.is_null()) j["disk"] = d.disk;
    if (!d.dir.empty()) j["dir"] = d.dir;
    if (d.spin_up) j["spin_up"] = true;
    if (d.read_error_after >= 0) j["read_error_after"] = d.read_error_after;
    if (d.write_error_after >= 0) j["write_error_after"] = d.write_error_after;
    return j;
}

}  // namespace

std::string MachineFile::json() const {
    Json j = {{"cards", Json::array()}};
    for (const MachineCard& c : cards) j["cards"].push_back(card_json(c));
    if (!drives.empty()) {
        Json& d = j["drives"] = Json::object();
        for (const auto& [letter, drive] : drives) d[std::string(1, letter)] = drive_json(drive);
    }
    if (!current_drive.empty()) j["current_drive"] = current_drive;
    if (!faults.is_null()) j["faults"] = faults;
    if (bios_dirties_esp) j["bios_dirties_esp"] = true;
    if (!pci_bios) j["pci_bios"] = false;
    if (!a20.empty()) j["a20"] = a20;
    if (!dos_fail_allowed) j["dos_fail_allowed"] = false;
    if (!dos_ignore_allowed) j["dos_ignore_allowed"] = false;
    if (!a20_at_start.empty()) j["a20_at_start"] = a20_at_start;
    if (!nmi_at_start.empty()) j["nmi_at_start"] = nmi_at_start;
    if (!cmos_index_readable) j["cmos_index_readable"] = false;
    if (!limit_losses.empty()) j["limit_losses"] = limit_losses;
    if (!dos_version.empty()) j["dos_version"] = dos_version;
    if (!clock.empty()) j["clock"] = clock;
    return j.dump();
}

void MachineFile::write(const std::filesystem::path& file) const { std::ofstream(file) << json(); }

MachineFile standard_machine(std::vector<MachineCard> cards, Json disk_a) {
    for (size_t k = 0; k < cards.size(); ++k)
        if (cards[k].flash.empty()) cards[k].flash = "card" + std::to_string(k) + ".rom";
    return MachineFile{std::move(cards),
                       {{'A', {std::move(disk_a), "floppy-a"}}, {'C', {.dir = "."}}},
                       "C"};
}

Json foreign_chip(uint8_t maker, uint8_t device) { return {{"id", {maker, device}}}; }

Json power_cut_after(uint64_t out32s) { return {{"power_cut", {{"after_out32", out32s}}}}; }

Json power_cut_at(uint64_t us, bool tear) {
    return {{"power_cut", {{"after_us", us}, {"tear", tear}}}};
}

}  // namespace vv::test
