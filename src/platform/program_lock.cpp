#include "platform/program_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace mardun {
namespace {

int g_lock_fd = -1;

using Clock = std::chrono::steady_clock;

// flock on fd, tried again every 50 ms until the deadline: 0, or the error number
// (EWOULDBLOCK when another process kept it).
int LockBefore(int fd, Clock::time_point until) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        if (Clock::now() >= until) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool IsOddFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Puts a new empty regular file in place of the symlink, FIFO or socket at path; 0 or
// the error number. rename replaces the name itself and never follows a link. Two
// starts that both found the odd file must not each put their own file there (the
// first would then lock a file the second no longer sees), so the look and the
// replacement happen under a lock on the directory itself.
int ReplaceOddFile(const std::string& path, Clock::time_point until) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return errno;
    int err = LockBefore(dir_fd, until);
    if (err == 0 && IsOddFile(path)) {
        std::vector<char> temp(path.begin(), path.end());
        for (char c : std::string(".XXXXXX")) temp.push_back(c);
        temp.push_back('\0');
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            err = errno;
        } else {
            ::fchmod(fd, 0644);
            ::close(fd);
            if (::rename(temp.data(), path.c_str()) != 0) {
                err = errno;
                ::unlink(temp.data());
            }
        }
    }
    ::close(dir_fd);  // gives the directory lock up
    return err;
}

// Opens the lock file at path, creating it; -1 with errno set where it cannot be.
int OpenLockFile(const std::string& path) {
    // O_NOFOLLOW: a symlink is not followed (ELOOP). O_NONBLOCK: a FIFO put there
    // after the look does not stop the start. A lock file that exists in a directory
    // the user cannot write still locks when opened for reading.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        const int create_error = errno;
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
        // Nothing at the name, and none can be made: a directory that cannot be written.
        if (fd < 0 && errno == ENOENT) errno = create_error == EROFS ? EROFS : ENOENT;
    }
    return fd;
}

}  // namespace

LockResult TakeProgramLock(const std::string& path, int wait_ms, int* error_number) {
    ReleaseProgramLock();
    const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
    const auto unavailable = [error_number](int err) {
        if (error_number != nullptr) *error_number = err;
        return LockResult::kUnavailable;
    };
    // A few rounds: an odd file put back at the name between the replacement and the
    // open, or the lock file removed while this start waited, is met again.
    for (int round = 0; round < 3; ++round) {
        if (IsOddFile(path)) {
            if (const int err = ReplaceOddFile(path, until); err != 0) return unavailable(err);
        }
        const int fd = OpenLockFile(path);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT || err == EROFS) return LockResult::kReadOnly;
            if (err == ELOOP || err == ENXIO) continue;  // an odd file again
            return unavailable(err);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        if (const int err = LockBefore(fd, until); err != 0) {
            ::close(fd);
            if (err == EWOULDBLOCK) return LockResult::kHeld;
            return unavailable(err);
        }
        // The lock counts only on the file that bears the name now.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino) {
            g_lock_fd = fd;
            return LockResult::kTaken;
        }
        ::close(fd);
    }
    return unavailable(ELOOP);
}

void ReleaseProgramLock() {
    if (g_lock_fd >= 0) ::close(g_lock_fd);
    g_lock_fd = -1;
}

}  // namespace mardun
