#include "platform/program_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace mardun {
namespace {

int g_lock_fd = -1;

}  // namespace

LockResult TakeProgramLock(const std::string& path, int wait_ms) {
    ReleaseProgramLock();
    // O_NOFOLLOW: a symlink planted as the lock file is not followed. A lock file that
    // exists in a directory the user cannot write still locks when opened for reading.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return LockResult::kUnavailable;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            g_lock_fd = fd;
            return LockResult::kTaken;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return LockResult::kUnavailable;
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            return LockResult::kHeld;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void ReleaseProgramLock() {
    if (g_lock_fd >= 0) ::close(g_lock_fd);
    g_lock_fd = -1;
}

}  // namespace mardun
