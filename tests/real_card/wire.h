// What the trapping library inside verovave tells the emulated card: one
// fixed record per bus access, over a socket. Outputs are sent and not
// answered; a read waits for its value.
#pragma once
#include <cstdint>

namespace vv::test::wire {

enum Kind : uint8_t {
    kDelay = 'D',  // `count` writes to port 0xEB
    kOut = 'O',    // `size` bytes of `value` to `port`
    kRead = 'R',   // `size` (1 or 2) bytes at physical `address`; answered with 2 bytes
    kSync = 'S',   // answered with 2 bytes once everything before it happened
};

struct Record {
    uint8_t kind;
    uint8_t size;
    uint16_t port;
    uint32_t value;  // the output's value, or the read's address
    uint32_t count;
};

// The environment variable that holds the socket's descriptor number.
constexpr const char* kSocketVariable = "VV_CARD_SOCKET";

}  // namespace vv::test::wire
