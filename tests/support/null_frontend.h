// A front end that shows nothing: keys from a list, standard output and
// standard error kept, and the screen of the latest key wait kept for the
// test to read.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/frontend.h"
#include "support/key_list.h"

namespace vv::test {

class NullFrontend final : public host::Frontend, public KeyList {
public:
    explicit NullFrontend(std::initializer_list<uint16_t> answers = {}) { keys = answers; }

    uint16_t read_key(const Screen& screen, KeyWait kind) override {
        last = screen;
        return next_key(kind);
    }
    void present(const Screen&) override {}
    void write_stdout(const char* bytes, size_t size) override { out.append(bytes, size); }
    void write_stderr(const char* bytes, size_t size) override { err.append(bytes, size); }
    void flash_busy(bool) override {}

    Screen last{};
    std::string out;
    std::string err;
};

}  // namespace vv::test
