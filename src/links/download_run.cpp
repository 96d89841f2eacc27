/*
 * Runs a download script under /bin/sh in a process group of its own and brings what it fetched
 * into the program's directory. DownloadDir supplies a temporary directory that disappears with
 * the object. RunDownloadScript forks, learns through a pipe whether the exec worked, then polls
 * until the shell ends or a quit signal arrives; g_download_signal carries that signal from the
 * handler to the polling loop. DownloadStatuses reads the per-file codes from wget.status and
 * DownloadFailureWord turns a code into German text. PrepareAnswerDir has to succeed before
 * MoveIntoPlace, because a rename creates no directories.
 */
#include "links/download_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/log.h"
#include "core/program_dir.h"
#include "platform/console.h"
#include "platform/files.h"

namespace mardun {
namespace {

std::atomic<int> g_download_signal{0};

// While the downloader runs, a quit signal is noted here and ends the downloader's
// group; the program itself then ends through its usual road (the console's note of
// the signal, 128 + signal as exit code).
void NoteDownloadSignal(int sig) {
    int none = 0;
    // Only the first signal is kept: with SIGINT noted, a later SIGTERM finds a value other than 0
    // and changes nothing.
    g_download_signal.compare_exchange_strong(none, sig);
}

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the signal handlers for the length of one run: the constructor saves the previous actions,
// the destructor puts them back on every way out of RunDownloadScript. Copying is barred, since a
// second object would restore them twice.
class QuitSignalsNoted {
  public:
    QuitSignalsNoted() {
        // Cleared before the handlers go in, so a signal noted in an earlier run does not end this
        // one.
        g_download_signal = 0;
        struct sigaction sa {};
        sa.sa_handler = NoteDownloadSignal;
        sigemptyset(&sa.sa_mask);
        for (std::size_t k = 0; k < std::size(kQuitSignals); ++k) {
            ::sigaction(kQuitSignals[k], &sa, &old_[k]);
        }
        // Ctrl-\ on the plain terminal is meant for a download that hangs; it no
        // longer reaches the downloader's own group, and must not end the program.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGQUIT, &ignore, &old_quit_);
    }
    ~QuitSignalsNoted() {
        for (std::size_t k = 0; k < std::size(kQuitSignals); ++k) {
            ::sigaction(kQuitSignals[k], &old_[k], nullptr);
        }
        ::sigaction(SIGQUIT, &old_quit_, nullptr);
    }
    QuitSignalsNoted(const QuitSignalsNoted&) = delete;
    QuitSignalsNoted& operator=(const QuitSignalsNoted&) = delete;

  private:
    struct sigaction old_[std::size(kQuitSignals)]{};
    struct sigaction old_quit_ {};
};

// ms must stay below 1000, as nanosleep rejects a nanosecond part of a full second or more. A
// signal cuts the sleep short, which only makes the caller look again sooner.
void SleepMs(long ms) {
    timespec ts{0, ms * 1000000L};
    ::nanosleep(&ts, nullptr);
}

// Whether name is a real directory (lstat: a symlink to one is not).
bool IsRealDir(const std::string& path, bool& exists) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        exists = false;
        return false;
    }
    exists = true;
    return S_ISDIR(st.st_mode);
}

}  // namespace

DownloadDir::DownloadDir() {
    std::string pattern = ProgramDir() + ".Kursabruf-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = errno;
        WriteLog(ErrorLogText("Kursabruf mkdtemp", error_));
        return;
    }
    // Set only on success; an empty path_ tells the destructor that there is nothing to remove.
    path_ = pattern + "/";
}

DownloadDir::~DownloadDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // remove_all removes symlinks found inside, never what they point to.
    std::filesystem::remove_all(path_, ec);
}

ScriptRun RunDownloadScript(const std::string& script_path) {
    ScriptRun run;
    const QuitSignalsNoted noted;
    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return run;
    }
    if (pid == 0) {
        ::close(report[0]);
        ::setpgid(0, 0);
        // The shell and wget end by the usual signals, whatever this program does.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
        const char* argv[] = {"sh", script_path.c_str(), nullptr};
        ::execv("/bin/sh", const_cast<char* const*>(argv));
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: the parent may look before the child ran
    ::close(report[1]);
    int exec_error = 0;
    ssize_t got;
    // Blocks until the exec is decided: 0 bytes mean the pipe closed and the shell runs, more than
    // 0 mean the child sent its errno. A noted signal may interrupt the read, hence the repeat.
    do {
        got = ::read(report[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);

    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return run;
        int sig = g_download_signal.load();
        if (sig == 0) sig = PendingQuitSignal();
        if (sig != 0) {
            // The whole group: the shell and the wget it waits for.
            ::kill(-pid, SIGTERM);
            // Grace of about one second (50 times 20 ms) after SIGTERM; then SIGKILL takes
            // whatever is left of the group.
            for (int k = 0; k < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++k) SleepMs(20);
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.signal = sig;
            WriteLog("Kursabruf abgebrochen durch Signal " + std::to_string(sig));
            return run;
        }
        SleepMs(20);
    }
    // After a failed exec the child's 127 is not the script's own result, so run.status stays
    // untouched.
    if (got > 0) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::map<std::string, int> DownloadStatuses(const std::string& dir) {
    std::map<std::string, int> statuses;
    std::string text;
    if (ReadFileBytes(dir + "wget.status", text, "Kursabruf", std::size_t{16} << 20) != 0) {
        return statuses;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t blank = line.find(' ');
        // At most three characters before the blank, so code cannot overflow.
        if (blank == std::string::npos || blank == 0 || blank > 3) continue;
        int code = 0;
        bool digits = true;
        for (std::size_t k = 0; k < blank; ++k) {
            if (line[k] < '0' || line[k] > '9') digits = false;
            code = code * 10 + (line[k] - '0');
        }
        if (!digits) continue;
        const std::string file = line.substr(blank + 1);
        auto [it, fresh] = statuses.try_emplace(file, code);
        if (!fresh && code != 0) it->second = code;
    }
    return statuses;
}

std::string DownloadFailureWord(int wget_status, bool refused) {
    if (refused) return "abgewiesen";
    switch (wget_status) {
        case 4:
            return "keine Verbindung";
        case 5:
            return "Zertifikat abgelehnt";
        case 6:
            return "Anmeldung verlangt";
        case 7:
            return "Protokollfehler";
        case 8:
            return "nicht gefunden";
        case 3:
            return "Schreibfehler";
        default:
            return "wget-Fehler " + std::to_string(wget_status);
    }
}

// Creates the directories of relative one level at a time under ProgramDir: "a/b" checks or makes
// "a/", then "a/b/". A link or file in the way at any level stops it; levels already made remain.
bool PrepareAnswerDir(const std::string& relative) {
    std::string path = ProgramDir();
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        path += relative.substr(start, end - start) + "/";
        start = end + 1;
        bool exists = false;
        // Checked without the trailing slash, because with it lstat would follow a symlink and
        // report the directory behind it.
        if (IsRealDir(path.substr(0, path.size() - 1), exists)) continue;
        if (!exists && ::mkdir(path.c_str(), 0755) == 0) continue;
        if (!exists) {
            WriteLog(ErrorLogText("Kursabruf mkdir " + path, errno));
            return false;
        }
        WriteLog("Kursabruf: " + path.substr(0, path.size() - 1) +
                 " ist kein Verzeichnis (ein Link oder eine Datei); nichts geladen");
        return false;
    }
    return true;
}

bool MoveIntoPlace(const std::string& from, const std::string& relative) {
    const std::string to = ProgramDir() + relative;
    // Replaces an existing file in one step, so a reader sees the old or the new one, never a
    // half. Both paths must lie on the same file system.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        WriteLog(ErrorLogText("Kursabruf rename " + to, errno));
        return false;
    }
    return true;
}

}  // namespace mardun
