/*
 * Keeps daily closing prices in one text file per key, a key standing for a security or a
 * currency. Parsed lists are ascending by day with one point a day, and both the merge and
 * CloseOnOrBefore depend on that. A single new day goes through AddHistoryDay, which looks only at
 * the end of the file and writes there; whatever does not fit at the end goes to MergeHistory,
 * which reads the whole file and rewrites it. An AppliedPriceDays object has to be constructed
 * before new prices reach Holdings, and its Record called afterwards, to add the prices that
 * changed.
 */
#include "core/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>

#include "core/depot_store.h"
#include "core/log.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun {
namespace {

using std::chrono::sys_days;

// The underscore is left out because EscapedKey starts an escape with it; letting it through would
// allow two different texts to give the same key.
bool IsKeyByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// Makes a text usable as a file name: other bytes become an underscore and two hex digits. "A/B"
// gives "A_2FB", so a slash cannot lead into another directory.
std::string EscapedKey(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A point or hyphen in first place is escaped as well, so no key starts like a hidden file
        // or a command option.
        if (IsKeyByte(c) && !(i == 0 && (c == '.' || c == '-'))) {
            key += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            key += '_';
            key += kHex[b >> 4];
            key += kHex[b & 15];
        }
    }
    return key;
}

bool Digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects checked digits; ParseLine passes at most four, so the int cannot overflow.
int DigitsValue(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// The day is counted in UTC. Time zones ahead of it may already have the next date, which the
// extra day still admits.
sys_days Tomorrow() {
    using namespace std::chrono;
    return floor<days>(system_clock::now()) + days{1};
}

// Accepts days from 1900-01-01 to tomorrow and finite closes above 0 and below 1e15. HistoryLine
// relies on the positive close when it takes the logarithm.
bool ValidPoint(const HistoryPoint& p, sys_days tomorrow) {
    using namespace std::chrono;
    static const sys_days kFirst = sys_days{year{1900} / January / 1};
    return std::isfinite(p.close) && p.close > 0 && p.close < 1e15L && p.day >= kFirst &&
           p.day <= tomorrow;
}

// "yyyy-mm-dd;close": exactly that, the close plain digits with at most one point. The
// clock is read once a file, not once a line.
std::optional<HistoryPoint> ParseLine(std::string_view line, sys_days tomorrow) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Ten characters of date, the semicolon and at least one digit make 12. The length is tested
    // first, since the fixed indexes would otherwise reach past a short line.
    if (line.size() < 12 || line[4] != '-' || line[7] != '-' || line[10] != ';')
        return std::nullopt;
    const std::string_view y = line.substr(0, 4), m = line.substr(5, 2), d = line.substr(8, 2);
    if (!Digits(y) || !Digits(m) || !Digits(d)) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{DigitsValue(y)},
                                          std::chrono::month{static_cast<unsigned>(DigitsValue(m))},
                                          std::chrono::day{static_cast<unsigned>(DigitsValue(d))}};
    // Digits alone do not make a date: 2023-02-30 gets this far and is refused here.
    if (!ymd.ok()) return std::nullopt;
    const std::string_view number = line.substr(11);
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    // from_chars by itself would also take a minus sign, "inf" or "nan". Asking for digits on both
    // sides of the point rules these out, and ".5" and "5." too.
    if (!Digits(whole)) return std::nullopt;
    if (point != std::string_view::npos && !Digits(number.substr(point + 1))) return std::nullopt;
    long double close = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), close,
                                           std::chars_format::fixed);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    HistoryPoint p{sys_days{ymd}, close};
    if (!ValidPoint(p, tomorrow)) return std::nullopt;
    return p;
}

// The points sorted by day, the last of each day kept.
PriceHistory Normalized(PriceHistory points) {
    // The sort must be stable: points of one day keep their input order, so the loop below lets
    // the later one win.
    std::stable_sort(points.begin(), points.end(),
                     [](const HistoryPoint& a, const HistoryPoint& b) { return a.day < b.day; });
    PriceHistory out;
    out.reserve(points.size());
    for (const HistoryPoint& p : points) {
        if (!out.empty() && out.back().day == p.day) {
            out.back() = p;
        } else {
            out.push_back(p);
        }
    }
    return out;
}

// mkdir makes one level at a time, so the parent comes first. The results are ignored because the
// directories normally exist already.
void MakeHistoryDir() {
    const std::string base = ProgramDir();
    ::mkdir((base + "Kurse").c_str(), 0755);
    ::mkdir((base + std::string(kHistoryDir)).c_str(), 0755);
}

// Turns a FatalError into a log entry and false, so a history that cannot be written does not end
// the caller's work.
bool WriteHistoryFile(std::string_view key, const PriceHistory& h) {
    MakeHistoryDir();
    try {
        AtomicFile file(HistoryPath(key), "WriteVerlauf");
        file.Write(HistoryText(h));
        file.Commit();
        return true;
    } catch (const FatalError& e) {
        WriteLog(std::string("WriteVerlauf: ") + e.what());
        return false;
    }
}

// The end of a regular history file: its size and its last whole line with the offset
// where that line starts. ok is false for a file that is missing, no regular file, too
// large, or does not end with a clean line.
struct FileTail {
    // Set once the file could be opened. Together with ok being false it sends LastHistoryDay to
    // the full read.
    bool exists = false;
    bool ok = false;
    off_t size = 0;
    off_t last_line_start = 0;
    std::optional<HistoryPoint> last;
};

// O_NONBLOCK keeps the open from hanging on a named pipe, and O_NOFOLLOW refuses a symbolic link.
// An empty file is ok but has no last point.
FileTail ReadTail(const std::string& path) {
    FileTail tail;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return tail;
    tail.exists = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kHistoryFileLimit) {
        ::close(fd);
        return tail;
    }
    tail.size = st.st_size;
    if (tail.size == 0) {
        ::close(fd);
        tail.ok = true;
        return tail;
    }
    // A line is some 25 bytes; 128 hold the last one and the line end before it.
    char buf[128];
    // A file of 1000 bytes is read from offset 872, one of 60 bytes from 0.
    const off_t from = std::max<off_t>(0, tail.size - static_cast<off_t>(sizeof buf));
    const ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(tail.size - from), from);
    ::close(fd);
    // Without a line end as the last byte, an appended line would run into the unfinished one.
    if (n != tail.size - from || buf[n - 1] != '\n') return tail;
    const std::string_view text(buf, static_cast<std::size_t>(n) - 1);
    const std::size_t nl = text.rfind('\n');
    // No line end in a window that begins inside the file means the start of the last line is
    // unknown.
    if (nl == std::string_view::npos && from != 0) return tail;
    const std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
    tail.last = ParseLine(text.substr(start), Tomorrow());
    if (!tail.last) return tail;
    // The position in the buffer becomes a file offset: 872 + 110 gives 982, where AddHistoryDay
    // cuts to replace the line.
    tail.last_line_start = from + static_cast<off_t>(start);
    tail.ok = true;
    return tail;
}

}  // namespace

std::string SymbolHistoryKey(std::string_view symbol) {
    return EscapedKey(UpperCp850(symbol));
}

// The symbol takes precedence; without one the key is WKN, point and Boerse, such as "123456.F".
// With neither symbol nor WKN it is empty, which Record skips. Upper case comes before escaping,
// so spellings that differ only in case share a file.
std::string HistoryKey(const TAktie& a) {
    if (!a.Symbol.empty()) return SymbolHistoryKey(a.Symbol);
    if (a.WKN.empty()) return {};
    std::string name = UpperCp850(a.WKN);
    if (!a.Boerse.empty()) name += "." + UpperCp850(a.Boerse);
    return EscapedKey(name);
}

std::string RateHistoryKey(std::string_view currency) {
    return EscapedKey(UpperCp850(currency));
}

// Nothing is inserted between the parts, so kHistoryDir has to end with a slash. The key must
// already be escaped.
std::string HistoryPath(std::string_view key) {
    return ProgramDir() + std::string(kHistoryDir) + std::string(key) + ".csv";
}

bool IsValidHistoryPoint(const HistoryPoint& p) {
    return ValidPoint(p, Tomorrow());
}

// Unreadable lines are skipped and counted, and empty ones are passed over silently. The label
// serves only the log entry.
PriceHistory ParseHistory(std::string_view bytes, std::string_view label) {
    PriceHistory points;
    std::size_t bad = 0;
    bool sorted = true;
    std::size_t pos = 0;
    const sys_days tomorrow = Tomorrow();
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line == "\r") continue;
        if (const std::optional<HistoryPoint> p = ParseLine(line, tomorrow)) {
            // An equal day also counts as unsorted, because only Normalized removes duplicates.
            if (!points.empty() && points.back().day >= p->day) sorted = false;
            points.push_back(*p);
        } else {
            ++bad;
        }
    }
    if (!sorted) {
        const std::size_t before = points.size();
        points = Normalized(std::move(points));
        // Points dropped as duplicates are reported along with the unreadable lines.
        bad += before - points.size();
    }
    if (bad > 0) {
        WriteLog("ReadVerlauf: " + std::string(label) + ": " + std::to_string(bad) +
                 Cp(" fehlerhafte Zeile(n) übergangen"));
    }
    return points;
}

// A missing file is the normal state of a new key and gives an empty list without a log entry.
PriceHistory ReadHistory(std::string_view key) {
    const std::string path = HistoryPath(key);
    std::string bytes;
    const int rc = ReadFileBytes(path, bytes, "ReadVerlauf", kHistoryFileLimit);
    if (rc == ENOENT) return {};
    if (rc != 0) {
        WriteLog(path + " " + ErrorLogText("ReadVerlauf", rc));
        return {};
    }
    return ParseHistory(bytes, path);
}

std::string IsoDayText(sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string HistoryLine(const HistoryPoint& p) {
    // Ten significant digits, as a plain decimal: a rate of a few millionths of a euro
    // keeps its figures, and no reader meets an exponent.
    int whole_digits = 1;
    for (long double v = p.close; v >= 10 && whole_digits < 16; v /= 10) ++whole_digits;
    // 123.45 has 3 whole digits and gets 7 decimals; the zeros are stripped below. 0.00000345 gets
    // 9 decimals plus 6 extra, as its first figure is in the sixth place, which leaves ten
    // significant digits.
    const int decimals = std::clamp(10 - whole_digits, 2, 12);
    const int extra =
        p.close < 1 ? std::clamp(static_cast<int>(-std::floor(std::log10(p.close))), 0, 6) : 0;
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, p.close, std::chars_format::fixed, decimals + extra);
    std::string number(buf, ec == std::errc() ? end : buf);
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    return IsoDayText(p.day) + ";" + number;
}

std::string HistoryText(const PriceHistory& h) {
    std::string text;
    text.reserve(h.size() * 24);
    for (const HistoryPoint& p : h) {
        text += HistoryLine(p);
        text += '\n';
    }
    return text;
}

// Needs an ascending list. It finds the first point after the day and steps back one: with points
// on the 1st and 5th, the 4th gives the close of the 1st, and a day before the 1st gives nothing.
std::optional<long double> CloseOnOrBefore(const PriceHistory& h, sys_days day) {
    const auto it = std::upper_bound(h.begin(), h.end(), day,
                                     [](sys_days d, const HistoryPoint& p) { return d < p.day; });
    if (it == h.begin()) return std::nullopt;
    return std::prev(it)->close;
}

// Invalid points are dropped first; if none remain, there is nothing to write and the result is
// true.
bool MergeHistory(std::string_view key, const PriceHistory& points) {
    PriceHistory fresh;
    for (const HistoryPoint& p : points) {
        if (IsValidHistoryPoint(p)) fresh.push_back(p);
    }
    if (fresh.empty()) return true;
    fresh = Normalized(std::move(fresh));
    const std::string path = HistoryPath(key);
    std::string bytes;
    const int rc = ReadFileBytes(path, bytes, "ReadVerlauf", kHistoryFileLimit);
    if (rc != 0 && rc != ENOENT) WriteLog(path + " " + ErrorLogText("ReadVerlauf", rc));
    const PriceHistory old = rc == 0 ? ParseHistory(bytes, path) : PriceHistory{};

    PriceHistory merged;
    merged.reserve(old.size() + fresh.size());
    auto o = old.begin();
    auto f = fresh.begin();
    // Both lists are ascending without duplicates, so one pass is enough. On a shared day the new
    // point replaces the old: days 1, 3, 5 and new days 3, 4 give 1, 3 (new), 4, 5.
    while (o != old.end() || f != fresh.end()) {
        if (f == fresh.end() || (o != old.end() && o->day < f->day)) {
            merged.push_back(*o++);
        } else {
            if (o != old.end() && o->day == f->day) ++o;
            merged.push_back(*f++);
        }
    }
    // Rewritten only when the text changes, so that a repeated download leaves the file
    // (and its time) alone; damaged lines count as a change.
    const std::string text = HistoryText(merged);
    if (rc == 0 && text == bytes) return true;
    return WriteHistoryFile(key, merged);
}

// A later day is appended and the last day's line is replaced in place. An invalid point is
// ignored and returns true, so false means that a write failed.
bool AddHistoryDay(std::string_view key, HistoryPoint point) {
    if (!IsValidHistoryPoint(point)) return true;
    const std::string path = HistoryPath(key);
    const FileTail tail = ReadTail(path);
    // A missing file, an unclean end or a day before the last one needs the full merge.
    if (!tail.ok || (tail.last && point.day < tail.last->day)) return MergeHistory(key, {point});
    const std::string line = HistoryLine(point) + "\n";
    off_t at = tail.size;
    if (tail.last && point.day == tail.last->day) {
        // The texts are compared, not the values, since the stored close was already rounded when
        // its line was written.
        if (HistoryLine(*tail.last) == HistoryLine(point)) return true;
        at = tail.last_line_start;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    int err = fd < 0 ? errno : 0;
    // Cuts off the old last line before writing, as a shorter new one would leave some of its
    // characters behind. For an append the size stays the same.
    if (err == 0 && ::ftruncate(fd, at) != 0) err = errno;
    if (err == 0) {
        const ssize_t n = ::pwrite(fd, line.data(), line.size(), at);
        if (n < 0)
            err = errno;
        else if (static_cast<std::size_t>(n) != line.size())
            err = EIO;
    }
    if (fd >= 0) ::close(fd);
    if (err != 0) {
        WriteLog(path + " " + ErrorLogText("WriteVerlauf", err));
        return false;
    }
    return true;
}

// Usually needs only the end of the file; the whole file is parsed when it could be opened but its
// end is not clean.
std::optional<sys_days> LastHistoryDay(std::string_view key) {
    const FileTail tail = ReadTail(HistoryPath(key));
    if (tail.last) return tail.last->day;
    if (tail.exists && !tail.ok) {
        const PriceHistory h = ReadHistory(key);
        if (!h.empty()) return h.back().day;
    }
    return std::nullopt;
}

// Remembers key, price date and price of every holding, sorted because Record searches with
// binary_search.
AppliedPriceDays::AppliedPriceDays() {
    for (const TAktie& a : Holdings) before_.push_back({HistoryKey(a), a.Kursdatum, a.Kurs});
    std::sort(before_.begin(), before_.end());
}

// A holding whose key, date and price were all there before is skipped. The comparison goes by
// content, so a changed order of the list does not matter.
void AppliedPriceDays::Record() const {
    std::vector<std::string> done;
    for (const TAktie& a : Holdings) {
        const Seen now{HistoryKey(a), a.Kursdatum, a.Kurs};
        if (now.key.empty() || now.kurs <= 0 ||
            std::binary_search(before_.begin(), before_.end(), now)) {
            continue;
        }
        // One price a security: holdings of one listing got the same one.
        if (std::find(done.begin(), done.end(), now.key) != done.end()) continue;
        done.push_back(now.key);
        // A price without a usable date has no day to be filed under and is left out.
        if (const std::optional<sys_days> day = PackedDay(now.kursdatum)) {
            AddHistoryDay(now.key, {*day, now.kurs});
        }
    }
}

std::string_view ChartRangeFor(std::string_view key) {
    using namespace std::chrono;
    const std::optional<sys_days> last = LastHistoryDay(key);
    // Five trading days reach back a week at most.
    const sys_days today = floor<days>(system_clock::now());
    // With today the 20th, a last day of the 14th still takes the short range and the 13th the
    // long one, as does a key without history.
    if (!last || *last < today - days{6}) return kLongChartRange;
    return kShortChartRange;
}

// "range=5d&x=1" with "1y" becomes "range=1y&x=1"; an address without "range=" comes back
// unchanged.
std::string WithChartRange(std::string url, std::string_view range) {
    const std::size_t at = url.find("range=");
    if (at == std::string::npos) return url;
    const std::size_t start = at + 6;
    // When the range is the last parameter, find returns npos and min turns that into the end of
    // the text.
    const std::size_t end = std::min(url.find('&', start), url.size());
    url.replace(start, end - start, range);
    return url;
}

// Zero stands for no date, and fields that form no calendar day give nothing either.
std::optional<sys_days> PackedDay(std::uint32_t packed) {
    if (packed == 0) return std::nullopt;
    const DateTimeParts p = UnpackDateTime(packed);
    const std::chrono::year_month_day ymd{std::chrono::year{p.year},
                                          std::chrono::month{static_cast<unsigned>(p.month)},
                                          std::chrono::day{static_cast<unsigned>(p.day)}};
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd};
}

}  // namespace mardun
