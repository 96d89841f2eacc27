#pragma once
// The small services many parts share: program directory, log file, system error
// texts, texts of packed date-times, typed-number conversion, erasing a file.
#include <cstdint>
#include <string>
#include <string_view>

namespace mardun {

// Directory of the running executable (from /proc/self/exe), ending with "/".
std::string ProgramDir();
// Tests run the program's file code in a temporary directory; an empty text returns
// to the executable's directory.
void SetProgramDirForTesting(const std::string& dir);

// Appends one line to "Mardun.Log": "Fr 19.01.2001 14:05 message" and CR LF. The file
// is opened and closed for each line so the log is complete at any moment.
void WriteLog(std::string_view message);

// The system's text for an error number, every run of CR, LF and blanks before
// another character folded to one blank, a trailing run dropped.
std::string SystemErrorText(int error_number);

// "operation rc:2 - No such file or directory": the form of every I/O log line.
std::string ErrorLogText(std::string_view operation, int error_number);

// "dd.mm.yyyy hh:mm" and "dd.mm.yyyy" of a packed date-time.
std::string FormatDateTimeText(std::uint32_t packed);
std::string FormatDateText(std::uint32_t packed);
// True when the packed date is today's date.
bool IsToday(std::uint32_t packed);

std::string IntText(std::int64_t n);
std::string ZeroPad(std::int64_t n, int width);

// Result of the last ValInt or ValReal: 0 when the whole text was a number, else the
// 1-based position (in the trimmed text) of the first character that is not.
extern std::int32_t ValError;
std::int32_t ValInt(std::string_view text);
// "," counts as decimal point; the result is rounded to 6-byte real precision.
long double ValReal(std::string_view text);

// Blanks and control characters removed at both ends.
std::string Trim(std::string_view text);

// While old occurs in text, its first occurrence is replaced by new_text.
void ReplaceAll(std::string& text, std::string_view old, std::string_view new_text);

// & < > " as HTML entities: record texts reach web pages and bookmark files as text,
// never as markup (names can come from downloaded pages and import files).
std::string HtmlEscape(std::string_view text);

// Erases the file; true when it existed and is gone.
bool EraseFile(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace mardun
