#include "core/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/log.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/safe_text.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun {
namespace {

// The cells every booking line has; lines of this version have two more (the booking
// number and the units left), and later versions may add further cells behind them.
constexpr std::size_t kCellCount = 14;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How much of the journal's end InspectJournal reads for the last booking number: far
// more than one line, so a few lines that are no booking do not hide it.
constexpr std::int64_t kTailBytes = 64 * 1024;

// Numbers with the decimal comma a German spreadsheet reads.
std::string CommaNumber(long double value, int decimals) {
    std::string text = RealText(value, 0, decimals);
    for (char& c : text) {
        if (c == '.') c = ',';
    }
    return text;
}

std::string DateText(const BookingDate& d) {
    return ZeroPad(d.day, 2) + "." + ZeroPad(d.month, 2) + "." + ZeroPad(d.year, 4);
}

bool LeapYear(std::int32_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::int32_t DaysInMonth(std::int32_t month, std::int32_t year) {
    static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<BookingDate> ParseDate(std::string_view text) {
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
    const auto day = ValInt(text.substr(0, 2));
    const auto month = ValInt(text.substr(3, 2));
    const auto year = ValInt(text.substr(6, 4));
    if (!day || !month || !year || *month < 1 || *month > 12 || *year < 1) return std::nullopt;
    // A day the month does not have (31.02.) would put the booking in a year or a
    // month where it never was.
    if (*day < 1 || *day > DaysInMonth(*month, *year)) return std::nullopt;
    return BookingDate{*day, *month, *year};
}

// The cells of one line; a cell in double quotes may hold ";" and doubled quotes.
std::vector<std::string> SplitCells(std::string_view line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// A text cell back into code page 850, without the formula guard the writer added.
std::string TextOfCell(const std::string& cell) {
    std::string text = FromUtf8(cell);
    if (text.size() >= 2 && text[0] == '\'' &&
        std::string_view("=+-@").find(text[1]) != std::string_view::npos) {
        text.erase(0, 1);
    }
    return text;
}

// A whole-number cell that may be empty (lines of older versions, a dividend's Kurs).
bool OptionalInt(const std::vector<std::string>& c, std::size_t i, std::int32_t& out) {
    if (i >= c.size() || c[i].empty()) return true;
    const auto value = ValInt(c[i]);
    if (!value) return false;
    out = *value;
    return true;
}

bool ParseCells(std::string_view line, Booking& b, std::string& why) {
    const std::vector<std::string> c = SplitCells(line);
    if (c.size() < kCellCount) {
        why = IntText(static_cast<std::int32_t>(c.size())) + " statt " +
              IntText(static_cast<std::int32_t>(kCellCount)) + " Spalten";
        return false;
    }
    const auto date = ParseDate(c[0]);
    if (!date) {
        why = "kein Datum: " + FromUtf8(c[0]);
        return false;
    }
    b.date = *date;
    if (c[1] == "Verkauf") {
        b.kind = BookingKind::kSale;
    } else if (c[1] == "Dividende") {
        b.kind = BookingKind::kDividend;
    } else {
        why = "keine Buchungsart: " + FromUtf8(c[1]);
        return false;
    }
    why = "keine Zahl in einer Zahlenspalte";
    b.depot = TextOfCell(c[2]);
    b.wkn = TextOfCell(c[3]);
    b.symbol = TextOfCell(c[4]);
    b.name = TextOfCell(c[5]);
    b.waehrung = TextOfCell(c[8]);
    const auto units = ValInt(c[6]);
    const auto erloes = ValReal(c[10]);
    const auto einstand = ValReal(c[11]);
    const auto gewinn = ValReal(c[12]);
    const auto tage = ValInt(c[13]);
    if (!units || !erloes || !einstand || !gewinn || !tage) return false;
    b.units = *units;
    b.erloes = *erloes;
    b.einstand = *einstand;
    b.gewinn = *gewinn;
    b.tage = *tage;
    if (b.kind == BookingKind::kSale) {
        const auto kurs = ValReal(c[7]);
        const auto faktor = ValReal(c[9]);
        if (!kurs || !faktor) return false;
        b.kurs = *kurs;
        b.faktor = *faktor;
    }
    if (!OptionalInt(c, 14, b.number) || !OptionalInt(c, 15, b.units_after)) return false;
    why.clear();
    return true;
}

std::string JournalPath() {
    return ProgramDir() + kJournalFile;
}

// Calls fn(line) for every line of bytes; CR, LF and CR LF end a line, and so does the
// end of the bytes. A byte-order mark at the very start is no part of the first line.
template <typename Fn>
void ForEachLine(std::string_view bytes, Fn fn) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        fn(bytes.substr(start, end - start));
        start = end;
        if (start < bytes.size() && bytes[start] == '\r') ++start;
        if (start < bytes.size() && bytes[start] == '\n') ++start;
    }
}

int FsyncDirectory() {
    const int dir = ::open(ProgramDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    const int err = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return err;
}

int PreadAll(int fd, std::string& out, std::int64_t offset) {
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + got, out.size() - got,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return 0;
}

// Opens the journal for reading as every reader of a file the user may replace does:
// no FIFO hangs the open, and only a regular file is read.
int OpenJournalForReading(int& fd, std::int64_t& size) {
    fd = ::open(JournalPath().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    }
    if (err != 0) {
        ::close(fd);
        fd = -1;
        return err;
    }
    size = st.st_size;
    return 0;
}

}  // namespace

std::string BookingKindText(BookingKind kind) {
    return kind == BookingKind::kSale ? "Verkauf" : "Dividende";
}

// The CSV safety of the exports (control bytes, formula guard), then UTF-8, and quotes
// around a cell that holds the separator or a quote.
std::string JournalTextCell(std::string_view cp850) {
    const std::string cell = ToUtf8(CsvTextCell(cp850));
    if (cell.find_first_of(";\"") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string JournalHeaderLine() {
    return "Datum;Art;Depot;WKN;Symbol;Name;Stück;Kurs;Währung;Faktor;Erlös EUR;Einstand EUR;"
           "Gewinn EUR;Tage gehalten;Nr;Stück danach";
}

std::string JournalLine(const Booking& b) {
    const bool sale = b.kind == BookingKind::kSale;
    return DateText(b.date) + ";" + BookingKindText(b.kind) + ";" + JournalTextCell(b.depot) + ";" +
           JournalTextCell(b.wkn) + ";" + JournalTextCell(b.symbol) + ";" +
           JournalTextCell(b.name) + ";" + IntText(b.units) + ";" +
           (sale ? CommaNumber(b.kurs, 4) : "") + ";" + JournalTextCell(b.waehrung) + ";" +
           (sale ? CommaNumber(b.faktor, 6) : "") + ";" + CommaNumber(b.erloes, 2) + ";" +
           CommaNumber(b.einstand, 2) + ";" + CommaNumber(b.gewinn, 2) + ";" + IntText(b.tage) +
           ";" + (b.number > 0 ? IntText(b.number) : "") + ";" +
           (b.units_after >= 0 ? IntText(b.units_after) : "");
}

bool ParseJournalLine(std::string_view line, Booking& out, std::string* why) {
    Booking b;
    std::string reason;
    if (!ParseCells(line, b, reason)) {
        if (why != nullptr) *why = reason;
        return false;
    }
    out = std::move(b);
    return true;
}

int InspectJournal(JournalEnd& end) {
    end = JournalEnd{};
    int fd = -1;
    std::int64_t size = 0;
    if (const int err = OpenJournalForReading(fd, size); err != 0) return err == ENOENT ? 0 : err;
    const std::int64_t from = size > kTailBytes ? size - kTailBytes : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    const int err = PreadAll(fd, tail, from);
    ::close(fd);
    if (err != 0) return err;
    end.size = size;
    end.needs_line_end = !tail.empty() && tail.back() != '\n' && tail.back() != '\r';
    ForEachLine(tail, [&](std::string_view line) {
        Booking b;
        if (ParseJournalLine(line, b)) end.last_number = std::max(end.last_number, b.number);
    });
    return 0;
}

int AppendJournalLine(const Booking& b, const JournalEnd& end, bool& cut_back) {
    cut_back = true;
    const std::string path = JournalPath();
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        WriteLog(ErrorLogText("AppendBooking", err));
        return err;
    }
    int err = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) err = errno;
    if (err == 0 && !S_ISREG(st.st_mode)) err = EINVAL;
    // The end was looked at a moment ago under the program lock; a journal that moved
    // since is written by someone else, and nothing is added to it.
    if (err == 0 && st.st_size != end.size) err = EBUSY;
    if (err != 0) {
        ::close(fd);
        WriteLog(ErrorLogText("AppendBooking", err));
        return err;
    }
    std::string out;
    if (end.size == 0) {
        out = std::string(kByteOrderMark) + JournalHeaderLine() + std::string(kLineEnd);
    } else if (end.needs_line_end) {
        // A last line saved without a line end (as editors do) is a line of its own.
        out = std::string(kLineEnd);
    }
    out += JournalLine(b) + std::string(kLineEnd);
    err = WriteAll(fd, out);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (err != 0) {
        // What may have reached the file is taken back, so that nothing of a booking
        // reported as not written stays behind to be read or booked twice.
        cut_back = ::ftruncate(fd, static_cast<off_t>(end.size)) == 0 && ::fsync(fd) == 0;
        if (!cut_back) WriteLog(ErrorLogText("AppendBooking cut back", errno));
        WriteLog(ErrorLogText("AppendBooking", err));
    }
    ::close(fd);
    // A new file's name must reach the disk as well.
    if (err == 0 && end.size == 0) FsyncDirectory();
    return err;
}

int CutJournal(std::int64_t size) {
    const int fd = ::open(JournalPath().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fsync(fd) != 0) err = errno;
    ::close(fd);
    if (err != 0) WriteLog(ErrorLogText("CutJournal", err));
    return err;
}

int ReadJournalFrom(std::int64_t offset, std::string& out) {
    out.clear();
    int fd = -1;
    std::int64_t size = 0;
    if (const int err = OpenJournalForReading(fd, size); err != 0) return err == ENOENT ? 0 : err;
    if (size > offset) out.assign(static_cast<std::size_t>(size - offset), '\0');
    const int err = PreadAll(fd, out, offset);
    ::close(fd);
    return err;
}

int AppendBooking(const Booking& b) {
    JournalEnd end;
    if (const int err = InspectJournal(end); err != 0) {
        WriteLog(ErrorLogText("AppendBooking", err));
        return err;
    }
    Booking numbered = b;
    if (numbered.number == 0) numbered.number = end.last_number + 1;
    bool cut_back = true;
    return AppendJournalLine(numbered, end, cut_back);
}

std::vector<Booking> ParseJournal(std::string_view bytes) {
    std::vector<Booking> out;
    int line_no = 0;
    ForEachLine(bytes, [&](std::string_view line) {
        ++line_no;
        if (line.empty() || (line_no == 1 && line.starts_with("Datum;"))) return;
        Booking b;
        std::string why;
        if (ParseJournalLine(line, b, &why)) {
            out.push_back(std::move(b));
        } else {
            WriteLog(std::string(kJournalFile) + ": Zeile " + IntText(line_no) +
                     " ist keine Buchung (" + why + ")");
        }
    });
    return out;
}

int ReadJournal(std::vector<Booking>& out) {
    out.clear();
    std::string bytes;
    int err = 0;
    try {
        err = ReadFileBytes(JournalPath(), bytes, "ReadJournal");
    } catch (const FatalError& e) {
        err = e.ErrorNumber();
    }
    if (err == ENOENT) return 0;
    if (err != 0) {
        WriteLog(ErrorLogText("ReadJournal", err));
        return err;
    }
    out = ParseJournal(bytes);
    return 0;
}

}  // namespace mardun
