#pragma once
// One session per program directory: an exclusive flock on a lock file there, held
// for the whole run and given up by the system when the process ends, however it ends.
#include <string>

namespace mardun {

enum class LockResult {
    kTaken,       // this process holds the lock now
    kHeld,        // another process holds it (a running session or export)
    kUnavailable  // no lock file can be opened (a directory that cannot be written)
};

// Takes the lock on path (created if missing, never deleted). While another process
// holds it, tries again for up to wait_ms milliseconds: a command-line export holds
// it only for a moment.
LockResult TakeProgramLock(const std::string& path, int wait_ms);

// Gives the lock up (tests; the program keeps it to its end).
void ReleaseProgramLock();

}  // namespace mardun
