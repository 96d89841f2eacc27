#pragma once
// The CSV files other programs write (banks, brokers, spreadsheets): their encoding,
// separator, quoting and the many ways they write a number or a date. Everything here
// turns outside bytes into the program's own text (code page 850) and values; what a
// column means is decided by the caller.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mardun {

// The most an import file may hold: a depot's whole history is a few hundred kB, so
// anything near this is no export of a bank.
inline constexpr std::size_t kImportFileLimit = std::size_t{16} << 20;

enum class ForeignEncoding { kUtf8Bom, kUtf8, kWindows1252 };
// "UTF-8 (BOM)", "UTF-8", "Windows-1252".
std::string EncodingName(ForeignEncoding e);

// The text of a file in code page 850: a byte order mark means UTF-8, text that is
// valid UTF-8 is taken as UTF-8, anything else as Windows-1252. Characters the code
// page lacks become "?", so a cell never loses its length silently.
struct ForeignText {
    ForeignEncoding encoding = ForeignEncoding::kUtf8;
    std::string text;  // code page 850
};
ForeignText DecodeForeignText(std::string_view bytes);

// True when the bytes cannot be a text file: a NUL byte, or many control bytes.
bool LooksBinary(std::string_view bytes);

// One record of the file: its cells and the number of the line it starts on (1-based).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> cells;
    std::string raw;  // the record as written, for messages and duplicate tests
};

// The separator among ";", "," and TAB that splits the first lines most evenly into
// more than one cell; ";" when none does.
char SniffSeparator(std::string_view text);

// All records under the quoting rules of RFC 4180: a cell in double quotes may hold
// the separator, doubled quotes and line breaks. CR LF, LF and CR end a record.
// Cells are trimmed of blanks outside the quotes.
std::vector<CsvRecord> SplitCsv(std::string_view text, char separator);

// How a column writes its numbers: German "1.234,56", English "1,234.56", or decided
// per cell (a cell with both marks takes the last one as the decimal mark; one with
// only a comma takes it as decimal mark unless it groups by three after a point).
enum class NumberStyle { kAuto, kGerman, kEnglish };

// A number cell: blanks, currency and unit words ("EUR", "Stück", "Stk.", "%") and a
// leading "+" are dropped; "(12,50)" and a trailing "-" are negative. Empty, "-" and
// "--" give an empty optional with ok = true (nothing there); anything else that is no
// number gives ok = false.
struct NumberCell {
    bool ok = true;
    std::optional<long double> value;
};
NumberCell ParseNumberCell(std::string_view cell, NumberStyle style);

// How a column writes its dates. kAuto takes every form below: dd.mm.yyyy, d.m.yyyy,
// dd.mm.yy (years 00..69 are 2000..2069), yyyy-mm-dd, yyyymmdd, and ISO-8601 date
// and time with a zone ("2024-03-01T23:30:00Z", "+01:00"), which becomes the local day
// of that moment. A time after a blank is ignored.
enum class DateStyle { kAuto, kDayMonthYear, kIso };

// The calendar's day number, or nothing for an empty cell; ok = false when the cell
// is no date this program can keep (before 1900 or after 2078 included).
struct DateCell {
    bool ok = true;
    std::optional<std::int32_t> day;
};
DateCell ParseDateCell(std::string_view cell, DateStyle style);

// Upper case, blanks at both ends removed, inner runs of blanks made one: how header
// names and type words are compared.
std::string FoldKey(std::string_view text);

}  // namespace mardun
