#pragma once
// "Wertpapiere.csv" (securities): what the 205-byte record of a holding has no room
// for, one line per security, in a file the user may open in a spreadsheet. UTF-8,
// ";" between fields, a header line naming the columns. This module is its only
// reader and writer. Columns are named, not numbered: a feature that needs a further
// column sets it by name, and a column this program does not know is carried through
// every save as it stands.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mardun {

// The columns every table has, in this order at the front of a new file.
inline constexpr std::string_view kColumnWkn = "WKN";
inline constexpr std::string_view kColumnIsin = "ISIN";
inline constexpr std::string_view kColumnSymbol = "Symbol";
inline constexpr std::string_view kColumnName = "Name";

// The most the reader takes of the file; a real one is a few hundred kB at most.
inline constexpr std::size_t kSecuritiesFileLimit = std::size_t{16} << 20;

// A value fit for a column, or nothing: WKN six to ten letters and digits, ISIN two
// letters, nine letters or digits and its check digit, Symbol printable ASCII of at
// most 20 characters; any column no control characters and valid UTF-8, at most 200
// bytes. Letters of WKN and ISIN come out in upper case; blanks around a value of
// these four columns go, the values of other columns are kept exactly.
bool CleanSecurityValue(std::string_view column, std::string_view value, std::string& out);

// The table in memory. A row is known by its WKN, or by its ISIN while it has no WKN
// (a security met only by ISIN, as in a broker's statement).
class SecuritiesTable {
  public:
    SecuritiesTable();

    const std::vector<std::string>& Columns() const { return columns_; }
    std::size_t RowCount() const { return rows_.size(); }

    // The row of a WKN or of an ISIN (upper case either way); -1 for none.
    int FindWkn(std::string_view wkn) const;
    int FindIsin(std::string_view isin) const;

    // A column's value in row; empty for a column the table lacks.
    std::string Get(int row, std::string_view column) const;
    // The value of column for the security with this WKN; empty for none.
    std::string GetByWkn(std::string_view wkn, std::string_view column) const;

    // Sets a value after CleanSecurityValue; a column not there yet is added at the
    // end. False (and the row unchanged) when the value is refused, or when a WKN or
    // ISIN would be given to a second row.
    bool Set(int row, std::string_view column, std::string_view value);

    // The row of wkn, added when there is none; -1 for a WKN CleanSecurityValue refuses.
    int EnsureWkn(std::string_view wkn);
    // The row of isin, added (without WKN) when there is none; -1 when refused.
    int EnsureIsin(std::string_view isin);

    // True once a value was set, a row or column added, or the reader cleaned a line.
    bool Changed() const { return changed_; }
    void MarkSaved() { changed_ = false; }

    // The file's text: header line, then one line per row, CR LF, a byte-order mark
    // in front so that a spreadsheet reads the umlauts as UTF-8.
    std::string Text() const;

    // Takes a file's text; damaged lines are dropped or cleaned, each with a log line
    // naming the file label and the line number.
    void Parse(std::string_view text, std::string_view label);

  private:
    int ColumnIndex(std::string_view column) const;
    int AddColumn(std::string_view column);
    void Reindex();

    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::unordered_map<std::string, int> by_wkn_;
    std::unordered_map<std::string, int> by_isin_;
    bool changed_ = false;
};

// Program directory + "Wertpapiere.csv".
std::string SecuritiesPath();

// The table from the file; an empty table (with the standard columns) when there is
// none. A file that cannot be read (not a regular file, beyond the size limit, no
// permission) is logged and read as empty; such a table is never written back, so the
// file stays as it is: readable is false then.
struct SecuritiesFile {
    SecuritiesTable table;
    bool readable = true;
};
SecuritiesFile ReadSecurities();

// Writes the table by the safe road (temporary file, flushed, renamed) when it
// changed and the file was readable. 0, or the errno of the failure (logged and
// reported like every failed write).
int SaveSecurities(SecuritiesFile& file);

}  // namespace mardun
