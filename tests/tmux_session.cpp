/*
 * Each operation on the terminal is a separate run of the tmux command, which RunCapture forks,
 * drains and reaps. The constructor starts a detached session on a private socket, and later calls
 * pass through Tmux, which names that socket again. Waiting is polling: WaitUntil repeats a
 * predicate that reads the pane or the status file until it holds or the time is up. Keys go
 * through Send, which uses escape_sent_ to hold back whatever follows an Escape.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace mardun::testing {
namespace {

// Runs a program with an argument vector (no shell) and returns its standard output.
std::string RunCapture(const std::vector<std::string>& argv, int* exit_code) {
    // Without a pipe nothing is started: the caller gets empty output and exit code -1.
    int pipefd[2];
    if (::pipe(pipefd) != 0) {
        if (exit_code) *exit_code = -1;
        return {};
    }
    const pid_t pid = ::fork();
    // Only the child enters this block, and it leaves by execvp or _exit, so it never returns into
    // the test code. A failed fork gives -1, skips the block, and ends below with empty output and
    // -1.
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        // Input and error output go to /dev/null, so the child cannot take the test's input and
        // its messages stay out of the captured text.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 2);
        }
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        // execvp wants a null-terminated array of pointers. These point into the strings of argv,
        // which outlive the call.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    // The parent has given up its own write end by now, otherwise read would never report the end
    // of the output. Reading comes before waitpid because a child blocked on a full pipe could not
    // exit.
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipefd[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    // A child ended by a signal, or one that never started, counts as -1. A program that could not
    // be executed shows as 127.
    if (exit_code) *exit_code = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The predicate is tested before the clock, so it runs at least once even with a timeout of 0. A
// slow predicate can overrun the limit, since the time is checked only between calls.
template <typename Pred>
bool WaitUntil(Pred pred, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        SleepMs(20);
    }
}

}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& argv, const TmuxOptions& options) {
    // The process id separates parallel test processes and the counter separates sessions within
    // one, so the socket and both files named after it are distinct.
    static std::atomic<int> counter{0};
    socket_ = "mardun-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // A configuration of our own, so that the user's plays no part.
    config_ = (std::filesystem::temp_directory_path() / (socket_ + ".conf")).string();
    {
        // The inner block closes the stream, so the settings are written out before tmux reads the
        // file.
        std::ofstream conf(config_);
        conf << "set -g remain-on-exit on\n"  // the screen stays readable after the end
             << "set -g default-terminal " << options.term << "\n"
             << "set -g status off\n"
             << "set -g history-limit 0\n";
    }
    std::vector<std::string> args = {"tmux",
                                     "-L",
                                     socket_,
                                     "-f",
                                     config_,
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "main",
                                     "-x",
                                     std::to_string(options.cols),
                                     "-y",
                                     std::to_string(options.rows)};
    if (!options.dir.empty()) {
        args.push_back("-c");
        args.push_back(options.dir);
    }
    for (const auto& [name, value] : options.env) {
        args.push_back("-e");
        args.push_back(name + "=" + value);
    }
    // The program runs under a small shell that writes its exit code into a file
    // when it ends (tmux itself does not always learn the exit status of a pane).
    // The program and its arguments reach it as "$0" "$@", never as shell text.
    status_ = (std::filesystem::temp_directory_path() / (socket_ + ".status")).string();
    // From here on the arguments are the command for the pane, so tmux's own options must all come
    // before. The first element of argv becomes $0 and the rest $@.
    args.push_back("/bin/sh");
    args.push_back("-c");
    args.push_back("\"$0\" \"$@\"; echo $? > '" + status_ + "'");
    for (const std::string& a : argv) args.push_back(a);
    int rc = -1;
    RunCapture(args, &rc);
    // This says only that tmux created the session. A program that cannot be found still gives
    // true here, and the shell's 127 arrives through WaitForExit.
    started_ = rc == 0;
}

TmuxSession::~TmuxSession() {
    int rc = 0;
    RunCapture({"tmux", "-L", socket_, "kill-server"}, &rc);
    // With an error code remove does not throw, which matters in a destructor; the status file is
    // absent if the program had not ended by itself.
    std::error_code ec;
    std::filesystem::remove(config_, ec);
    std::filesystem::remove(status_, ec);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args, int* exit_code) const {
    std::vector<std::string> full = {"tmux", "-L", socket_};
    full.insert(full.end(), args.begin(), args.end());
    return RunCapture(full, exit_code);
}

void TmuxSession::Send(std::vector<std::string> args) {
    // The wait runs from the moment stored after the Escape, so time already spent counts and a
    // late key goes at once. Clearing the mark lets only the first send after an Escape pay for
    // it.
    if (escape_sent_) {
        // Longer than the terminal console's Esc delay (100 ms), with room for a busy
        // machine.
        std::this_thread::sleep_until(*escape_sent_ + std::chrono::milliseconds(200));
        escape_sent_.reset();
    }
    args.insert(args.begin(), {"send-keys", "-t", "main"});
    Tmux(args);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> run;
    for (const std::string& k : keys) {
        run.push_back(k);
        // An Escape closes the current batch. For {"a", "Escape", "b"}, "a" and Escape go in one
        // call, and "b" follows in a second one at least 200 ms later. The time is taken after
        // Send returns, because Send clears the old mark and may itself have waited.
        if (k == "Escape") {
            Send(run);
            run.clear();
            escape_sent_ = std::chrono::steady_clock::now();
        }
    }
    if (!run.empty()) Send(run);
}

void TmuxSession::SendText(std::string_view text) {
    Send({"-l", std::string(text)});
}

bool TmuxSession::PressEach(const std::vector<std::string>& keys, int timeout_ms) {
    for (const std::string& k : keys) {
        // The picture is taken before the key is typed; taken afterwards, it could already hold
        // the change and the wait would time out.
        const std::string before = CaptureBelowTopLine();
        SendKeys({k});
        if (!WaitUntil([&] { return CaptureBelowTopLine() != before; }, timeout_ms)) return false;
    }
    return true;
}

void TmuxSession::AnswerWindow(const std::string& key) {
    SleepMs(200);
    SendKeys({key});
}

std::string TmuxSession::CaptureBelowTopLine() const {
    // Escape sequences are included so that a change of colour alone, such as a moved selection
    // bar, counts as a change.
    const std::string screen = CaptureWithEscapes();
    const std::size_t end_of_top = screen.find('\n');
    return end_of_top == std::string::npos ? std::string() : screen.substr(end_of_top + 1);
}

std::string TmuxSession::Capture() const {
    return Tmux({"capture-pane", "-p", "-t", "main"});
}

std::string TmuxSession::CaptureWithEscapes() const {
    return Tmux({"capture-pane", "-p", "-e", "-t", "main"});
}

std::string TmuxSession::Row(int row) const {
    std::istringstream in(Capture());
    std::string line;
    for (int r = 1; std::getline(in, line); ++r) {
        if (r == row) return line;
    }
    // A row below 1 or past the last line gives an empty string, just like a blank row.
    return {};
}

bool TmuxSession::WaitForText(std::string_view text, int timeout_ms) const {
    return WaitUntil([&] { return Capture().find(text) != std::string::npos; }, timeout_ms);
}

bool TmuxSession::WaitForTextGone(std::string_view text, int timeout_ms) const {
    return WaitUntil([&] { return Capture().find(text) == std::string::npos; }, timeout_ms);
}

std::string TmuxSession::Format(const std::string& format) const {
    // The line end that tmux prints is cut off, so the result can be compared directly with the
    // expected value.
    std::string out = Tmux({"display-message", "-p", "-t", "main", format});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

void TmuxSession::Resize(int cols, int rows) {
    Tmux({"resize-window", "-t", "main", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::optional<int> TmuxSession::WaitForExit(int timeout_ms) const {
    std::optional<int> code;
    WaitUntil(
        [&] {
            std::ifstream in(status_);
            int value = 0;
            // Extraction fails while the file is missing or still empty, and the next poll tries
            // again. On a timeout code stays empty, which is why the result of WaitUntil is not
            // needed.
            if (in >> value) code = value;
            return code.has_value();
        },
        timeout_ms);
    return code;
}

}  // namespace mardun::testing
