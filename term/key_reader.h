// Reads the terminal's bytes and turns them into key words. ESC is known as
// a key of its own after a short wait for the rest of a sequence, never
// after curses' long escape delay.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vv::term {

// How long the bytes of one key's escape sequence may straggle.
constexpr int kSequenceWaitMs = 40;

class KeyReader {
public:
    explicit KeyReader(int fd) : fd_(fd) {}

    enum class Event : uint8_t {
        key,     // `word` holds the key word
        wake,    // the wake descriptor became readable; nothing was read from it
        closed,  // the terminal is gone (end of input, hangup)
    };
    struct Result {
        Event event;
        uint16_t word;
    };

    // Waits for the next key, or for `wake_fd` to become readable.
    Result next(int wake_fd);

private:
    bool take_key(bool final, uint16_t* word);

    int fd_;
    bool closed_ = false;
    std::vector<uint8_t> pending_;
};

}  // namespace vv::term
