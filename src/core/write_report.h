#pragma once
// Files that cannot be written and whose failure the user must hear about, but that
// are no reason to stop: the command file, the URL file, the bookmark file and its
// backup. Before and after the full screen the report is a line on standard error;
// the screen puts its message window in place for its run.
#include <string>

namespace mardun {

// Shows that file could not be written, with the system's text for error_number.
using WriteFailureReporter = void (*)(const std::string& file, int error_number);

// nullptr brings back the line on standard error.
void SetWriteFailureReporter(WriteFailureReporter reporter);

// Hands the failure to the reporter in place. The caller logs it.
void ReportWriteFailure(const std::string& file, int error_number);

}  // namespace mardun
