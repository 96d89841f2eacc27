#pragma once
// Bringing a depot in from a bank: the CSV files brokers export, recognised by their
// header (a preset per bank, or a mapping the user wrote), read into an import plan:
// the holdings to create, the sales and dividends to book, and every line left out
// with its reason. The plan is computed against the target depot's records and is
// written in one piece by the caller; nothing here writes a file but the list of
// imported booking ids.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/aktie.h"
#include "core/journal.h"
#include "import/foreign_csv.h"

namespace mardun {

// What a column of an import file holds.
enum class ImportField {
    kDate,      // purchase or booking date
    kType,      // kind of booking (Kauf, Sell, Distribution, …)
    kUnits,     // units (Stück)
    kName,      // name of the security
    kWkn,       // German securities number
    kIsin,      // ISIN
    kPrice,     // price per unit
    kAmount,    // amount of the booking (signed as the bank writes it)
    kValue,     // purchase value of a position (Kaufwert, Einstandswert)
    kFee,       // fees
    kTax,       // tax withheld
    kCurrency,  // currency
    kId,        // the bank's id of the booking
    kStatus,    // execution status (a cancelled order is no booking)
    kText,      // free text that names the kind of booking
};

enum class ImportKind { kPositions, kTransactions };
enum class TradeType { kNone, kBuy, kSell, kDividend };

// A column of a preset: by header name (its n-th appearance, then `offset` columns
// further right, for the unnamed unit and currency columns) or by number (1-based).
struct ColumnRule {
    ImportField field;
    std::string header;  // folded (FoldKey); empty when by number
    int occurrence = 1;
    int offset = 0;
    int number = 0;
};

struct ImportPreset {
    std::string name;  // code page 850
    ImportKind kind = ImportKind::kTransactions;
    std::vector<std::string> signature;  // folded header names that all stand in the header
    std::vector<ColumnRule> columns;
    NumberStyle numbers = NumberStyle::kGerman;
    DateStyle dates = DateStyle::kAuto;
    // Type words, folded, matched as parts of the type (or free text) cell; the first
    // that matches decides, so "VERKAUF" stands before "KAUF".
    std::vector<std::pair<std::string, TradeType>> type_words;
    // Without a type column: a negative count is a sale, a positive one a buy.
    bool sale_by_negative_units = false;
    // The amount carries the sign of the money (a buy is negative): a row with the
    // other sign reverses an earlier one.
    bool signed_amounts = false;
};

// The presets of the banks this program knows.
const std::vector<ImportPreset>& BuiltinPresets();

// The user's own formats: "Importformate.txt" in the program directory, sections of
// mapping lines (see the README). Errors name the line; a section with an error is
// left out.
inline constexpr const char* kMappingFile = "Importformate.txt";
std::vector<ImportPreset> ParseMappingText(std::string_view text, std::vector<std::string>* errors);

// ParseMappingText of the file in the program directory; none when it is missing.
// Its errors are logged.
std::vector<ImportPreset> ReadUserPresets();

// Booking ids of earlier imports: "Import-IDs.csv" in the program directory (UTF-8,
// "Format;ID" per line).
inline constexpr const char* kImportIdsFile = "Import-IDs.csv";
std::set<std::string> ReadImportIds();
// Adds the ids (each "format;id" in code page 850) to the file, replacing it
// atomically. Returns 0 or the system error.
int AppendImportIds(const std::vector<std::string>& ids);

struct SkippedLine {
    int line = 0;
    std::string reason;  // code page 850
};

struct ImportPlan {
    std::string error;  // the whole file refused, with the reason; empty when read
    std::string format;
    ForeignEncoding encoding = ForeignEncoding::kUtf8;
    char separator = ';';
    ImportKind kind = ImportKind::kPositions;
    int depot = 1;
    std::string depot_name;
    int data_lines = 0;
    // The target depot as it will be: its records before, changed by the sales and
    // dividends, and the new holdings behind them.
    std::vector<TAktie> result;
    int new_holdings = 0;
    int sales = 0;
    int dividends = 0;
    std::vector<Booking> bookings;                           // journal lines, in order
    std::vector<std::string> created;                        // one line per thing done
    std::vector<std::string> notes;                          // cut fields, rounded units, …
    std::vector<SkippedLine> skipped;                        // every line left out
    int seen_before = 0;                                     // lines of earlier imports
    std::vector<std::string> new_ids;                        // "format;id" to remember
    std::vector<std::pair<std::string, std::string>> isins;  // WKN field → ISIN
    bool Ok() const { return error.empty(); }
    bool Empty() const { return bookings.empty() && new_holdings == 0; }
};

struct ImportRequest {
    int depot = 1;
    std::string depot_name;         // for the journal lines
    std::vector<TAktie> holdings;   // the target depot's records now
    std::int32_t default_date = 0;  // purchase date of positions the file gives none for
    std::set<std::string> known_ids;
    std::vector<ImportPreset> user_presets;
};

// The plan for the bytes of a file. Never throws on its input.
ImportPlan PlanImport(std::string_view bytes, const ImportRequest& request);

// The WKN field of a security known by its ISIN: a German ISIN holds the WKN in
// characters 6 to 11; any other gives its first ten characters (country and national
// number without its last character, which in the common numbering schemes is a check
// digit), so the same ISIN always gives the same key.
std::string WknFromIsin(std::string_view isin);
bool LooksLikeIsin(std::string_view text);

// What the write of a plan did: nothing (error set, the step that failed), or all.
struct ImportWriteResult {
    int error = 0;      // system error, 0 when written
    std::string step;   // "Buchungen.csv" or "Depot.Dat"
    int ids_error = 0;  // the ids could not be kept: a second import would book again
    bool Written() const { return error == 0; }
};

// Writes the plan as one change, in the steps of a booking: a marker file
// "Import.offen" (where the journal ends, a fingerprint of "Depot.Dat", the ids), the
// journal lines (one write, flushed; numbered on from the journal's last), "Depot.Dat"
// with the target depot's records (replaced atomically), the ids, the marker removed.
// A failure on the way takes back what was written; a fault that stops the program is
// settled at the next start by CompleteOpenImport. The list in memory must be the
// target depot as the plan read it (CurrentDepot == plan.depot); it becomes
// plan.result. with_retry: a failed depot save asks the handler set in the depot store
// (the screen's window). An id file that cannot be written is logged and reported,
// the import stands. Nothing is written while a booking or an import is open.
ImportWriteResult WriteImportPlan(const ImportPlan& plan, bool with_retry);

// At start, under the program lock, before the first save: an import that a fault
// stopped is completed (its depot was saved: the ids are added) or taken back (its
// depot was not: the journal is cut where the import began).
inline constexpr const char* kOpenImportFile = "Import.offen";
void CompleteOpenImport();

// The preview in lines of code page 850 text, at most `width` characters each:
// format, depot, what will be created, what is left out with its reason.
std::vector<std::string> PlanSummary(const ImportPlan& plan, std::size_t width);

}  // namespace mardun
