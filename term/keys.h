// Keys typed on a terminal as the BIOS keyboard service reports them: the
// key word, scan code * 256 + character code, of a US-layout PC keyboard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace vv::term {

enum class KeyStatus : uint8_t {
    key,         // `word` is the key; `length` bytes were used
    ignored,     // `length` bytes form something that is no PC key
    incomplete,  // the bytes may be the start of a longer sequence
};

struct DecodedKey {
    KeyStatus status;
    uint16_t word;
    uint8_t length;
};

// The first key in `bytes`. A lone ESC, or the start of a sequence that
// never finished, is only decided once `final` says no more bytes are coming
// for it; until then the result is `incomplete`.
DecodedKey decode_key(std::span<const uint8_t> bytes, bool final);

// The key word of one ASCII byte as a terminal sends it (printable
// characters and control codes); 0 for bytes above 0x7F.
uint16_t key_word_for_ascii(uint8_t byte);

}  // namespace vv::term
