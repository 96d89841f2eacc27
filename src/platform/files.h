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

// Whether a replaced file must reach the disk before the replacement counts as done.
// Only what holds the user's own data is worth the wait: a file the program can make
// again from it (an export, the command file) is still replaced whole by a rename, so
// it is never seen half written, but a crash may leave the old one behind.
enum class Durability { kReplaceOnly, kSynced };

// ReadFileBytes for a file too large to hold twice: fn gets the file in pieces of block
// bytes (the last one shorter; none for an empty file), so a reader of fixed-size
// records never sees one cut in two. The same refusals and limit as ReadFileBytes.
int ReadFileInBlocks(const std::string& path, std::size_t block,
                     const std::function<void(std::string_view)>& fn, std::string_view operation,
                     std::size_t limit = kOutsideFileLimit);

// Writes a file by the safe road: a temporary file beside it, written, flushed to disk
// (kSynced), renamed over the target, the directory flushed (kSynced). Until Commit the
// target is untouched;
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
    AtomicFile(std::string target, std::string operation, std::string temp_path = {},
               Durability durability = Durability::kReplaceOnly);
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
    static constexpr std::size_t kFlushSize = 65536;

    std::string buffer_;
    Durability durability_;
    int fd_ = -1;
    bool committed_ = false;
};

// Test hook: called with the name of each step of an atomic write ("create", "write",
// "fsync", "rename", "dirsync"; the two syncs only for a kSynced file) before it runs. A crash test
// kills the process there.
void SetAtomicStepHookForTesting(std::function<void(std::string_view step)> hook);

}  // namespace mardun
