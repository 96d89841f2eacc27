/*
 * Gives the program its clock, paths, log and text conversions. WriteLog stamps a message with
 * NowParts and appends it to the log in ProgramDir, which an override set for tests can redirect.
 * ValInt and ValReal trim their text, check its form by hand and report through the shared
 * ValError, so the returned 0 alone does not tell an error from a real zero. File failures in
 * WriteLog are thrown as FatalError, while EraseFile and FileExists answer with false.
 */
#include "core/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/fatal_error.h"
#include "core/packed_time.h"
#include "core/real48.h"

namespace mardun {

// Both converters set it on every call, also to 0 on success, so read it before converting the
// next text.
std::int32_t ValError = 0;

namespace {

// A static inside a function is built on first use, so code running during static initialisation
// can already ask for the directory.
std::string& ProgramDirOverride() {
    static std::string dir;
    return dir;
}

// Takes an unsigned char because bytes from 0x80 up would be negative as a signed char and pass
// for control characters.
bool IsBlankOrControl(unsigned char c) {
    return c <= ' ' || c == 0x7F;
}

}  // namespace

DateTimeParts NowParts() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTimeParts p;
    // Local time; struct tm counts years from 1900 and months from 0, while weekday keeps its 0
    // for Sunday, the order of the names in WriteLog.
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = tm.tm_sec;
    p.weekday = tm.tm_wday;
    return p;
}

std::uint32_t NowPacked() {
    return PackDateTime(NowParts());
}

std::string ProgramDir() {
    // Asked on every call, ahead of the cached directory, so an override can be set or cleared at
    // any time.
    if (!ProgramDirOverride().empty()) return ProgramDirOverride();
    static const std::string dir = [] {
        std::array<char, 4096> buf{};
        // readlink writes no terminating zero; the length it returns bounds the path.
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0) return std::string("./");
        std::string path(buf.data(), static_cast<std::size_t>(n));
        // Keeps the slash: "/opt/app/prog" gives "/opt/app/".
        return path.substr(0, path.rfind('/') + 1);
    }();
    return dir;
}

void SetProgramDirForTesting(const std::string& dir) {
    std::string d = dir;
    // Callers append file names directly, hence the slash. An empty text must stay empty, as that
    // is what switches the override off.
    if (!d.empty() && d.back() != '/') d += '/';
    ProgramDirOverride() = d;
}

void WriteLog(std::string_view message) {
    static constexpr std::array<const char*, 7> kWeekdays = {"So", "Mo", "Di", "Mi",
                                                             "Do", "Fr", "Sa"};
    const DateTimeParts now = NowParts();
    std::string line = kWeekdays[static_cast<std::size_t>(now.weekday)];
    line += ' ';
    line += ZeroPad(now.day, 2) + "." + ZeroPad(now.month, 2) + "." + IntText(now.year) + " " +
            ZeroPad(now.hour, 2) + ":" + ZeroPad(now.minute, 2);
    line += ' ';
    line += message;
    line += "\r\n";

    const std::string path = ProgramDir() + "Mardun.Log";
    // With O_APPEND each write goes to the current end of the file, even when another process has
    // added lines since the open.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw FatalError("WriteLog", path, errno);
    std::size_t done = 0;
    // write may take only part of the line, so the rest follows from done; a call interrupted by a
    // signal is repeated.
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            int err = errno;
            ::close(fd);
            throw FatalError("WriteLog", path, err);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string SystemErrorText(int error_number) {
    std::array<char, 256> buf{};
    // GNU strerror_r returns the text, which may or may not be in buf.
    const char* raw = strerror_r(error_number, buf.data(), buf.size());
    std::string out;
    bool pending_blank = false;
    for (const char* p = raw; *p != '\0'; ++p) {
        char c = *p;
        if (c == ' ' || c == '\r' || c == '\n') {
            pending_blank = true;
            continue;
        }
        // A blank is written only when another character follows and something stands before it,
        // so runs at either end vanish: " a \r\n b " becomes "a b".
        if (pending_blank && !out.empty()) out += ' ';
        pending_blank = false;
        out += c;
    }
    return out;
}

std::string ErrorLogText(std::string_view operation, int error_number) {
    std::string s(operation);
    s += " rc:" + IntText(error_number) + " - " + SystemErrorText(error_number);
    return s;
}

std::string FormatDateText(std::uint32_t packed) {
    const DateTimeParts p = UnpackDateTime(packed);
    return ZeroPad(p.day, 2) + "." + ZeroPad(p.month, 2) + "." + IntText(p.year);
}

std::string FormatDateTimeText(std::uint32_t packed) {
    const DateTimeParts p = UnpackDateTime(packed);
    return FormatDateText(packed) + " " + ZeroPad(p.hour, 2) + ":" + ZeroPad(p.minute, 2);
}

bool IsToday(std::uint32_t packed) {
    const DateTimeParts p = UnpackDateTime(packed);
    const DateTimeParts now = NowParts();
    return p.year == now.year && p.month == now.month && p.day == now.day;
}

std::string IntText(std::int64_t n) {
    return std::to_string(n);
}

std::string ZeroPad(std::int64_t n, int width) {
    std::string s = std::to_string(n);
    // A longer number is never cut: 7 at width 2 gives "07", 2001 stays "2001".
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::string Trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlankOrControl(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && IsBlankOrControl(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Scans an optional sign and digits from s[i]; returns the position after them, or
// npos-like failure through ok.
std::size_t ScanDigits(const std::string& s, std::size_t i) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

}  // namespace

std::int32_t ValInt(std::string_view text) {
    const std::string s = Trim(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits_start = i;
    i = ScanDigits(s, i);
    // No digit after the optional sign: an empty text reports position 1, a lone "+" position 2.
    if (i == digits_start) {
        ValError = static_cast<std::int32_t>(i + 1);
        return 0;
    }
    if (i != s.size()) {
        ValError = static_cast<std::int32_t>(i + 1);
        return 0;
    }
    // Accumulate with a wide type; a number beyond int32 is not a whole number here.
    long long value = 0;
    for (std::size_t k = digits_start; k < i; ++k) {
        value = value * 10 + (s[k] - '0');
        // Lets 2147483648 through, since with a minus it is the smallest int32. Stopping here also
        // keeps value from overflowing on long digit strings.
        if (value > 2147483648LL) {
            ValError = static_cast<std::int32_t>(k + 1);
            return 0;
        }
    }
    if (s[0] == '-') value = -value;
    // Only 2147483648 without a minus gets this far; the position reported is that of its last
    // digit.
    if (value > 2147483647LL) {
        ValError = static_cast<std::int32_t>(i);
        return 0;
    }
    ValError = 0;
    return static_cast<std::int32_t>(value);
}

long double ValReal(std::string_view text) {
    std::string s = Trim(text);
    for (auto& c : s) {
        // One character for one, so the positions in ValError still fit the trimmed text.
        if (c == ',') c = '.';
    }
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t int_start = i;
    // The form is checked by hand because strtold would also take "inf", "nan" and hexadecimal,
    // and would stop quietly at trailing text. Digits are required before the point: "5," is
    // accepted, ",5" fails at 1, and "1.234,5" fails at 6, its second point.
    i = ScanDigits(s, i);
    if (i == int_start) {
        ValError = static_cast<std::int32_t>(i + 1);
        return 0;
    }
    if (i < s.size() && s[i] == '.') i = ScanDigits(s, i + 1);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp_start = j;
        j = ScanDigits(s, j);
        // An exponent needs digits: "1e" reports position 3.
        if (j == exp_start) {
            ValError = static_cast<std::int32_t>(j + 1);
            return 0;
        }
        i = j;
    }
    if (i != s.size()) {
        ValError = static_cast<std::int32_t>(i + 1);
        return 0;
    }
    long double value = std::strtold(s.c_str(), nullptr);
    // A well-formed number can still be too large, such as "1e9999"; it counts as an error at
    // position 1.
    if (!std::isfinite(value)) {
        ValError = 1;
        return 0;
    }
    ValError = 0;
    return RoundReal48(value);
}

void ReplaceAll(std::string& text, std::string_view old, std::string_view new_text) {
    // An empty old is found at every position, so the loop below would never end.
    if (old.empty()) return;
    if (new_text.find(old) != std::string_view::npos) {
        // Replacing from the start again would never end; one pass is the sane reading.
        std::size_t pos = text.find(old);
        while (pos != std::string::npos) {
            text.replace(pos, old.size(), new_text);
            pos = text.find(old, pos + new_text.size());
        }
        return;
    }
    // Searching from the start again also catches matches a replacement has just formed: with two
    // blanks replaced by one, a run of four shrinks to one.
    for (std::size_t pos = text.find(old); pos != std::string::npos; pos = text.find(old)) {
        text.replace(pos, old.size(), new_text);
    }
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the "&" of an inserted entity is not escaped again. Text that
    // is already escaped does change: "&lt;" becomes "&amp;lt;".
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts; a directory, or a path stat
    // cannot reach, does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EraseFile(const std::string& path) {
    // POSIX has no read-only attribute that blocks unlinking; the directory's rights decide.
    if (!FileExists(path)) return false;
    // unlink removes the name itself: for a symbolic link the link goes and its target stays.
    return ::unlink(path.c_str()) == 0;
}

}  // namespace mardun
