#include "sim/headless.h"

#include "host/cp437.h"
#include "sim/screendump.h"

namespace vv::sim {

uint16_t Headless::read_key(const Screen& screen, KeyWait kind) {
    ++waits_;
    if (screen_log_ != nullptr) {
        const std::string dump =
            screen_dump(screen, waits_, kind == KeyWait::getche ? "getche" : "bios_keybrd");
        std::fwrite(dump.data(), 1, dump.size(), screen_log_);
        std::fflush(screen_log_);
    }
    while (next_ < script_.size() && !script_[next_].is_key) machine_.apply(script_[next_++].event);
    if (next_ >= script_.size()) throw KeysExhausted{};
    return script_[next_++].key;
}

namespace {

void write_utf8(const char* bytes, size_t size, std::FILE* to) {
    const std::string text = host::stream_to_utf8(bytes, size);
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

}  // namespace

void Headless::write_stdout(const char* bytes, size_t size) { write_utf8(bytes, size, stdout); }

void Headless::write_stderr(const char* bytes, size_t size) { write_utf8(bytes, size, stderr); }

}  // namespace vv::sim
