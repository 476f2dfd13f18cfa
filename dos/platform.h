// The platform seam on real-mode DOS: BIOS and DOS services, the ports, the
// flat memory window and the text screen of the PC the program runs on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dos/a20.h"
#include "seam/platform.h"
#include "seam/screen.h"

namespace vv::dos {

class DosPlatform final : public Platform {
public:
    DosPlatform();

    uint16_t pci_find(uint16_t device, uint16_t vendor, uint16_t index,
                      uint16_t* location) override;
    uint16_t pci_read16(uint16_t location, uint16_t reg, uint16_t* value) override;
    uint16_t pci_write16(uint16_t location, uint16_t reg, uint16_t value) override;

    void out8(uint16_t port, uint8_t value) override;
    void out32(uint16_t port, uint32_t value) override;
    void delay(uint32_t units) override;

    void unreal_start() override;
    void unreal_close() override;
    uint8_t rd8(uint32_t address) override;
    uint16_t rd16(uint32_t address) override;
    ReadPair read_pairs(uint32_t address, uint32_t max_pairs, uint8_t stop) override;

    DiskStatus disk_read(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                         uint8_t* buffer) override;
    void disk_reset(uint8_t drive) override;
    DiskStatus disk_write(uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector,
                          const uint8_t* buffer) override;

    uint8_t dos_getdrive() override;
    bool dos_free_space(uint8_t drive) override;
    int file_open(const char* name, FileMode mode) override;
    size_t file_read(int handle, void* buffer, size_t size) override;
    size_t file_write(int handle, const void* buffer, size_t size) override;
    bool file_rewind(int handle) override;
    bool file_commit(int handle) override;
    bool file_close(int handle) override;
    bool file_size(int handle, uint32_t* size) override;
    bool file_delete(const char* name) override;
    bool file_attributes(const char* name, uint8_t* attributes) override;
    bool file_rename(const char* from, const char* to) override;
    bool file_same(const char* a, const char* b) override;

    bool local_time(DateTime* now) override;
    void* heap_alloc(size_t size) override;
    void heap_free(void* block) override;

    uint16_t read_key(const Screen& screen, KeyWait kind) override;
    void present(const Screen& screen) override;
    void write_stdout(const char* bytes, size_t size) override;
    void write_stderr(const char* bytes, size_t size) override;

    void flash_busy(bool busy) override;

private:
    enum class Tri : uint8_t { unknown, no, yes };

    uint16_t dos_version();  // major * 256 + minor
    bool pci_bios_present();
    bool stdout_is_console();
    void write_handle(uint16_t handle, const char* bytes, size_t size);
    void set_cursor(int row, int col);

    A20Means a20_ = A20Means::found_on;  // how unreal_start switched it on
    Tri pci_bios_ = Tri::unknown;
    uint16_t dos_version_ = 0;
    Tri stdout_console_ = Tri::unknown;

    // Video memory: segment, offset of the active page, bytes per row, page.
    uint16_t video_seg_ = 0xB800;
    uint16_t video_page_off_ = 0;
    uint16_t video_stride_ = kCols * 2;
    uint8_t video_page_ = 0;

    // Whether the program has drawn its screen yet; after that, video memory
    // holds what it put there, and only changes are sent.
    bool presented_ = false;
    int shown_row_ = 0;
    int shown_col_ = 0;
};

}  // namespace vv::dos
