// The seam over the emulated PC: hardware from the machine, keys and screen
// from a front end, files from the machine's DOS drives.
#pragma once
#include <map>

#include "host/host_platform.h"
#include "sim/machine.h"

namespace vv::sim {

// Hardware, sector and clock calls go straight to the machine. File calls go on to HostPlatform,
// with the machine's drives, faults and sync events added around them; resolve() and writable()
// give the base class the machine's view of a name.
class SimPlatform : public host::HostPlatform {
public:
    // Keeps a reference to the machine, which therefore has to outlive this object.
    SimPlatform(Machine& machine, host::Frontend& frontend)
        : HostPlatform(frontend), machine_(machine) {}

    uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                      uint16_t* location) override {
        return machine_.pci_find(device, vendor, index, location);
    }
    uint16_t pci_read16(uint16_t location, uint16_t reg, uint16_t* value) override {
        return machine_.pci_read16(location, reg, value);
    }
    uint16_t pci_write16(uint16_t location, uint16_t reg, uint16_t value) override {
        return machine_.pci_write16(location, reg, value);
    }
    uint32_t card_holder(uint16_t location) override { return machine_.holder(location); }
    void out8(uint16_t port, uint8_t value) override { machine_.out8(port, value); }
    void out32(uint16_t port, uint32_t value) override { machine_.out32(port, value); }
    // Nothing to switch on or off: the reads below hand the machine a full 32-bit address as it
    // is.
    void unreal_start() override {}
    void unreal_close() override {}
    uint8_t rd8(uint32_t address) override { return machine_.rd8(address); }
    uint16_t rd16(uint32_t address) override { return machine_.rd16(address); }
    ReadPair read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) override {
        return machine_.read_pairs(address, max_pairs, stop);
    }
    DiskStatus disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                         uint8_t* buffer) override {
        return machine_.disk_read(drive, cylinder, head, sector, buffer);
    }
    void disk_reset(uint8_t drive) override { machine_.disk_reset(drive); }
    DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                          const uint8_t* buffer) override {
        return machine_.disk_write(drive, cylinder, head, sector, buffer);
    }

    uint8_t dos_getdrive() override { return machine_.current_drive(); }
    // Cannot fail, as the machine has a time to give whenever it is asked.
    bool local_time(DateTime* now) override {
        *now = machine_.local_time();
        return true;
    }
    bool dos_free_space(uint8_t drive) override {
        // The caller learns only whether the drive could answer; the figures are dropped.
        FreeSpace space{};
        return machine_.free_space(drive, &space);
    }
    // DOS's canonical names first, so that a name on a diskette not yet put
    // in counts as under DOS; then the host's files, where links count.
    bool file_same(const char* a, const char* b) override {
        std::string x, y;
        if (machine_.canonical_name(a, &x) && machine_.canonical_name(b, &y) && x == y) return true;
        return HostPlatform::file_same(a, b);
    }
    bool file_commit(int handle) override {
        // The machine hears of the commit after the host has finished it, whatever the result. The
        // caller gets the host's result, so it is kept across the call.
        const bool committed = HostPlatform::file_commit(handle);
        machine_.synced("commit");
        return committed;
    }

    int file_open(const char* name, FileMode mode) override {
        const int handle = HostPlatform::file_open(name, mode);
        // A failed open leaves no entry. The assignment replaces an older one, so a handle number
        // that is used again takes the drive of its new file.
        if (handle >= 0) drives_[handle] = machine_.drive_of(name);
        return handle;
    }
    // A diskette's bad sector fails a read as the DOS PC's does: the whole
    // read that reaches it, nothing of it delivered.
    size_t file_read(int handle, void* buffer, size_t size) override {
        const auto at = drives_.find(handle);
        // Asked before the host reads, with the size requested and not the size left in the file.
        // On a refusal the host's read is not made, so buffer stays as it was. A handle without an
        // entry skips the question.
        if (at != drives_.end() && !machine_.diskette_file_read(at->second, size)) return 0;
        return HostPlatform::file_read(handle, buffer, size);
    }
    size_t file_write(int handle, const void* buffer, size_t size) override {
        const auto at = drives_.find(handle);
        // The same order as for a read: when the machine refuses, the host file is left unchanged
        // and the caller sees 0 bytes written.
        if (at != drives_.end() && !machine_.diskette_file_write(at->second, size)) return 0;
        return HostPlatform::file_write(handle, buffer, size);
    }

protected:
    bool resolve(const char* name, std::string* path) override {
        return machine_.resolve(name, path);
    }
    bool writable(const char* name) override { return machine_.writable(name); }
    bool sync_folder(const std::string& path) override {
        // Reported after the folder sync for the same reason as in file_commit: the event must not
        // come before the work it stands for.
        const bool synced = HostPlatform::sync_folder(path);
        machine_.synced("sync folder");
        return synced;
    }

private:
    Machine& machine_;
    std::map<int, uint8_t> drives_;  // each open handle's drive
};

}  // namespace vv::sim
