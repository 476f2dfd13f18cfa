// The file functions of INT 21h on the machine's DOS drives: handles from 5
// on (0 to 4 are the standard devices) over host files, names resolved and
// write-protection checked by the machine as for the built-in program. A
// device's name (NUL, CON, LPT1.BIN, ...) opens the device, not a file:
// every one of them a sink like NUL, over the host's null device.
#pragma once
#include <cstdint>
#include <string>

#include "host/dosfiles.h"
#include "sim/dos_pc/cpu.h"
#include "sim/dos_pc/critical.h"
#include "sim/machine.h"

namespace vv::sim::dospc {

constexpr uint16_t kFirstFileHandle = 5;
constexpr uint8_t kCriticalDataError = 0x04;  // the handler's DI: a bad sector (CRC)
constexpr uint8_t kCriticalWriteFault = 0x0A;  // the handler's DI: the write failed

class DosFileFunctions {
public:
    DosFileFunctions(Cpu& cpu, Machine& machine) : cpu_(cpu), machine_(machine) {}

    void create(Regs& r);  // 3Ch
    void open(Regs& r);    // 3Dh
    void close(Regs& r);   // 3Eh
    void read(Regs& r);    // 3Fh, a file handle
    void write(Regs& r);   // 40h, a file handle
    void remove(Regs& r);  // 41h
    void seek(Regs& r);    // 42h
    void rename(Regs& r);  // 56h
    void create_new(Regs& r);  // 5Bh
    void true_name(Regs& r);   // 60h
    void commit(Regs& r);      // 68h
    void disk_reset(Regs& r);  // 0Dh
    void attributes(Regs& r);  // 4300h
    // IOCTL 4400h for a file handle: false when it is none.
    bool device_info(uint16_t handle, uint16_t* info) const;

private:
    struct Open {
        bool used = false;
        bool writable = false;
        uint8_t drive = 0;  // 0 = A:
        const char* device = nullptr;  // a device's handle: no drive, no file
    };
    // The ASCIZ name at segment:offset; false when it has no end in 128 bytes.
    bool name_at(uint16_t segment, uint16_t offset, std::string* name);
    int index_of(uint16_t handle) const;  // -1 for no open file
    bool creatable(Regs& r, std::string* name, std::string* path);
    void open_file(Regs& r, const std::string& name, const std::string& path, FileMode mode);
    // A device's handle for the name at DS:DX; false (nothing done) for a file.
    bool open_device(Regs& r, bool writable);
    uint8_t drive_of(const std::string& name) const;

    Cpu& cpu_;
    Machine& machine_;
    host::DosFiles files_;
    Open open_[20 - kFirstFileHandle];  // a process has 20 handles
};

}  // namespace vv::sim::dospc
