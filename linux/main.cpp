// verovave: the program on the real PC under Linux.
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/verovave.h"
#include "host/dosfiles.h"
#include "term/terminal.h"

namespace {

// A PC on which no card answers, until the hardware access is in place.
class NoCardPlatform final : public vv::Platform {
public:
    explicit NoCardPlatform(vv::host::Frontend& fe) : fe_(fe) {}
    uint16_t pci_find(uint16_t, uint16_t, uint16_t, uint16_t*) override { return 0x8600; }
    uint16_t pci_read16(uint16_t, uint16_t, uint16_t* v) override {
        *v = 0xFFFF;
        return 0x8700;
    }
    uint16_t pci_write16(uint16_t, uint16_t, uint16_t) override { return 0x8700; }
    void out8(uint16_t, uint8_t) override {}
    void out32(uint16_t, uint32_t) override {}
    void unreal_start() override {}
    void unreal_close() override {}
    uint8_t rd8(uint32_t) override { return 0xFF; }
    uint16_t rd16(uint32_t) override { return 0xFFFF; }
    vv::DiskStatus disk_read(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t*) override {
        return {0x80, true};
    }
    vv::DiskStatus disk_write(uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*) override {
        return {0x80, true};
    }
    uint8_t dos_getdrive() override { return 3; }
    int file_open(const char* name, vv::FileMode mode) override { return files_.open(name, mode); }
    size_t file_read(int h, void* b, size_t n) override { return files_.read(h, b, n); }
    size_t file_write(int h, const void* b, size_t n) override { return files_.write(h, b, n); }
    bool file_rewind(int h) override { return files_.rewind(h); }
    bool file_close(int h) override { return files_.close(h); }
    bool file_size(int h, uint32_t* s) override { return files_.size(h, s); }
    bool file_delete(const char* name) override { return std::remove(name) == 0; }
    bool file_rename(const char* from, const char* to) override {
        return std::rename(from, to) == 0;
    }
    void* heap_alloc(size_t n) override { return std::malloc(n); }
    void heap_free(void* p) override { std::free(p); }
    uint16_t read_key(const vv::Screen& s, vv::KeyWait k) override { return fe_.read_key(s, k); }
    void present(const vv::Screen& s) override { fe_.present(s); }
    void write_stdout(const char* b, size_t n) override { fe_.write_stdout(b, n); }
    void flash_busy(bool busy) override { fe_.flash_busy(busy); }

private:
    vv::host::Frontend& fe_;
    vv::host::DosFiles files_;
};

}  // namespace

int main(int argc, char** argv) {
    auto frontend = vv::term::open_terminal();
    NoCardPlatform platform(*frontend);
    auto run = std::make_unique<vv::Run>(platform);
    std::vector<const char*> args(argv, argv + argc);
    const char code = vv::VEROVAVE_main(*run, static_cast<int16_t>(argc), args.data());
    return static_cast<unsigned char>(code);
}
