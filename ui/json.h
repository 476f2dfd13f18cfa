// Results for scripts: one JSON object on one line of standard output,
// written as it is built, so that no object needs room for its whole text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "seam/platform.h"

namespace vv {

class JsonLine {
public:
    // Starts the object with its "type".
    JsonLine(Platform& pf, const char* type);
    JsonLine(const JsonLine&) = delete;
    JsonLine& operator=(const JsonLine&) = delete;

    // A member of the object or array open now; `key` is nullptr inside an
    // array. Texts are the program's bytes (code page 437) with '"', '\\' and
    // control characters escaped; nullptr is null.
    JsonLine& text(const char* key, const char* value);
    JsonLine& number(const char* key, uint32_t value);
    // Lower-case hex digits in a string: IDs and checksums as they are read.
    JsonLine& hex(const char* key, uint32_t value, uint8_t digits);
    JsonLine& flag(const char* key, bool value);
    JsonLine& null(const char* key);
    // '{' or '[', closed by close() with its partner.
    JsonLine& open(const char* key, char bracket);
    JsonLine& close(char bracket);
    // Closes the object and ends its line.
    void end();

private:
    void member(const char* key);
    void put(char c);
    void put(const char* s);
    void flush();

    Platform& pf_;
    char buf_[128];
    uint8_t n_ = 0;
    bool first_ = true;  // nothing yet in the object or array open now
};

}  // namespace vv
