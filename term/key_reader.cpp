/*
 * Collects terminal bytes in pending_ and decodes keys from its front. next() uses up what is
 * pending before it waits again, so several keys from one read come out one per call.
 */
#include "term/key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "term/keys.h"

namespace vv::term {

// Drops what decodes to no key; stops at a sequence that may still grow.
bool KeyReader::take_key(bool final, uint16_t* word) {
    while (!pending_.empty()) {
        const DecodedKey d = decode_key(pending_, final);
        if (d.status == KeyStatus::incomplete) return false;
        pending_.erase(pending_.begin(), pending_.begin() + d.length);
        if (d.status == KeyStatus::key) {
            *word = d.word;
            return true;
        }
    }
    return false;
}

KeyReader::Result KeyReader::next(int wake_fd) {
    for (;;) {
        uint16_t word = 0;
        if (take_key(closed_, &word)) return {Event::key, word};
        if (closed_) return {Event::closed, 0};

        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        // Waits without limit when nothing is pending, else only for the rest of a sequence.
        const int ready = poll(fds, 2, pending_.empty() ? -1 : kSequenceWaitMs);
        if (ready < 0) {
            if (errno == EINTR) return {Event::wake, 0};
            throw std::system_error(errno, std::generic_category(), "waiting for a key");
        }
        if (ready == 0) {
            // The time is up, so the bytes are decoded as final and a lone ESC becomes a key.
            if (take_key(true, &word)) return {Event::key, word};
            continue;
        }
        // Wake goes first; unread key bytes stay in the descriptor for the next call.
        if ((fds[1].revents & POLLIN) != 0) return {Event::wake, 0};
        // A hangup may come without POLLIN, so any event leads to the read, which finds the end.
        if (fds[0].revents == 0) continue;

        uint8_t buffer[256];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.insert(pending_.end(), buffer, buffer + n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            closed_ = true;  // what came before still counts
        }
    }
}

}  // namespace vv::term
