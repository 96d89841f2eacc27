#pragma once
// "Mardun.Log", the program's log file in the program directory.
#include <string>
#include <string_view>

namespace mardun {

// Appends one line to "Mardun.Log": "Fr 19.01.2001 14:05 message" and CR LF. The file
// is opened and closed for each line so the log is complete at any moment. Control
// bytes in the message become "?". A log that cannot be written is reported once on
// standard error, and the run goes on without it.
void WriteLog(std::string_view message);
// Lets the next WriteLog try the file again after a failure (tests).
void ResetLogForTesting();

// "operation rc:2 - No such file or directory": the form of every I/O log line.
std::string ErrorLogText(std::string_view operation, int error_number);

}  // namespace mardun
