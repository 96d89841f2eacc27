/*
 * Holds a table of securities in memory, loads it from a semicolon-separated text file and writes
 * it back. ReadSecurities hands the bytes to Parse, which splits lines and fields and sends the
 * values through CleanSecurityValue; Set and the two Ensure methods use the same check, so stored
 * cells share one normal form. Two hash maps lead from WKN and ISIN to row numbers and must follow
 * every key change in rows_. changed_ carries the need for a save: SaveSecurities acts on it and
 * clears it after a successful write.
 */
#include "core/securities.h"

#include <unistd.h>

#include <optional>

#include "core/log.h"
#include "core/program_dir.h"
#include "core/write_report.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace mardun {
namespace {

constexpr std::string_view kFileName = "Wertpapiere.csv";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Counted in bytes of UTF-8, not characters: an umlaut takes two.
constexpr std::size_t kValueLimit = 200;

bool IsUpperOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Changes a to z alone, whatever the locale, so the bytes of a multi-byte UTF-8 character pass
// through untouched.
std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The result is a view into the caller's text and must not outlive it. Text of blanks and tabs
// alone comes out empty.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The check digit of an ISIN: letters become two digits (A = 10 … Z = 35), then the
// Luhn sum over the digits, doubling from the right.
bool IsinCheckDigitFits(std::string_view isin) {
    // Needs twelve characters, upper-case letters or digits, the last a digit; CleanSecurityValue
    // checks this before it calls. Example: DE0000000009 expands to 1314 and nine zeros. From the
    // right the zeros add nothing, then come 4, 1 doubled to 2, 3, and 1 doubled to 2: the sum is
    // 11, and 10 - 1 gives the check digit 9.
    std::string digits;
    for (char c : isin.substr(0, 11)) {
        if (c >= 'A' && c <= 'Z') {
            digits += std::to_string(c - 'A' + 10);
        } else {
            digits += c;
        }
    }
    int sum = 0;
    bool twice = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (twice) {
            d *= 2;
            // Same as adding the two digits of the doubled value: 8 becomes 16, then 7, which is 1
            // + 6.
            if (d > 9) d -= 9;
        }
        sum += d;
        twice = !twice;
    }
    // The outer % 10 turns the 10 that a sum ending in 0 yields into check digit 0.
    return (10 - sum % 10) % 10 == isin[11] - '0';
}

// Walks the text one decoded character at a time and stops at the first bad one. An empty text
// passes; a tab inside a value counts as a control character and fails.
bool ValidUtf8WithoutControls(std::string_view s) {
    while (!s.empty()) {
        const Utf8Char ch = DecodeUtf8(s);
        if (ch.status != Utf8Status::kChar) return false;
        if (ch.cp < 0x20 || ch.cp == 0x7F) return false;
        s.remove_prefix(ch.length);
    }
    return true;
}

// The fields of one line: ";" separates, a field in double quotes may hold ";" and
// doubled quotes, as a spreadsheet writes them. Nothing for a quote left open.
std::optional<std::vector<std::string>> SplitLine(std::string_view line) {
    // A state machine over the bytes: quoted says whether ";" is plain text, at_start whether a
    // quote may still open the field. The line "a;""b";c gives two fields, a;"b and c.
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    bool at_start = true;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (k + 1 < line.size() && line[k + 1] == '"') {
                // A doubled quote stands for one; the extra step keeps its second half from
                // closing the field.
                field += '"';
                ++k;
            } else {
                quoted = false;
            }
        } else if (c == '"' && at_start) {
            quoted = true;
            at_start = false;
        } else if (c == ';') {
            fields.push_back(std::move(field));
            // A moved-from string has no specified content, so it is cleared before the next field
            // collects into it.
            field.clear();
            at_start = true;
        } else {
            field += c;
            // Leading spaces are kept in the field but still let a quote open it.
            if (c != ' ') at_start = false;
        }
    }
    if (quoted) return std::nullopt;
    // The last field has no ";" behind it. An empty line therefore gives one empty field, and "a;"
    // gives two.
    fields.push_back(std::move(field));
    return fields;
}

// The counterpart of SplitLine: what is quoted and doubled here reads back as the same value.
// Blanks at either end are quoted too, since values of foreign columns must keep them.
std::string CsvField(const std::string& value) {
    const bool quote = value.find_first_of(";\"") != std::string::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote) return value;
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

void LogLine(std::string_view label, std::size_t line, const std::string& what) {
    WriteLog(std::string(label) + " Zeile " + std::to_string(line) + ": " + what);
}

// The value as the log may show it: printable, in the log's code page, not too long.
std::string Shown(std::string_view value) {
    std::string shown = FromUtf8(value.substr(0, 40));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return shown;
}

}  // namespace

// Writes out only when it returns true. An empty value is accepted for any column, which is how a
// cell gets cleared.
bool CleanSecurityValue(std::string_view column, std::string_view value, std::string& out) {
    // Blanks around a value of the program's own columns are a slip of the hand; the
    // other columns belong to whoever added them and stay exactly as they are.
    const bool own = column == kColumnWkn || column == kColumnIsin || column == kColumnSymbol ||
                     column == kColumnName;
    const std::string_view v = own ? Trimmed(value) : value;
    // Length is measured after trimming, so blanks around a value of the four own columns do not
    // count towards the limit.
    if (v.size() > kValueLimit || !ValidUtf8WithoutControls(v)) return false;
    if (column == kColumnWkn) {
        const std::string w = UpperAscii(v);
        if (!w.empty() && (w.size() < 6 || w.size() > 10)) return false;
        for (char c : w) {
            if (!IsUpperOrDigit(c)) return false;
        }
        out = w;
        return true;
    }
    if (column == kColumnIsin) {
        const std::string i = UpperAscii(v);
        if (!i.empty()) {
            // The length test comes first because the following tests index up to i[11].
            if (i.size() != 12 || !(i[0] >= 'A' && i[0] <= 'Z') || !(i[1] >= 'A' && i[1] <= 'Z') ||
                !(i[11] >= '0' && i[11] <= '9')) {
                return false;
            }
            for (char c : i) {
                if (!IsUpperOrDigit(c)) return false;
            }
            if (!IsinCheckDigitFits(i)) return false;
        }
        out = i;
        return true;
    }
    if (column == kColumnSymbol) {
        if (v.size() > 20) return false;
        for (char c : v) {
            // Refuses bytes from 0x80 up whether char is signed (negative, so below ' ') or
            // unsigned (above 0x7F). Case is kept as typed.
            if (c <= ' ' || c >= 0x7F || c == ';' || c == '"') return false;
        }
    }
    out = std::string(v);
    return true;
}

SecuritiesTable::SecuritiesTable()
    : columns_{std::string(kColumnWkn), std::string(kColumnIsin), std::string(kColumnSymbol),
               std::string(kColumnName)} {}

// Names are compared exactly, case included. The first match wins, which is why Parse refuses a
// header with a repeated name.
int SecuritiesTable::ColumnIndex(std::string_view column) const {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (columns_[k] == column) return static_cast<int>(k);
    }
    return -1;
}

// Widens the rows along with the header: Get and Set index a row by column number without checking
// its own width, so all rows must be as wide as columns_.
int SecuritiesTable::AddColumn(std::string_view column) {
    columns_.emplace_back(column);
    for (auto& row : rows_) row.resize(columns_.size());
    changed_ = true;
    return static_cast<int>(columns_.size() - 1);
}

// Rebuilds both maps from rows_. The WKN and ISIN columns must exist, since -1 is not checked for;
// the constructor and Parse both see to that. Empty keys are left out, so a search for an empty
// WKN or ISIN finds nothing.
void SecuritiesTable::Reindex() {
    by_wkn_.clear();
    by_isin_.clear();
    const int w = ColumnIndex(kColumnWkn);
    const int i = ColumnIndex(kColumnIsin);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const auto& row = rows_[r];
        if (!row[static_cast<std::size_t>(w)].empty())
            by_wkn_.emplace(row[static_cast<std::size_t>(w)], static_cast<int>(r));
        if (!row[static_cast<std::size_t>(i)].empty())
            by_isin_.emplace(row[static_cast<std::size_t>(i)], static_cast<int>(r));
    }
}

// Brings the argument to the form the map keys have, so " a1b2c3 " finds the row stored as A1B2C3.
int SecuritiesTable::FindWkn(std::string_view wkn) const {
    const auto it = by_wkn_.find(UpperAscii(Trimmed(wkn)));
    return it == by_wkn_.end() ? -1 : it->second;
}

int SecuritiesTable::FindIsin(std::string_view isin) const {
    const auto it = by_isin_.find(UpperAscii(Trimmed(isin)));
    return it == by_isin_.end() ? -1 : it->second;
}

// Accepts the -1 of a failed search as row and answers with an empty string; GetByWkn relies on
// this for an unknown WKN.
std::string SecuritiesTable::Get(int row, std::string_view column) const {
    const int c = ColumnIndex(column);
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || c < 0) return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
}

std::string SecuritiesTable::GetByWkn(std::string_view wkn, std::string_view column) const {
    return Get(FindWkn(wkn), column);
}

// All refusals come before the first change, so a refused value does not even leave a new column
// behind.
bool SecuritiesTable::Set(int row, std::string_view column, std::string_view value) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column.empty()) return false;
    std::string clean;
    if (!CleanSecurityValue(column, value, clean)) return false;
    const bool key = column == kColumnWkn || column == kColumnIsin;
    if (key && !clean.empty()) {
        const int other = column == kColumnWkn ? FindWkn(clean) : FindIsin(clean);
        // Giving a row the key it already has is allowed; a key that belongs to another row is
        // not.
        if (other >= 0 && other != row) return false;
    }
    int c = ColumnIndex(column);
    if (c < 0) c = AddColumn(column);
    // Taken after AddColumn, whose resize can move the cells and would leave an earlier reference
    // dangling.
    std::string& cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
    // An equal value does not set changed_, which spares a needless save.
    if (cell == clean) return true;
    cell = std::move(clean);
    changed_ = true;
    // The old key must leave its map as well, or a search for it would still lead here.
    if (key) Reindex();
    return true;
}

// Row numbers handed out stay valid until the next Parse: rows are appended, never removed or
// reordered. An empty WKN is refused because the row could not be found again.
int SecuritiesTable::EnsureWkn(std::string_view wkn) {
    std::string clean;
    if (!CleanSecurityValue(kColumnWkn, wkn, clean) || clean.empty()) return -1;
    if (const int row = FindWkn(clean); row >= 0) return row;
    rows_.emplace_back(columns_.size());
    rows_.back()[static_cast<std::size_t>(ColumnIndex(kColumnWkn))] = clean;
    const int row = static_cast<int>(rows_.size() - 1);
    // One new key at the end needs no Reindex; the other entries keep their row numbers.
    by_wkn_.emplace(clean, row);
    changed_ = true;
    return row;
}

int SecuritiesTable::EnsureIsin(std::string_view isin) {
    std::string clean;
    if (!CleanSecurityValue(kColumnIsin, isin, clean) || clean.empty()) return -1;
    if (const int row = FindIsin(clean); row >= 0) return row;
    rows_.emplace_back(columns_.size());
    rows_.back()[static_cast<std::size_t>(ColumnIndex(kColumnIsin))] = clean;
    const int row = static_cast<int>(rows_.size() - 1);
    by_isin_.emplace(clean, row);
    changed_ = true;
    return row;
}

std::string SecuritiesTable::Text() const {
    std::string text(kBom);
    auto line = [&text](const std::vector<std::string>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k > 0) text += ';';
            text += CsvField(fields[k]);
        }
        text += "\r\n";
    };
    line(columns_);
    for (const auto& row : rows_) line(row);
    return text;
}

void SecuritiesTable::Parse(std::string_view text, std::string_view label) {
    *this = SecuritiesTable();
    // Left in place, the mark would become part of the first column's name, and that column would
    // not be recognised.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // CR LF, a lone LF and a lone CR each end a line. Empty lines stay in the list so that the
        // line numbers in the log match the file.
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    if (lines.empty()) return;

    // The header: the file's own columns in its order; the standard ones it lacks
    // are added at the end.
    const std::optional<std::vector<std::string>> header = SplitLine(lines[0]);
    std::vector<std::string> names;
    if (header) {
        for (const std::string& h : *header) names.emplace_back(Trimmed(h));
    }
    bool header_ok = header.has_value();
    for (std::size_t k = 0; header_ok && k < names.size(); ++k) {
        if (names[k].empty() || !ValidUtf8WithoutControls(names[k])) header_ok = false;
        // Compares each name with those before it; a false header_ok ends both loops.
        for (std::size_t j = 0; header_ok && j < k; ++j) header_ok = names[j] != names[k];
    }
    if (!header_ok) {
        LogLine(label, 1, Cp("Kopfzeile unbrauchbar, Datei wird nicht gelesen"));
        changed_ = false;
        return;
    }
    // The file's columns keep their positions, so field k of a line belongs to columns_[k];
    // missing standard columns go behind them.
    columns_ = names;
    for (std::string_view standard : {kColumnWkn, kColumnIsin, kColumnSymbol, kColumnName}) {
        if (ColumnIndex(standard) < 0) columns_.emplace_back(standard);
    }
    const std::size_t width = columns_.size();
    const std::size_t wkn_col = static_cast<std::size_t>(ColumnIndex(kColumnWkn));
    const std::size_t isin_col = static_cast<std::size_t>(ColumnIndex(kColumnIsin));

    // A standard column added to the header counts as a change, so the next save writes it.
    bool cleaned = columns_.size() != names.size();
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::size_t line_no = n + 1;
        if (Trimmed(lines[n]).empty()) continue;
        const std::optional<std::vector<std::string>> fields = SplitLine(lines[n]);
        // More fields than the file's own header names would spill into the appended standard
        // columns or past the row's end. Fewer are fine: the remaining cells stay empty.
        if (!fields || fields->size() > names.size()) {
            LogLine(label, line_no, Cp("beschädigt, weggelassen"));
            cleaned = true;
            continue;
        }
        std::vector<std::string> row(width);
        bool dropped = false;
        for (std::size_t k = 0; k < fields->size(); ++k) {
            std::string clean;
            if (CleanSecurityValue(columns_[k], (*fields)[k], clean)) {
                row[k] = std::move(clean);
                // Trimmed blanks or upper-cased letters also count as cleaning, so the normal form
                // reaches the file with the next save.
                if (row[k] != (*fields)[k]) cleaned = true;
                continue;
            }
            cleaned = true;
            // A refused WKN costs the whole line, as the row's identity is in doubt; any other
            // refused value, ISIN included, leaves just its cell empty.
            if (k == wkn_col) {
                dropped = true;
                LogLine(label, line_no,
                        Cp("unzulässige WKN »") + Shown((*fields)[k]) + Cp("«, weggelassen"));
                break;
            }
            LogLine(label, line_no,
                    Cp("unzulässiger Wert in ") + Shown(columns_[k]) + Cp(" »") +
                        Shown((*fields)[k]) + Cp("«, geleert"));
        }
        if (dropped) continue;
        // Also catches a line without WKN whose ISIN was refused above; it gets two log lines.
        if (row[wkn_col].empty() && row[isin_col].empty()) {
            LogLine(label, line_no, "ohne WKN und ISIN, weggelassen");
            cleaned = true;
            continue;
        }
        // The first line with a WKN wins. The value can go to the log as it is, having been
        // reduced to capital letters and digits.
        if (!row[wkn_col].empty() && by_wkn_.count(row[wkn_col]) != 0) {
            LogLine(label, line_no, "WKN " + row[wkn_col] + " doppelt, weggelassen");
            cleaned = true;
            continue;
        }
        if (!row[isin_col].empty() && by_isin_.count(row[isin_col]) != 0) {
            LogLine(label, line_no, "ISIN " + row[isin_col] + " doppelt, geleert");
            row[isin_col].clear();
            cleaned = true;
            // Without WKN the row has lost its last key, and no search could reach it.
            if (row[wkn_col].empty()) continue;
        }
        rows_.push_back(std::move(row));
        const int r = static_cast<int>(rows_.size() - 1);
        // The maps grow with the rows because the duplicate checks for later lines read them.
        if (!rows_.back()[wkn_col].empty()) by_wkn_.emplace(rows_.back()[wkn_col], r);
        if (!rows_.back()[isin_col].empty()) by_isin_.emplace(rows_.back()[isin_col], r);
    }
    changed_ = cleaned;
}

std::string SecuritiesPath() {
    // No separator is put in between, so ProgramDir has to end with one.
    return ProgramDir() + std::string(kFileName);
}

SecuritiesFile ReadSecurities() {
    SecuritiesFile file;
    const std::string path = SecuritiesPath();
    if (::access(path.c_str(), F_OK) != 0) return file;  // none yet: an empty table
    std::string text;
    if (const int rc = ReadFileBytes(path, text, "ReadWertpapiere", kSecuritiesFileLimit);
        rc != 0) {
        WriteLog(ErrorLogText("ReadWertpapiere " + path, rc));
        // Blocks SaveSecurities, which would otherwise replace the unread file with a nearly empty
        // table.
        file.readable = false;
        return file;
    }
    file.table.Parse(text, "ReadWertpapiere");
    return file;
}

int SaveSecurities(SecuritiesFile& file) {
    // Nothing to write counts as success, so callers need not ask Changed() first.
    if (!file.readable || !file.table.Changed()) return 0;
    const std::string path = SecuritiesPath();
    try {
        AtomicFile out(path, "WriteWertpapiere", {}, Durability::kSynced);
        out.Write(file.table.Text());
        out.Commit();
    } catch (const FatalError& e) {
        WriteLog(ErrorLogText("WriteWertpapiere", e.ErrorNumber()));
        ReportWriteFailure(path, e.ErrorNumber());
        return e.ErrorNumber();
    }
    // Reached only after Commit came back without an exception. After a failure changed_ stays
    // set, and the next call tries again.
    file.table.MarkSaved();
    return 0;
}

}  // namespace mardun
