// One run per card: an advisory lock (flock) on a file named by the card's
// PCI address in the system's lock folder, held until the process ends, so
// that a run that crashed leaves no stale lock. The folder is writable by
// every user: the file is opened without following a link, never written
// or truncated, and used only when it is root's own regular file, so that
// no one can make root create or touch another file through it.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace vv::lnx {

class CardLocks {
public:
    explicit CardLocks(std::string folder) : folder_(std::move(folder)) {}
    CardLocks(const CardLocks&) = delete;
    CardLocks& operator=(const CardLocks&) = delete;
    ~CardLocks();

    // Locks the card named `card` ("DDDD:BB:DD.F") for the rest of the run;
    // true at once when this run holds it already. False when another
    // process holds it, with that process in *holder (0: not known).
    // Throws PlatformError for a lock file that cannot be used.
    bool take(const std::string& card, uint32_t* holder);

    std::string path_of(const std::string& card) const;

private:
    std::string folder_;
    std::map<std::string, int> held_;  // card -> the locked descriptor
};

}  // namespace vv::lnx
