#include "sim/dos_pc/dos_services.h"

#include "sim/machine/rtc.h"

#include <vector>

namespace vv::sim::dospc {
namespace {

constexpr uint16_t kStdout = 1;
constexpr uint16_t kStderr = 2;
constexpr uint16_t kErrBadHandle = 0x06;
constexpr uint16_t kErrBadFunction = 0x01;
// IOCTL 4400h for CON: a character device, console input and output,
// special (INT 29h), not at end of file.
constexpr uint16_t kConsoleInfo = 0x80D3;

}  // namespace

void DosServices::int21(Regs& r) {
    switch (r.ah()) {
    case 0x09: return print_string(r);
    case 0x0D: return files_.disk_reset(r);
    case 0x19:  // current drive, 0 = A:
        r.set_al(static_cast<uint8_t>(machine_.current_drive() - 1));
        return;
    case 0x25: {  // set interrupt vector: the table is there, our services do not use it
        const uint16_t vector[2] = {r.dx(), r.ds};
        cpu_.write(static_cast<uint32_t>(r.al()) * 4, vector, sizeof vector);
        return;
    }
    case 0x2A: return date(r);
    case 0x2C: return time(r);
    case 0x30: return version(r);
    case 0x36: return free_space(r);
    case 0x3C: return files_.create(r);
    case 0x3D: return files_.open(r);
    case 0x3E: return files_.close(r);
    case 0x3F: return read(r);
    case 0x40: return write(r);
    case 0x41: return files_.remove(r);
    case 0x42: return files_.seek(r);
    case 0x43: return files_.attributes(r);
    case 0x44: return ioctl(r);
    case 0x48:
    case 0x49:
    case 0x4A: return memory(r);
    case 0x4C: throw ProgramExit{r.al()};
    case 0x56: return files_.rename(r);
    case 0x5B: return files_.create_new(r);
    case 0x60: return files_.true_name(r);
    case 0x68: return files_.commit(r);
    default: not_provided(0x21, r);
    }
}

// DL the drive, 0 the current one. DOS reads the drive to answer. A drive
// without a readable diskette answers as after the program's Fail to DOS's
// "not ready": the file functions, too, give that error without INT 24h.
void DosServices::free_space(Regs& r) {
    const uint8_t dl = static_cast<uint8_t>(r.dx());
    const uint8_t drive = static_cast<uint8_t>(dl == 0 ? machine_.current_drive() - 1 : dl - 1);
    FreeSpace space{};
    if (!machine_.free_space(drive, &space)) {
        r.set_ax(0xFFFF);
        return;
    }
    r.set_ax(space.sectors_per_cluster);
    r.set_bx(space.free_clusters);
    r.set_cx(space.bytes_per_sector);
    r.set_dx(space.clusters);
}

// AL major, AH minor; BH the maker (FFh, Microsoft), BL:CX no serial number.
void DosServices::version(Regs& r) {
    const uint16_t v = machine_.dos_version();
    r.set_ax(static_cast<uint16_t>((v & 0xFF) << 8 | v >> 8));
    r.set_bx(0xFF00);
    r.set_cx(0);
}

// CX the year, DH the month, DL the day, AL the day of the week (0:
// Sunday), from the machine's clock.
void DosServices::date(Regs& r) {
    const DateTime t = machine_.local_time();
    // 1980-01-01 was a Tuesday.
    const int64_t days = (calendar_seconds(t) - calendar_seconds(DateTime{1980, 1, 1, 0, 0, 0})) / 86400;
    r.set_cx(t.year);
    r.set_dx(static_cast<uint16_t>(t.month << 8 | t.day));
    r.set_al(static_cast<uint8_t>((days + 2) % 7));
}

// CH the hour, CL the minute, DH the second, DL hundredths (0: the clock
// counts whole seconds).
void DosServices::time(Regs& r) {
    const DateTime t = machine_.local_time();
    r.set_cx(static_cast<uint16_t>(t.hour << 8 | t.minute));
    r.set_dx(static_cast<uint16_t>(t.second << 8));
}

// The multiplex interrupt: only the XMS driver's installation check, which
// finds none (DOS without HIMEM).
void DosServices::int2f(Regs& r) {
    if (r.ax() != 0x4300) not_provided(0x2F, r);
    r.set_al(0x00);
}

// Standard output is the console: the display shows it, and the host's
// standard output gets it as the built-in program's does.
void DosServices::console_out(const char* bytes, size_t size) {
    video_.console_out(bytes, size);
    frontend_.write_stdout(bytes, size);
}

void DosServices::print_string(Regs& r) {
    std::vector<char> text(0x10000 - r.dx());
    cpu_.read(linear(r.ds, r.dx()), text.data(), text.size());
    size_t n = 0;
    while (n < text.size() && text[n] != '$') ++n;
    console_out(text.data(), n);
}

// Standard input, AUX and PRN are not there.
void DosServices::read(Regs& r) {
    if (r.bx() < kFirstFileHandle) not_provided(0x21, r);
    files_.read(r);
}

// Standard error is the console too, as DOS leaves it; the host's standard
// error gets it as the built-in program's does.
void DosServices::write(Regs& r) {
    if (r.bx() == kStdout || r.bx() == kStderr) {
        std::vector<char> text(r.cx());
        cpu_.read(linear(r.ds, r.dx()), text.data(), text.size());
        if (r.bx() == kStdout) {
            console_out(text.data(), text.size());
        } else {
            video_.console_out(text.data(), text.size());
            frontend_.write_stderr(text.data(), text.size());
        }
        r.set_ax(r.cx());
        r.set_carry(false);
        return;
    }
    if (r.bx() < kFirstFileHandle) not_provided(0x21, r);
    files_.write(r);
}

void DosServices::ioctl(Regs& r) {
    if (r.al() != 0x00) not_provided(0x21, r);
    uint16_t info = 0;
    if (r.bx() == kStdout) {
        info = kConsoleInfo;
    } else if (r.bx() < kFirstFileHandle) {
        not_provided(0x21, r);
    } else if (!files_.device_info(r.bx(), &info)) {
        r.set_ax(kErrBadHandle);
        r.set_carry(true);
        return;
    }
    r.set_dx(info);
    r.set_carry(false);
}

void DosServices::memory(Regs& r) {
    DosMemory::Result result{};
    switch (r.ah()) {
    case 0x48:
        result = memory_.allocate(r.bx());
        if (result.error == 0) r.set_ax(result.segment);
        break;
    case 0x49:
        result.error = memory_.free(r.es);
        break;
    case 0x4A:
        result = memory_.resize(r.es, r.bx());
        break;
    default:
        result.error = kErrBadFunction;
    }
    if (result.error == kErrNoMemory) r.set_bx(result.largest);
    if (result.error != 0) r.set_ax(result.error);
    r.set_carry(result.error != 0);
}

}  // namespace vv::sim::dospc
