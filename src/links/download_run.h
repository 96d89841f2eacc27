#pragma once
// How an online run downloads: into a directory of its own inside the program
// directory, by a shell script that runs in a process group of its own, with each good
// answer moved into place by rename afterwards. A symlink planted where an answer
// belongs is then replaced, never followed, and nothing is written outside the
// program directory.
#include <map>
#include <string>

namespace mardun {

// A fresh directory for one run's downloads (mkdtemp in the program directory),
// removed with everything in it when the object ends.
class DownloadDir {
  public:
    DownloadDir();
    ~DownloadDir();
    DownloadDir(const DownloadDir&) = delete;
    DownloadDir& operator=(const DownloadDir&) = delete;

    // False when the directory could not be made (logged; errno in Error()).
    bool Ok() const { return !path_.empty(); }
    int Error() const { return error_; }
    // Ends with "/".
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int error_ = 0;
};

// How a script ended.
struct ScriptRun {
    int status = -1;  // the shell's exit status; -1: no shell, or ended by a signal
    int signal = 0;   // SIGINT, SIGTERM or SIGHUP that reached the program meanwhile
};

// Runs script_path with /bin/sh as the leader of a new process group and waits for
// its end. A hang-up, termination or interrupt that reaches the program meanwhile
// ends the whole group at once (the downloads that were complete stay in their
// files) and is reported in signal; the caller ends the program with it.
ScriptRun RunDownloadScript(const std::string& script_path);

// The "<status> <file>" lines a stage noted in dir + "wget.status": for each file its
// worst wget exit status (0 for a good download). A file missing here was not asked.
std::map<std::string, int> DownloadStatuses(const std::string& dir);

// One word for a failed download by wget's exit status (4 network failure, 5 TLS,
// 8 an error answer of the server, ...); refused: the body was the service's
// refusal.
std::string DownloadFailureWord(int wget_status, bool refused);

// Makes the directory relative (inside the program directory, ending with "/") and
// its parents when missing. False (logged) when one of them exists as anything but a
// real directory: a symlink there could lead the answers anywhere.
bool PrepareAnswerDir(const std::string& relative);

// Moves from (a file of the download directory) to the program directory's file
// relative by rename, which replaces whatever is there (a symlink included) instead of
// writing through it. False, logged, when the rename fails.
bool MoveIntoPlace(const std::string& from, const std::string& relative);

}  // namespace mardun
