#pragma once
// Names of files that are made from holding data (fund pages "840400.DFK", rate files
// "USD.EUR"). Such a name reaches the shell through the download command file and the
// file system through the readers, so it may only be a plain name in this directory.
#include <string>
#include <string_view>

namespace mardun {

// True when name consists of A-Z a-z 0-9 . _ - only, is not empty and does not begin
// with "." or "-" (no hidden files, nothing a program could take for an option, no
// path separator).
bool IsSafeDataFileName(std::string_view name);

// The log line for a refused name: "operation: unzulässiger Dateiname »name«", with
// control characters of the name shown as "?" so that the log keeps one line per event.
void LogRefusedFileName(std::string_view operation, std::string_view name);

}  // namespace mardun
