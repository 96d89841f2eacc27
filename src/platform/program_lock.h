#pragma once
// One session per program directory: an exclusive flock on a lock file there, held
// for the whole run and given up by the system when the process ends, however it ends.
#include <string>

namespace mardun {

enum class LockResult {
    kTaken,        // this process holds the lock now
    kHeld,         // another process holds it (a running session or export)
    kReadOnly,     // the directory cannot be written and has no lock file: no process
                   // can write there, so none needs the lock
    kUnavailable,  // something is at the lock name that cannot be opened or locked (a
                   // directory, a file the user may not read): the start must end
};

// Takes the lock on path (created if missing, never deleted). A symlink, FIFO or socket
// at the name is replaced by a regular file first: a link is never followed, and
// a lock taken through anything but the one regular file would lock nothing. While
// another process holds the lock, tries again for up to wait_ms milliseconds: a
// command-line export holds it only for a moment. error_number, where given, gets the
// reason of kUnavailable.
LockResult TakeProgramLock(const std::string& path, int wait_ms, int* error_number = nullptr);

// Gives the lock up (tests; the program keeps it to its end).
void ReleaseProgramLock();

}  // namespace mardun
