#include "term/terminal.h"

#include <cstdio>
#include <stdexcept>

#include "host/cp437.h"

namespace vv::term {
namespace {

// Plain stream front end used until the full-screen presenter is in place.
class Stream final : public host::Frontend {
public:
    uint16_t read_key(const Screen&, KeyWait) override {
        throw std::runtime_error("interactive terminal mode is not available yet; use --keys");
    }
    void present(const Screen&) override {}
    void write_stdout(const char* bytes, size_t size) override {
        const std::string text = host::stream_to_utf8(bytes, size);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    void flash_busy(bool) override {}
};

}  // namespace

std::unique_ptr<host::Frontend> open_terminal() { return std::make_unique<Stream>(); }

}  // namespace vv::term
