#include "core/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>

#include "core/log.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/safe_text.h"
#include "platform/cp850.h"
#include "platform/files.h"

namespace mardun {
namespace {

constexpr std::size_t kCellCount = 14;
constexpr std::string_view kLineEnd = "\r\n";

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

std::optional<BookingDate> ParseDate(std::string_view text) {
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
    const auto day = ValInt(text.substr(0, 2));
    const auto month = ValInt(text.substr(3, 2));
    const auto year = ValInt(text.substr(6, 4));
    if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12) {
        return std::nullopt;
    }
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

std::optional<Booking> ParseLine(std::string_view line) {
    const std::vector<std::string> c = SplitCells(line);
    if (c.size() != kCellCount) return std::nullopt;
    Booking b;
    const auto date = ParseDate(c[0]);
    if (!date) return std::nullopt;
    b.date = *date;
    if (c[1] == "Verkauf") {
        b.kind = BookingKind::kSale;
    } else if (c[1] == "Dividende") {
        b.kind = BookingKind::kDividend;
    } else {
        return std::nullopt;
    }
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
    if (!units || !erloes || !einstand || !gewinn || !tage) return std::nullopt;
    b.units = *units;
    b.erloes = *erloes;
    b.einstand = *einstand;
    b.gewinn = *gewinn;
    b.tage = *tage;
    if (b.kind == BookingKind::kSale) {
        const auto kurs = ValReal(c[7]);
        const auto faktor = ValReal(c[9]);
        if (!kurs || !faktor) return std::nullopt;
        b.kurs = *kurs;
        b.faktor = *faktor;
    }
    return b;
}

std::string JournalPath() {
    return ProgramDir() + kJournalFile;
}

// Cuts a torn last line off the open journal of the given size. Returns 0 or errno.
int CutTornLine(int fd, off_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (bytes.empty() || bytes.back() == '\n') return 0;
    const std::size_t keep = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
    WriteLog(std::string(kJournalFile) + Cp(": unvollständige letzte Zeile entfernt: ") +
             FromUtf8(bytes.substr(keep)));
    if (::ftruncate(fd, static_cast<off_t>(keep)) != 0) return errno;
    return 0;
}

int AppendToJournal(std::span<const Booking> bookings) {
    const std::string path = JournalPath();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) err = errno;
    if (err == 0 && !S_ISREG(st.st_mode)) err = EINVAL;
    if (err == 0 && st.st_size > 0) err = CutTornLine(fd, st.st_size);
    std::string out;
    // The header goes into a file that has no line yet (new, or only a torn line).
    if (err == 0 && ::lseek(fd, 0, SEEK_END) == 0)
        out = JournalHeaderLine() + std::string(kLineEnd);
    for (const Booking& b : bookings) out += JournalLine(b) + std::string(kLineEnd);
    if (err == 0) err = WriteAll(fd, out);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // A new file's name must reach the disk as well.
    if (err == 0 && st.st_size == 0) {
        const int dir = ::open(ProgramDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return err;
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
           "Gewinn EUR;Tage gehalten";
}

std::string JournalLine(const Booking& b) {
    const bool sale = b.kind == BookingKind::kSale;
    return DateText(b.date) + ";" + BookingKindText(b.kind) + ";" + JournalTextCell(b.depot) + ";" +
           JournalTextCell(b.wkn) + ";" + JournalTextCell(b.symbol) + ";" +
           JournalTextCell(b.name) + ";" + IntText(b.units) + ";" +
           (sale ? CommaNumber(b.kurs, 4) : "") + ";" + JournalTextCell(b.waehrung) + ";" +
           (sale ? CommaNumber(b.faktor, 6) : "") + ";" + CommaNumber(b.erloes, 2) + ";" +
           CommaNumber(b.einstand, 2) + ";" + CommaNumber(b.gewinn, 2) + ";" + IntText(b.tage);
}

int AppendBooking(const Booking& b) {
    const int err = AppendToJournal(std::span<const Booking>(&b, 1));
    if (err != 0) WriteLog(ErrorLogText("AppendBooking", err));
    return err;
}

int AppendBookings(std::span<const Booking> bookings) {
    if (bookings.empty()) return 0;
    const int err = AppendToJournal(bookings);
    if (err != 0) WriteLog(ErrorLogText("AppendBookings", err));
    return err;
}

std::vector<Booking> ParseJournal(std::string_view bytes) {
    std::vector<Booking> out;
    std::size_t start = 0;
    int line_no = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        ++line_no;
        if (end == std::string_view::npos) {
            WriteLog(std::string(kJournalFile) + ": letzte Zeile ohne Zeilenende ignoriert");
            break;
        }
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || (line_no == 1 && line.starts_with("Datum;"))) continue;
        if (auto b = ParseLine(line)) {
            out.push_back(std::move(*b));
        } else {
            WriteLog(std::string(kJournalFile) + ": Zeile " + IntText(line_no) +
                     " ist keine Buchung");
        }
    }
    return out;
}

std::vector<Booking> ReadJournal() {
    std::string bytes;
    const int err = ReadFileBytes(JournalPath(), bytes, "ReadJournal");
    if (err == ENOENT) return {};
    if (err != 0) {
        WriteLog(ErrorLogText("ReadJournal", err));
        return {};
    }
    return ParseJournal(bytes);
}

}  // namespace mardun
