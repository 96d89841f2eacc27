/*
 * Runs a helper program with pipes on its standard input and, if wanted, its output, feeds it the
 * input, collects what it prints and waits for its end. FindProgram turns the bare name into a
 * path first; ProgramOnPath asks the same search for a yes or no. The result keeps ran false until
 * the child has ended normally or has filled the output limit.
 */
#include "platform/clipboard_tools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/files.h"

namespace mardun {
namespace {

// The -1 makes a second call do nothing; by then the system may have given the old number to
// another file.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, std::string_view input, bool want_output,
                   std::size_t max_output, int timeout_ms) {
    ToolResult result;
    if (argv.empty()) return result;
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    // O_CLOEXEC closes these ends at exec, while the copies dup2 makes on 0, 1 and 2 stay open. A
    // child that kept its own copy of in_pipe[1] would never see the end of its input.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return result;
    if (want_output && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
        CloseFd(in_pipe[0]);
        CloseFd(in_pipe[1]);
        return result;
    }
    // Everything the child needs is made before the fork: between fork and exec a
    // process with threads may only make the simplest system calls.
    const std::string program = FindProgram(argv[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    // A missing program or /dev/null takes the same way out as a failed fork.
    const pid_t pid = program.empty() || null < 0 ? -1 : ::fork();
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(want_output ? out_pipe[1] : null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    CloseFd(null);
    CloseFd(in_pipe[0]);
    // While this process holds a write end itself, read would never report the end of the output.
    CloseFd(out_pipe[1]);
    if (pid < 0) {
        CloseFd(in_pipe[1]);
        CloseFd(out_pipe[0]);
        return result;
    }
    // The input is small (a field's text); a helper that does not read it gets a
    // broken pipe, which must not end this program.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    WriteAll(in_pipe[1], input);
    ::sigaction(SIGPIPE, &old, nullptr);
    CloseFd(in_pipe[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto left_ms = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // To poll a negative timeout means no limit, so a passed deadline must give 0.
        return static_cast<int>(std::max<long long>(left.count(), 0));
    };
    bool timed_out = false;
    while (out_pipe[0] >= 0) {
        pollfd p{out_pipe[0], POLLIN, 0};
        const int rc = ::poll(&p, 1, left_ms());
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) {
            timed_out = true;
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // With a limit of 5000, a first read of 4096 leaves room for 904. Output of exactly the
        // limit counts as truncated too.
        const std::size_t room = max_output - result.output.size();
        result.output.append(buf, std::min(room, static_cast<std::size_t>(n)));
        if (result.output.size() >= max_output) {
            result.truncated = true;  // enough: the rest is not wanted
            break;
        }
    }
    CloseFd(out_pipe[0]);
    if (result.truncated) {
        // A helper with more to say than anyone reads would wait for us forever.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        result.ran = true;
        result.exit_code = 0;
        return result;
    }

    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) return result;
        // Checked after waitpid, so a child that has already ended still counts when the time is
        // up.
        if (timed_out || left_ms() == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return result;
        }
        ::usleep(5000);
    }
    // A failed execv arrives here as ran with exit code 127; death by a signal gives false and -1.
    result.ran = WIFEXITED(status);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool ProgramOnPath(const std::string& name) {
    return !FindProgram(name).empty();
}

std::string FindProgram(const std::string& name) {
    // A name with a slash is refused, so the search goes through the listed directories alone.
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty()) continue;  // an empty entry would mean the current directory
        const std::string file = dir + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return file;
    }
    return {};
}

}  // namespace mardun
