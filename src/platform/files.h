#pragma once
// File services on POSIX: whole-file reads, writing everything, the atomic replacement
// that every file the program writes goes through, and the running program's own path.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mardun {

// Erases the file; true when it existed and is gone.
bool EraseFile(const std::string& path);

// True when path names a regular file.
bool FileExists(const std::string& path);

// Writes all of data to fd, again after EINTR and short writes. Returns 0, or the errno
// of the write that failed. Safe in a signal handler: it only calls write.
int WriteAll(int fd, const char* data, std::size_t size);
inline int WriteAll(int fd, std::string_view data) {
    return WriteAll(fd, data.data(), data.size());
}

// Absolute path of the running executable (from /proc/self/exe); empty when the system
// does not tell.
std::string ExecutablePath();

// The most a reader takes of an outside file (a quote file, a fund page, a bookmark or
// configuration file): far more than any real one, little enough to stay in memory.
inline constexpr std::size_t kOutsideFileLimit = std::size_t{64} << 20;

// Reads the whole file into out. Returns 0, or the errno of the failed open. The file
// is opened without blocking and read only when it is a regular file (EINVAL for a
// FIFO, a device or a socket; EISDIR for a directory) of at most limit bytes (EFBIG).
// A read failure after a successful open is fatal (FatalError with the operation).
int ReadFileBytes(const std::string& path, std::string& out, std::string_view operation,
                  std::size_t limit = kOutsideFileLimit);

// Writes a file by the safe road: a temporary file beside it, written, flushed to disk,
// renamed over the target, the directory flushed. Until Commit the target is untouched;
// a failure removes the temporary file and throws FatalError, so the target is always
// either the old or the new file. The temporary file is always a new file of its own
// (never followed through a symlink, never shared with a second writer), and the
// replaced file's permission bits carry over to the new one.
class AtomicFile {
  public:
    // temp_path may be given where the temporary name is part of the file format
    // ("Depot.$$$"): a file of that name left by an older save is removed first, so
    // only one writer at a time may use it (the program lock sees to that). Otherwise
    // a fresh name beside the target is made up: "<target>.tmp" and six letters.
    AtomicFile(std::string target, std::string operation, std::string temp_path = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view data);
    void Commit();

    const std::string& Target() const { return target_; }

  private:
    [[noreturn]] void Fail(int error_number);
    void Flush();

    std::string target_;
    std::string temp_;
    std::string operation_;
    std::string buffer_;
    int fd_ = -1;
    bool committed_ = false;
};

// Test hook: called with the name of each step of an atomic write ("create", "write",
// "fsync", "rename", "dirsync") before it runs. A crash test kills the process there.
void SetAtomicStepHookForTesting(std::function<void(std::string_view step)> hook);

}  // namespace mardun
