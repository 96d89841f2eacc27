// An LD_PRELOAD library for the save tests: it lets the N-th call of write, fsync or
// rename fail with an error of our choice, or kills the process right there, so a test
// can put a fault at every step of a file replacement without a full disk or a
// failing drive. Loaded into the program under test, it counts the calls that match
// and passes everything else through untouched.
//
// Environment:
//   MARDUN_FAULT_CALL   write | fsync | rename        (unset: count nothing, fail nothing)
//   MARDUN_FAULT_AT     N: the N-th matching call fails (1-based; unset or 0: none)
//   MARDUN_FAULT_ERROR  ENOSPC | EIO | EROFS | KILL   (KILL: SIGKILL at that call)
//   MARDUN_FAULT_PATH   only calls on a file whose path contains this text count
//                       (write/fsync: the file behind the descriptor; rename: either name)
//   MARDUN_FAULT_TRACE  a file that gets one line per matching call, "call n path",
//                       and "FAULT" behind the one that failed
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Call { kNone, kWrite, kFsync, kRename };

struct Settings {
    Call call = Call::kNone;
    long at = 0;
    int error = EIO;
    bool kill = false;
    std::string path;
    int trace_fd = -1;
};

Call CallOf(const char* name) {
    if (name == nullptr) return Call::kNone;
    if (std::strcmp(name, "write") == 0) return Call::kWrite;
    if (std::strcmp(name, "fsync") == 0) return Call::kFsync;
    if (std::strcmp(name, "rename") == 0) return Call::kRename;
    return Call::kNone;
}

const char* CallName(Call c) {
    switch (c) {
        case Call::kWrite:
            return "write";
        case Call::kFsync:
            return "fsync";
        case Call::kRename:
            return "rename";
        case Call::kNone:
            break;
    }
    return "none";
}

int ErrorOf(const char* name, bool& kill) {
    kill = false;
    if (name == nullptr) return EIO;
    if (std::strcmp(name, "ENOSPC") == 0) return ENOSPC;
    if (std::strcmp(name, "EROFS") == 0) return EROFS;
    if (std::strcmp(name, "KILL") == 0) kill = true;
    return EIO;
}

// Read once, on first use: the environment does not change under the program.
const Settings& GetSettings() {
    static const Settings settings = [] {
        Settings s;
        s.call = CallOf(std::getenv("MARDUN_FAULT_CALL"));
        if (const char* at = std::getenv("MARDUN_FAULT_AT")) s.at = std::strtol(at, nullptr, 10);
        s.error = ErrorOf(std::getenv("MARDUN_FAULT_ERROR"), s.kill);
        if (const char* p = std::getenv("MARDUN_FAULT_PATH")) s.path = p;
        if (const char* t = std::getenv("MARDUN_FAULT_TRACE")) {
            s.trace_fd = ::open(t, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
        return s;
    }();
    return settings;
}

std::atomic<long> g_count{0};

// The trace goes out by the raw system call, so that it is never counted itself.
void Trace(const std::string& line) {
    const int fd = GetSettings().trace_fd;
    if (fd < 0) return;
    [[maybe_unused]] const long n = ::syscall(SYS_write, fd, line.data(), line.size());
}

std::string PathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// True when this call is to fail (errno is then set); a KILL fault never returns.
bool Fault(Call call, const std::string& path, const std::string& other_path = {}) {
    const Settings& s = GetSettings();
    if (s.call != call) return false;
    if (!s.path.empty() && path.find(s.path) == std::string::npos &&
        other_path.find(s.path) == std::string::npos) {
        return false;
    }
    const long n = ++g_count;
    const bool fire = s.at > 0 && n == s.at;
    Trace(std::string(CallName(call)) + " " + std::to_string(n) + " " + path +
          (other_path.empty() ? "" : " -> " + other_path) + (fire ? " FAULT\n" : "\n"));
    if (!fire) return false;
    if (s.kill) ::kill(::getpid(), SIGKILL);
    errno = s.error;
    return true;
}

template <typename Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    using Fn = ssize_t (*)(int, const void*, size_t);
    static const Fn real = Next<Fn>("write");
    if (GetSettings().call == Call::kWrite && Fault(Call::kWrite, PathOfFd(fd))) return -1;
    return real(fd, buf, count);
}

int fsync(int fd) {
    using Fn = int (*)(int);
    static const Fn real = Next<Fn>("fsync");
    if (GetSettings().call == Call::kFsync && Fault(Call::kFsync, PathOfFd(fd))) return -1;
    return real(fd);
}

int rename(const char* from, const char* to) {
    using Fn = int (*)(const char*, const char*);
    static const Fn real = Next<Fn>("rename");
    if (GetSettings().call == Call::kRename && Fault(Call::kRename, from, to)) return -1;
    return real(from, to);
}

}  // extern "C"
