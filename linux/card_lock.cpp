/*
 * Keeps a card to one run at a time through an exclusive flock on a file named after the card. The
 * order in take is open, examine, lock; the descriptor then stays open in held_, since the lock
 * lasts only as long as it does. A card locked elsewhere is a plain false, while other failures
 * throw through refuse.
 */
#include "linux/card_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/lock_holder.h"
#include "linux/error.h"

namespace vv::lnx {
namespace {

// What is wrong with the lock file at `path` (open or not), or "" if
// nothing is.
std::string fault_of(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "is a symbolic link";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if (st.st_uid != 0) return "belongs to user " + std::to_string(st.st_uid) + ", not to root";
    if (st.st_nlink != 1) return "has other names (hard links)";
    return "";
}

[[noreturn]] void refuse(const std::string& card, const std::string& path, const std::string& fault,
                         bool removable) {
    std::string line = "cannot lock the card at " + card + " for this run: " + path + " " + fault;
    if (removable) line += "; remove it and run verovave again";
    throw PlatformError(line);
}

}  // namespace

CardLocks::~CardLocks() {
    // Closing drops the locks; the files stay on disk for the next run.
    for (const auto& [card, fd] : held_) ::close(fd);
}

std::string CardLocks::path_of(const std::string& card) const {
    return folder_ + "/verovave-" + card + ".lock";
}

bool CardLocks::take(const std::string& card, uint32_t* holder) {
    *holder = 0;
    // A second open of the same file would conflict with this object's own flock.
    if (held_.count(card) != 0) return true;
    const std::string path = path_of(card);
    // O_NONBLOCK: a FIFO planted there must not hang the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          0600);
    if (fd < 0) {
        // Saved before lstat can overwrite it.
        const int err = errno;
        struct stat st {};
        // O_NOFOLLOW makes open fail on a symbolic link; lstat looks at the link itself, so the
        // message can name it.
        if (::lstat(path.c_str(), &st) == 0 && !fault_of(st).empty())
            refuse(card, path, fault_of(st), true);
        refuse(card, path, std::string("cannot be opened (") + std::strerror(err) + ")", false);
    }
    // Examines the opened descriptor, not the path, which could name another file by now.
    struct stat st {};
    const std::string fault = ::fstat(fd, &st) != 0 ? "cannot be examined" : fault_of(st);
    if (!fault.empty()) {
        ::close(fd);
        refuse(card, path, fault, true);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        // Asked while fd is still open; on other errors the holder stays 0.
        if (err == EWOULDBLOCK) *holder = host::flock_holder(fd);
        ::close(fd);
        if (err == EWOULDBLOCK) return false;
        refuse(card, path, std::string("cannot be locked (") + std::strerror(err) + ")", false);
    }
    held_[card] = fd;
    return true;
}

}  // namespace vv::lnx
