// Files, the current drive and the heap through DOS, INT 21h.
#include "dos/far.h"
#include "dos/platform.h"
#include "seam/dos_name.h"

namespace vv::dos {
namespace {

constexpr uint8_t kDiskReset = 0x0D;
constexpr uint8_t kGetDrive = 0x19;
constexpr uint8_t kGetDate = 0x2A;
constexpr uint8_t kGetTime = 0x2C;
constexpr uint8_t kVersion = 0x30;
constexpr uint8_t kFreeSpace = 0x36;
constexpr uint8_t kCreate = 0x3C;
constexpr uint8_t kOpen = 0x3D;
constexpr uint8_t kClose = 0x3E;
constexpr uint8_t kRead = 0x3F;
constexpr uint8_t kWrite = 0x40;
constexpr uint8_t kDelete = 0x41;
constexpr uint8_t kSeek = 0x42;
constexpr uint8_t kAttributes = 0x43;
constexpr uint8_t kAlloc = 0x48;
constexpr uint8_t kFree = 0x49;
constexpr uint8_t kRename = 0x56;
constexpr uint8_t kCreateNew = 0x5B;
constexpr uint8_t kTrueName = 0x60;
constexpr uint8_t kCommit = 0x68;

// DOS versions as major * 256 + minor (3.30 is 3 and 30).
constexpr uint16_t kDosWithTrueName = 0x0300;
constexpr uint16_t kDosWithCommit = 0x031E;
// The buffer of function 60h.
constexpr size_t kTrueNameSize = 128;

constexpr uint8_t kSeekSet = 0;
constexpr uint8_t kSeekCur = 1;
constexpr uint8_t kSeekEnd = 2;
constexpr uint8_t kAccessWrite = 0x01;
constexpr uint8_t kGetAttributes = 0;
constexpr uint8_t kErrFileNotFound = 0x02;
constexpr uint8_t kErrFileExists = 0x50;

// One DOS read or write moves at most this much: the normalised pointer's
// offset (below 16) plus the count stays within its segment.
constexpr uint32_t kChunk = 0x8000;
// A DOS memory block is at most 0xFFFF paragraphs.
constexpr uint32_t kHeapMax = 0xFFFF0;

IntRegs call(uint8_t function, uint8_t al = 0) {
    IntRegs r = regs();
    r.eax = static_cast<uint32_t>(function) << 8 | al;
    return r;
}

// Function whose DS:DX names a file.
IntRegs call_on_name(uint8_t function, const char* name, uint8_t al = 0) {
    IntRegs r = call(function, al);
    const FarPtr p = far_from(name);
    r.ds = p.seg;
    r.edx = p.off;
    return r;
}

bool seek(int handle, uint8_t whence, uint32_t offset, uint32_t* position) {
    IntRegs r = call(kSeek, whence);
    r.ebx = static_cast<uint16_t>(handle);
    r.ecx = offset >> 16;
    r.edx = offset & 0xFFFF;
    vv_int21(&r);
    if (r.carry()) return false;
    if (position != nullptr) *position = (r.edx & 0xFFFF) << 16 | (r.eax & 0xFFFF);
    return true;
}

// Reads (kRead) or writes (kWrite) in chunks; stops at the first short count.
size_t move(uint8_t function, int handle, const void* buffer, size_t size) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        const uint32_t want = size - done < kChunk ? size - done : kChunk;
        IntRegs r = call(function);
        const FarPtr f = far_from(p + done);
        r.ebx = static_cast<uint16_t>(handle);
        r.ecx = want;
        r.ds = f.seg;
        r.edx = f.off;
        vv_int21(&r);
        if (r.carry()) break;
        const uint32_t got = r.eax & 0xFFFF;
        done += got;
        if (got != want) break;
    }
    return done;
}

// The name as DOS itself takes it: drive, folders from the root, capitals.
bool true_name(const char* name, char* out) {
    IntRegs r = call(kTrueName);
    const FarPtr n = far_from(name), o = far_from(out);
    r.ds = n.seg;
    r.esi = n.off;
    r.es = o.seg;
    r.edi = o.off;
    vv_int21(&r);
    return !r.carry();
}

}  // namespace

uint16_t DosPlatform::dos_version() {
    if (dos_version_ == 0) {
        IntRegs r = call(kVersion);
        vv_int21(&r);
        // Major in AL, minor in AH.
        dos_version_ = static_cast<uint16_t>((r.eax & 0xFF) << 8 | (r.eax >> 8 & 0xFF));
    }
    return dos_version_;
}

uint8_t DosPlatform::dos_getdrive() {
    IntRegs r = call(kGetDrive);
    vv_int21(&r);
    return static_cast<uint8_t>((r.eax & 0xFF) + 1);
}

// AX = FFFFh for a drive DOS does not know; a drive without a diskette
// fails through the critical-error handler (carry set, or FFFFh after Fail).
bool DosPlatform::dos_free_space(uint8_t drive) {
    IntRegs r = call(kFreeSpace);
    r.edx = static_cast<uint32_t>(drive) + 1;
    vv_int21(&r);
    return !r.carry() && (r.eax & 0xFFFF) != 0xFFFF;
}

int DosPlatform::file_open(const char* name, FileMode mode) {
    if (mode == FileMode::append) {
        // Open for writing, which cuts nothing, then go to the end; a name
        // that is not there is made.
        IntRegs r = call_on_name(kOpen, name, kAccessWrite);
        vv_int21(&r);
        if (r.carry()) return r.ax() == kErrFileNotFound ? file_open(name, FileMode::write) : -1;
        const int handle = static_cast<int>(r.eax & 0xFFFF);
        if (seek(handle, kSeekEnd, 0, nullptr)) return handle;
        file_close(handle);
        return -1;
    }
    // Create truncates an existing file, create new refuses one; open for
    // reading denies nothing.
    const uint8_t function = mode == FileMode::write        ? kCreate
                             : mode == FileMode::create_new ? kCreateNew
                                                            : kOpen;
    IntRegs r = call_on_name(function, name);
    r.ecx = 0;  // normal attributes
    vv_int21(&r);
    if (!r.carry()) return static_cast<int>(r.eax & 0xFFFF);
    return function == kCreateNew && r.ax() == kErrFileExists ? kFileExists : -1;
}

size_t DosPlatform::file_read(int handle, void* buffer, size_t size) {
    return move(kRead, handle, buffer, size);
}

size_t DosPlatform::file_write(int handle, const void* buffer, size_t size) {
    // A count of 0 would truncate the file at the current position.
    if (size == 0) return 0;
    return move(kWrite, handle, buffer, size);
}

bool DosPlatform::file_rewind(int handle) { return seek(handle, kSeekSet, 0, nullptr); }

bool DosPlatform::file_commit(int handle) {
    if (dos_version() < kDosWithCommit) return true;
    IntRegs r = call(kCommit);
    r.ebx = static_cast<uint16_t>(handle);
    vv_int21(&r);
    return !r.carry();
}

bool DosPlatform::file_close(int handle) {
    IntRegs r = call(kClose);
    r.ebx = static_cast<uint16_t>(handle);
    vv_int21(&r);
    return !r.carry();
}

// Two calls: a date read again after the time tells whether midnight
// passed between them, and the time is then read again.
bool DosPlatform::local_time(DateTime* now) {
    IntRegs date = call(kGetDate);
    vv_int21(&date);
    IntRegs time = call(kGetTime);
    vv_int21(&time);
    IntRegs again = call(kGetDate);
    vv_int21(&again);
    if (static_cast<uint16_t>(again.edx) != static_cast<uint16_t>(date.edx)) {
        date = again;
        time = call(kGetTime);
        vv_int21(&time);
    }
    *now = DateTime{.year = static_cast<uint16_t>(date.ecx), .month = static_cast<uint8_t>(date.edx >> 8),
                    .day = static_cast<uint8_t>(date.edx), .hour = static_cast<uint8_t>(time.ecx >> 8),
                    .minute = static_cast<uint8_t>(time.ecx), .second = static_cast<uint8_t>(time.edx >> 8)};
    return true;
}

bool DosPlatform::file_size(int handle, uint32_t* size) {
    uint32_t here = 0;
    if (!seek(handle, kSeekCur, 0, &here)) return false;
    if (!seek(handle, kSeekEnd, 0, size)) return false;
    return seek(handle, kSeekSet, here, nullptr);
}

bool DosPlatform::file_delete(const char* name) {
    IntRegs r = call_on_name(kDelete, name);
    vv_int21(&r);
    return !r.carry();
}

bool DosPlatform::file_attributes(const char* name, uint8_t* attributes) {
    IntRegs r = call_on_name(kAttributes, name, kGetAttributes);
    vv_int21(&r);
    if (r.carry()) return false;
    *attributes = static_cast<uint8_t>(r.ecx & 0xFF);
    return true;
}

bool DosPlatform::file_rename(const char* from, const char* to) {
    // DOS renames only onto a free name.
    IntRegs d = call_on_name(kDelete, to);
    vv_int21(&d);
    if (d.carry() && (d.eax & 0xFFFF) != kErrFileNotFound) return false;
    IntRegs r = call_on_name(kRename, from);
    const FarPtr t = far_from(to);
    r.es = t.seg;
    r.edi = t.off;
    vv_int21(&r);
    if (r.carry()) return false;
    // DOS keeps the changed directory sector in its buffers, and a disk
    // cache may hold it longer: a disk reset writes them all out.
    IntRegs flush = call(kDiskReset);
    vv_int21(&flush);
    return true;
}

bool DosPlatform::file_same(const char* a, const char* b) {
    // DOS before 3.0 has no canonical names: the names as given.
    if (dos_version() < kDosWithTrueName) return same_name_ignoring_case(a, b);
    char x[kTrueNameSize], y[kTrueNameSize];
    return true_name(a, x) && true_name(b, y) && same_name_ignoring_case(x, y);
}

// Blocks come from the memory that crt0 gave back to DOS. The pointer is
// the block's offset from DS, beyond 64 KB: usable once unreal_start has
// opened the flat window, which the program does first of all.
void* DosPlatform::heap_alloc(size_t size) {
    if (size == 0 || size > kHeapMax) return nullptr;
    IntRegs r = call(kAlloc);
    r.ebx = (size + 15) / 16;
    vv_int21(&r);
    if (r.carry()) return nullptr;
    const uint32_t seg = r.eax & 0xFFFF;
    return reinterpret_cast<void*>((seg - data_segment()) * 16);
}

void DosPlatform::heap_free(void* block) {
    if (block == nullptr) return;
    IntRegs r = call(kFree);
    r.es = static_cast<uint16_t>(data_segment() + (reinterpret_cast<uintptr_t>(block) >> 4));
    vv_int21(&r);
}

}  // namespace vv::dos
