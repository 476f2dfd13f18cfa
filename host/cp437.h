// Code page 437 as Unicode, for every host that shows the cell screen.
#pragma once
#include <cstdint>
#include <string>

namespace vv::host {

// The Unicode code point of a CP437 byte (0 is shown as a blank).
char32_t cp437_to_unicode(uint8_t byte);
void append_utf8(std::string& out, char32_t code_point);
// A CP437 byte string as UTF-8; CR LF and lone LF become "\n", a lone CR
// stays (the stream of a DOS program on a host terminal).
std::string stream_to_utf8(const char* bytes, size_t size);

}  // namespace vv::host
