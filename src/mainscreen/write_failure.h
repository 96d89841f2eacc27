#pragma once
// Files that cannot be written during a session: the depot saves ask whether to try
// again, everything else (an export, the command and link files) says so in a window.
// Nothing ends the program; what the user changed stays in memory.
#include <string>

namespace mardun {

// The retry window of a failed save: "[Fehler]", the file, the system's text and
// "[W]iederholen [A]bbrechen". True for W (try again), false for A or Esc.
bool AskRetryFailedSave(const std::string& file, int error_number);

// Installs AskRetryFailedSave as the depot store's failure handler for the session,
// and ShowWriteFailure for the command, URL and bookmark files.
void GuardSavesWithRetryWindow();

// The error window of a file that could not be written (any key closes it).
void ShowWriteFailure(const std::string& file, int error_number);

// Alt-X with changes the last save could not write: one more try, and if that fails
// too, "Ohne Speichern beenden? [J/N]". True when the program may end.
bool MayLeaveWithoutSave();

// "Nur lesen: <reason>": the program directory cannot be written, shown once at start.
void ShowReadOnlyNotice(const std::string& reason);

}  // namespace mardun
