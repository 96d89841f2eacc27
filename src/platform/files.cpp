#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>

#include "platform/fatal_error.h"

namespace mardun {
namespace {

std::function<void(std::string_view)>& StepHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

void Step(std::string_view name) {
    if (StepHook()) StepHook()(name);
}

// Creates a new file named prefix and six random letters (as mkstemp does, with the
// flags and mode given); the name goes to path. Returns the descriptor or -1 (errno).
int CreateFreshFile(const std::string& prefix, int flags, mode_t mode, std::string& path) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                               << 32};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix;
        for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(path.c_str(), flags, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EraseFile(const std::string& path) {
    // POSIX has no read-only attribute that blocks unlinking; the directory's rights decide.
    if (!FileExists(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

int WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::string ExecutablePath() {
    std::array<char, 4096> buf{};
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

void SetAtomicStepHookForTesting(std::function<void(std::string_view)> hook) {
    StepHook() = std::move(hook);
}

namespace {

// Opens path for reading when it is a regular file of at most limit bytes; the
// descriptor and the size go to fd and size. Returns 0 or the errno of the refusal.
int OpenRegularFile(const std::string& path, std::size_t limit, int& fd, std::size_t& size) {
    // Without O_NONBLOCK a FIFO put in place of a quote file would hang the open.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int refused = 0;
    if (::fstat(fd, &st) != 0) {
        refused = errno;
    } else if (S_ISDIR(st.st_mode)) {
        refused = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        refused = EINVAL;  // a FIFO, a device (/dev/zero never ends), a socket
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        refused = EFBIG;
    }
    if (refused != 0) {
        ::close(fd);
        fd = -1;
        return refused;
    }
    size = static_cast<std::size_t>(st.st_size);
    return 0;
}

// One read into buf; EINTR is tried again. A failure after a successful open is fatal.
std::size_t ReadSome(int fd, char* buf, std::size_t size, const std::string& path,
                     std::string_view operation) {
    for (;;) {
        const ssize_t n = ::read(fd, buf, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        throw FatalError(std::string(operation), path, err);
    }
}

}  // namespace

int ReadFileBytes(const std::string& path, std::string& out, std::string_view operation,
                  std::size_t limit) {
    out.clear();
    int fd = -1;
    std::size_t size = 0;
    if (const int refused = OpenRegularFile(path, limit, fd, size); refused != 0) return refused;
    if (size > 0) out.reserve(size);
    char buf[65536];
    for (;;) {
        const std::size_t n = ReadSome(fd, buf, sizeof buf, path, operation);
        if (n == 0) break;
        out.append(buf, n);
        // A file that grows while it is read stops at the limit as well.
        if (out.size() > limit) {
            ::close(fd);
            out.clear();
            return EFBIG;
        }
    }
    ::close(fd);
    return 0;
}

int ReadFileInBlocks(const std::string& path, std::size_t block,
                     const std::function<void(std::string_view)>& fn, std::string_view operation,
                     std::size_t limit) {
    int fd = -1;
    std::size_t size = 0;
    if (const int refused = OpenRegularFile(path, limit, fd, size); refused != 0) return refused;
    std::string buf(block, '\0');
    std::size_t total = 0;
    for (;;) {
        // Fill the block whole: a short read in between must not cut a record in two.
        std::size_t got = 0;
        while (got < block) {
            const std::size_t n = ReadSome(fd, buf.data() + got, block - got, path, operation);
            if (n == 0) break;
            got += n;
        }
        total += got;
        // A file that grows while it is read stops at the limit as well.
        if (total > limit) {
            ::close(fd);
            return EFBIG;
        }
        if (got > 0) {
            try {
                fn(std::string_view(buf.data(), got));
            } catch (...) {
                ::close(fd);
                throw;
            }
        }
        if (got < block) break;
    }
    ::close(fd);
    return 0;
}

AtomicFile::AtomicFile(std::string target, std::string operation, std::string temp_path,
                       Durability durability)
    : target_(std::move(target)), operation_(std::move(operation)), durability_(durability) {
    Step("create");
    // The new file gets the permission bits of the one it replaces: a depot file the
    // user made private stays private. A new target gets 0644 (less the umask).
    struct stat old {};
    const mode_t mode = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? static_cast<mode_t>(old.st_mode & 07777)
                            : static_cast<mode_t>(0644);
    // O_EXCL with O_NOFOLLOW: a symlink or a file planted at the temporary name is
    // never written through.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (!temp_path.empty()) {
        temp_ = std::move(temp_path);
        ::unlink(temp_.c_str());
        fd_ = ::open(temp_.c_str(), kFlags, mode);
    } else {
        fd_ = CreateFreshFile(target_ + ".tmp", kFlags, mode, temp_);
    }
    if (fd_ < 0) {
        const int err = errno;
        throw FatalError(operation_, target_, err);
    }
    // The mode given to open is cut by the umask; the replaced file's bits are wanted.
    if (old.st_mode != 0) ::fchmod(fd_, mode);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void AtomicFile::Write(std::string_view data) {
    // A large piece goes out as it is: copying a whole file image into the buffer
    // first would hold it twice.
    if (buffer_.size() + data.size() >= kFlushSize) {
        if (!buffer_.empty()) Flush();
        if (data.size() >= kFlushSize) {
            Step("write");
            if (const int err = WriteAll(fd_, data); err != 0) Fail(err);
            return;
        }
    }
    buffer_.append(data);
}

void AtomicFile::Flush() {
    Step("write");
    if (const int err = WriteAll(fd_, buffer_); err != 0) Fail(err);
    buffer_.clear();
}

void AtomicFile::Fail(int error_number) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    committed_ = true;  // nothing left to clean up
    throw FatalError(operation_, target_, error_number);
}

void AtomicFile::Commit() {
    Flush();
    const bool synced = durability_ == Durability::kSynced;
    if (synced) {
        Step("fsync");
        if (::fsync(fd_) != 0) Fail(errno);
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        Fail(errno);
    }
    fd_ = -1;
    Step("rename");
    // rename replaces the target even when the user made it read-only: POSIX asks
    // only for write access to the directory.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        committed_ = true;
        throw FatalError(operation_, target_, err);
    }
    committed_ = true;
    if (!synced) return;
    Step("dirsync");
    int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // best effort: some file systems refuse fsync on directories
        ::close(dir);
    }
}

}  // namespace mardun
