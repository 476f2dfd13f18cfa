// The one seam between the core and the machine it runs on. It offers what
// a real-mode DOS program on a PCI PC has, in those terms, and nothing more:
// the core never learns which machine it is on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "seam/card_facts.h"
#include "seam/read_pair.h"

namespace vv {

struct Screen;

// Which keyboard call is waiting; the emulator's screen log names it.
enum class KeyWait : uint8_t { bios_keybrd, getche };

// Result of one INT 13h call: AH status byte and the carry flag.
struct DiskStatus {
    uint8_t status;
    bool carry;
};

// write creates or truncates (DOS 3Ch); create_new creates only a name
// that is not taken (DOS 5Bh), so no one's file is ever truncated; append
// opens a file to write after its end (DOS 3Dh, then 42h), or creates it
// when the name is not there: a log keeps what earlier runs wrote.
enum class FileMode : uint8_t { read, write, create_new, append };

// The PC's local date and time of day, as DOS keeps them.
struct DateTime {
    uint16_t year;
    uint8_t month;   // 1 to 12
    uint8_t day;     // 1 to 31
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

// file_open's failure for create_new when the name exists (DOS error 50h).
constexpr int kFileExists = -2;

// pci_find's answer for a card that another run is working on: it was
// found (its location is given) and nothing may be sent to it. No PCI BIOS
// code (those lie below 0x9000), and only a high byte, so that it passes
// through INT 1Ah as a BIOS code does.
constexpr uint16_t kCardInUse = 0xF000;

// Port 0xEB: a write there does nothing but take about 1 us of bus time.
constexpr uint16_t kDelayPort = 0xEB;

// DOS file attribute bits (INT 21h AX=4300h).
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrDirectory = 0x10;

class Platform {
public:
    // PCI BIOS (INT 1Ah). Results are the BIOS status word: 0 on success,
    // otherwise the PCI BIOS return code in the high byte.
    virtual uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                              uint16_t* location) = 0;
    virtual uint16_t pci_read16(uint16_t location, uint16_t reg, uint16_t* value) = 0;
    virtual uint16_t pci_write16(uint16_t location, uint16_t reg, uint16_t value) = 0;
    // The process of the run that holds the card at `location`, once
    // pci_find answered kCardInUse for it; 0 when that cannot be known.
    virtual uint32_t card_holder(uint16_t location) {
        (void)location;
        return 0;
    }

    // Why this run can reach no card at all (the host withholds the rights
    // the cards need), or nullptr. A task that can do without cards asks
    // first, and then looks for none.
    virtual const char* cards_out_of_reach() { return nullptr; }

    // I/O ports. Port 0xEB, the delay port, is an ordinary port here.
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual void out32(uint16_t port, uint32_t value) = 0;
    // `units` writes of 0 to the delay port, one after the other. A platform
    // may make them in one loop of its own: a wait of 10 ms is 10,000 writes.
    virtual void delay(uint32_t units) {
        for (uint32_t k = 0; k < units; ++k) out8(kDelayPort, 0);
    }

    // Physical memory above 1 MB. Addresses nothing decodes read as all ones.
    virtual void unreal_start() = 0;
    virtual void unreal_close() = 0;
    virtual uint8_t rd8(uint32_t address) = 0;
    virtual uint16_t rd16(uint32_t address) = 0;
    // Reads the byte at `address` twice in a row, up to max_pairs (at least
    // 1) times, and stops after the first pair that agrees or whose second
    // byte has a bit of `stop` set; returns the last pair. A chip's status
    // poll, which may take millions of reads: a platform may run it as one
    // loop of its own.
    virtual ReadPair read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) {
        ReadPair pair{};
        for (uint32_t k = 0; k < max_pairs; ++k) {
            pair.first = rd8(address);
            pair.second = rd8(address);
            if (pair.first == pair.second || (pair.second & stop) != 0) break;
        }
        return pair;
    }

    // INT 13h functions 02h (read) and 03h (write), one sector of 512 bytes.
    virtual DiskStatus disk_read(uint8_t drive, uint8_t cylinder, uint8_t head,
                                 uint8_t sector, uint8_t* buffer) = 0;
    virtual DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head,
                                  uint8_t sector, const uint8_t* buffer) = 0;
    // INT 13h function 00h. A host whose driver resets and retries on its
    // own has nothing to do.
    virtual void disk_reset(uint8_t drive) { (void)drive; }

    // DOS files by their DOS-style names. Handles are small non-negative
    // numbers; -1 is failure (kFileExists: create_new found the name taken).
    virtual uint8_t dos_getdrive() = 0;  // 1 = A:, 2 = B:, 3 = C:, ...
    // DOS's free space on `drive` (0 = A:), INT 21h function 36h: DOS reads
    // the drive to answer, and so learns of a diskette changed since it last
    // read there (its media check). False when DOS cannot tell (no diskette
    // in, no such drive). A host without DOS's disk buffers has nothing to
    // learn.
    virtual bool dos_free_space(uint8_t drive) {
        (void)drive;
        return true;
    }
    // The drive that holds a name without a drive letter: under DOS the
    // current drive; a host may know better (a path on a mounted diskette).
    virtual uint8_t drive_of(const char* name) {
        (void)name;
        return dos_getdrive();
    }
    virtual int file_open(const char* name, FileMode mode) = 0;
    virtual size_t file_read(int handle, void* buffer, size_t size) = 0;
    virtual size_t file_write(int handle, const void* buffer, size_t size) = 0;
    virtual bool file_rewind(int handle) = 0;
    // Puts a file written so far on the medium (DOS 3.3 and later: INT 21h
    // function 68h; an older DOS writes it at the close).
    virtual bool file_commit(int handle) = 0;
    virtual bool file_close(int handle) = 0;  // false: data may not be on disk
    virtual bool file_size(int handle, uint32_t* size) = 0;
    virtual bool file_delete(const char* name) = 0;
    // The DOS attributes of an existing file or folder; false when the name
    // is not there. Hosts report the read-only and directory bits only.
    virtual bool file_attributes(const char* name, uint8_t* attributes) = 0;
    // Replaces `to` with `from` (DOS rename after delete): backups land whole.
    // True only once the new name is on the medium.
    virtual bool file_rename(const char* from, const char* to) = 0;
    // Whether two names lead to one file: under DOS their canonical names
    // (INT 21h function 60h) are equal; a host also counts links.
    virtual bool file_same(const char* a, const char* b) = 0;

    // The date and time (DOS: INT 21h functions 2Ah and 2Ch); false when
    // the PC cannot tell.
    virtual bool local_time(DateTime* now) {
        (void)now;
        return false;
    }

    // The DOS heap. nullptr when the memory is not there.
    virtual void* heap_alloc(size_t size) = 0;
    virtual void heap_free(void* block) = 0;

    // Keyboard: blocks for one key and returns its BIOS key word
    // (scan code * 256 + character code). The screen is what the user sees
    // while the program waits.
    virtual uint16_t read_key(const Screen& screen, KeyWait kind) = 0;
    // The cell screen changed; show it (called only after the program has
    // cleared the screen once: before that, output is a plain stream).
    virtual void present(const Screen& screen) = 0;
    // Standard output: code page 437 bytes, line ends as CR LF.
    virtual void write_stdout(const char* bytes, size_t size) = 0;
    // Standard error (DOS handle 2), the same way: why a run failed, beside
    // the lines a script reads from standard output.
    virtual void write_stderr(const char* bytes, size_t size) = 0;

    // While a chip is erased, programmed or read back, the platform holds
    // back whatever would end the program (signals on Linux). Holds nest;
    // the end of the outermost one is where a held ending takes effect.
    virtual void flash_busy(bool busy) = 0;

protected:
    ~Platform() = default;
};

}  // namespace vv
