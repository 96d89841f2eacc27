#pragma once
// What the exports share: creating the target, the choice of holdings, line ends.
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace mardun {

// Creates the export file by the atomic road (an existing file, read-only or not, is
// replaced at Commit). Returns 0, or the system error when the file cannot be created:
// the exports go on without it rather than end the program.
int CreateExportFile(std::optional<AtomicFile>& file, const std::string& path,
                     std::string_view operation);

// Writes the content and puts the file in place. Returns 0, or the system error of the
// write, flush or rename that failed (a full disk, a directory of the target's name);
// the old target then stays as it was.
int FinishExportFile(AtomicFile& file, std::string_view content);

// The holdings an export writes: no watch-only lines, and of several holdings with the
// same symbol and currency only the first. Walk the positions 1..HoldingCount in order
// and clear the marks afterwards. A watch-only line is not part of the duplicate test,
// so watching a security does not hide the holding of it further down.
bool IsExportedHolding(int pos);

// A text line of the export files, control bytes shown as "?", ended with CR LF.
void AppendLine(std::string& out, std::string_view line);

}  // namespace mardun
