// What every host platform does the same way: DOS files over host files,
// the heap, and the keys and screen of a front end. A host says only where
// a DOS name lies and whether it may be written there.
#pragma once
#include <string>

#include "host/dosfiles.h"
#include "host/frontend.h"
#include "seam/platform.h"

namespace vv::host {

class HostPlatform : public Platform {
public:
    explicit HostPlatform(Frontend& frontend) : frontend_(frontend) {}

    int file_open(const char* name, FileMode mode) override;
    size_t file_read(int handle, void* buffer, size_t size) override {
        return files_.read(handle, buffer, size);
    }
    size_t file_write(int handle, const void* buffer, size_t size) override {
        return files_.write(handle, buffer, size);
    }
    bool file_rewind(int handle) override { return files_.rewind(handle); }
    bool file_commit(int handle) override { return files_.commit(handle); }
    bool file_close(int handle) override { return files_.close(handle); }
    bool file_size(int handle, uint32_t* size) override { return files_.size(handle, size); }
    bool file_delete(const char* name) override;
    bool file_attributes(const char* name, uint8_t* attributes) override;
    bool file_rename(const char* from, const char* to) override;
    bool file_same(const char* a, const char* b) override;

    // The host's local time.
    bool local_time(DateTime* now) override;
    void* heap_alloc(size_t size) override;
    void heap_free(void* block) override;

    uint16_t read_key(const Screen& screen, KeyWait kind) override {
        return frontend_.read_key(screen, kind);
    }
    void present(const Screen& screen) override { frontend_.present(screen); }
    void write_stdout(const char* bytes, size_t size) override {
        frontend_.write_stdout(bytes, size);
    }
    void write_stderr(const char* bytes, size_t size) override {
        frontend_.write_stderr(bytes, size);
    }
    void flash_busy(bool busy) override { frontend_.flash_busy(busy); }

protected:
    ~HostPlatform() = default;

    // The host path of a DOS name; false when no drive of the host holds it.
    virtual bool resolve(const char* name, std::string* path) = 0;
    // Whether a file under the name may be created, replaced or deleted
    // (a write-protected diskette may not).
    virtual bool writable(const char* name) {
        (void)name;
        return true;
    }
    // After a rename into it, the folder that holds `path` goes to the
    // medium; the emulated PC watches it.
    virtual bool sync_folder(const std::string& path) { return sync_folder_of(path); }

private:
    Frontend& frontend_;
    DosFiles files_;
};

}  // namespace vv::host
