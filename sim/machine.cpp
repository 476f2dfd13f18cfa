#include "sim/machine.h"

namespace vv::sim {

Machine::Machine() = default;
Machine::~Machine() = default;

std::unique_ptr<Machine> Machine::load(const std::string& path) {
    throw MachineError(path + ": machine files are not read yet");
}

std::unique_ptr<Machine> Machine::load_default() { return std::make_unique<Machine>(); }

uint16_t Machine::pci_find(uint16_t, uint16_t, uint16_t, uint16_t*) { return 0x8600; }
uint16_t Machine::pci_read16(uint16_t, uint16_t, uint16_t* value) {
    *value = 0xFFFF;
    return 0x8700;
}
uint16_t Machine::pci_write16(uint16_t, uint16_t, uint16_t) { return 0x8700; }
void Machine::out8(uint16_t, uint8_t) {}
void Machine::out32(uint16_t, uint32_t) {}
uint8_t Machine::rd8(uint32_t) { return 0xFF; }
uint16_t Machine::rd16(uint32_t) { return 0xFFFF; }
DiskStatus Machine::disk_read(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t*) { return {0x80, true}; }
DiskStatus Machine::disk_write(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*) {
    return {0x80, true};
}
uint8_t Machine::current_drive() const { return 3; }
bool Machine::resolve(const char* dos_name, std::string* host_path) const {
    *host_path = dos_name;
    return true;
}
void Machine::apply(const DiskEvent&) {}
void Machine::set_trace(std::FILE* trace) { trace_ = trace; }
std::string Machine::stats_json() const { return "{}"; }
void Machine::save_flash() {}

}  // namespace vv::sim
