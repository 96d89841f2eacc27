/*
 * Turns a bank's CSV export into a plan of purchases, sales and dividends for one depot, and later
 * writes that plan to disk. Planning decodes the bytes, finds the header line by matching it
 * against built-in and user-defined formats, reads each data line into a row, cancels reversals
 * and then applies the rows by date to a copy of the holdings. Writing goes in a fixed order: a
 * marker file, the journal, the depot, the table of securities, the list of imported booking IDs,
 * and last the removal of the marker. If the program stops in between, the marker tells the next
 * start whether to take the journal lines back or to add the missing IDs.
 */
#include "import/broker_import.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "calendar/calendar.h"
#include "core/booking.h"
#include "core/booking_commit.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/securities.h"
#include "core/strings.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun {
namespace {

// Longest texts, in bytes, that PlanBuy lets into a new holding. CutField shortens anything longer
// and leaves a note for the user.
constexpr std::size_t kNameLimit = 60;
constexpr std::size_t kWknLimit = 10;
constexpr std::size_t kCurrencyLimit = 3;

// Header names and type words of the presets go through the same FoldKey as the cells of the file,
// so all later matching is plain string comparison. A name entered without it would be compared in
// a different form than the file's.
std::string K(std::string_view utf8) {
    return FoldKey(Cp(utf8));
}

// Occurrence counts equal headers from 1, and offset moves to the right of the header found. An
// offset serves a column that cannot be found by a name of its own: Col(F::kCurrency, "Kurs", 1,
// 1) reads the column just after the first "Kurs".
ColumnRule Col(ImportField f, std::string_view header_utf8, int occurrence = 1, int offset = 0) {
    return ColumnRule{f, K(header_utf8), occurrence, offset, 0};
}

// Keeps the order of the list, which matters: TypeOf takes the first word that occurs anywhere in
// the cell. A word that contains another one has to stand before it.
std::vector<std::pair<std::string, TradeType>> Words(
    std::initializer_list<std::pair<std::string_view, TradeType>> list) {
    std::vector<std::pair<std::string, TradeType>> out;
    for (const auto& [w, t] : list) out.emplace_back(K(w), t);
    return out;
}

// A file matches when its header holds all the signature names; further columns do no harm, and
// names that appear just in the columns list may be absent. PlanImport tries the formats from the
// last to the first, so when two of them match the same line the later one wins. Keep signatures
// specific when adding a format.
std::vector<ImportPreset> MakePresets() {
    using F = ImportField;
    using T = TradeType;
    std::vector<ImportPreset> p;
    {
        ImportPreset x;
        x.name = Cp("comdirect Depotübersicht");
        x.kind = ImportKind::kPositions;
        x.signature = {K("Stück/Nom."), K("Bezeichnung"), K("WKN"), K("Kaufkurs in EUR")};
        x.columns = {Col(F::kUnits, "Stück/Nom."), Col(F::kName, "Bezeichnung"),
                     Col(F::kWkn, "WKN"), Col(F::kPrice, "Kaufkurs in EUR"),
                     Col(F::kValue, "Kaufwert in EUR")};
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = Cp("comdirect Umsätze Depot");
        x.signature = {K("Buchungstag"), K("Geschäftstag"), K("Stück / Nom."), K("WKN")};
        x.columns = {Col(F::kDate, "Geschäftstag"),   Col(F::kUnits, "Stück / Nom."),
                     Col(F::kName, "Bezeichnung"),    Col(F::kWkn, "WKN"),
                     Col(F::kCurrency, "Währung"),    Col(F::kPrice, "Ausführungskurs"),
                     Col(F::kAmount, "Umsatz in EUR")};
        // This format maps no type column, so the sign of the units decides: -5 is a sale, 5 a
        // purchase.
        x.sale_by_negative_units = true;
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = Cp("ING Depotbewertung");
        // A list of positions has no trade type: PlanImport turns its lines into purchases. As no
        // date column is mapped here either, they get the default date of the request.
        x.kind = ImportKind::kPositions;
        x.signature = {K("ISIN"), K("Wertpapiername"), K("Stück/Nominale"), K("Einstandskurs")};
        x.columns = {Col(F::kIsin, "ISIN"),
                     Col(F::kName, "Wertpapiername"),
                     Col(F::kUnits, "Stück/Nominale"),
                     Col(F::kPrice, "Einstandskurs"),
                     Col(F::kCurrency, "Währung", 1),
                     Col(F::kValue, "Einstandswert")};
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = Cp("Consorsbank Depotübersicht");
        x.kind = ImportKind::kPositions;
        x.signature = {K("Bezeichnung"), K("WKN"), K("Stück"), K("Einstandskurs")};
        x.columns = {Col(F::kName, "Bezeichnung"), Col(F::kWkn, "WKN"),
                     Col(F::kUnits, "Stück"),      Col(F::kPrice, "Einstandskurs"),
                     Col(F::kCurrency, "Währung"), Col(F::kDate, "Kaufdatum")};
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = Cp("maxblue Vermögensaufstellung");
        x.kind = ImportKind::kPositions;
        x.signature = {K("Wertpapier"), K("ISIN"), K("Stück/Nominal"), K("Einstandskurs")};
        x.columns = {Col(F::kName, "Wertpapier"),
                     Col(F::kIsin, "ISIN"),
                     Col(F::kWkn, "WKN"),
                     Col(F::kUnits, "Stück/Nominal"),
                     Col(F::kPrice, "Einstandskurs"),
                     Col(F::kCurrency, "Währung"),
                     Col(F::kDate, "Kaufdatum")};
        x.dates = DateStyle::kDayMonthYear;
        p.push_back(x);
    }
    {
        ImportPreset x;
        // The literal is split after the escape because a hex escape takes in all hex digits that
        // follow; the "b" and "e" of the next letters would become part of it.
        x.name =
            "onvista Depot\x81"
            "bersicht";  // code page 850 "ü"
        x.kind = ImportKind::kPositions;
        x.signature = {K("Name"), K("WKN"), K("Stueck"), K("Kaufkurs")};
        x.columns = {Col(F::kName, "Name"),      Col(F::kWkn, "WKN"),
                     Col(F::kIsin, "ISIN"),      Col(F::kUnits, "Stueck"),
                     Col(F::kPrice, "Kaufkurs"), Col(F::kCurrency, "Waehrung"),
                     Col(F::kDate, "Kaufdatum")};
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = "Trade Republic";
        x.signature = {K("datetime"), K("type"), K("symbol"), K("shares"), K("transaction_id")};
        x.columns = {
            Col(F::kDate, "datetime"),     Col(F::kType, "type"),        Col(F::kName, "name"),
            Col(F::kIsin, "symbol"),       Col(F::kUnits, "shares"),     Col(F::kPrice, "price"),
            Col(F::kAmount, "amount"),     Col(F::kFee, "fee"),          Col(F::kTax, "tax"),
            Col(F::kCurrency, "currency"), Col(F::kId, "transaction_id")};
        // Fixed to a decimal point, since the same digits can mean different values in the two
        // styles: "1.234" is 1.234 here but 1234 in German notation.
        x.numbers = NumberStyle::kEnglish;
        x.type_words = Words({{"SELL", T::kSell},
                              {"BUY", T::kBuy},
                              {"SAVINGS", T::kBuy},
                              {"DIVIDEND", T::kDividend},
                              {"DISTRIBUTION", T::kDividend}});
        // The sign of the amount carries meaning here: money leaves the account on a purchase and
        // comes in on a sale or dividend. PlanImport reads the opposite sign as a reversal, for
        // example a BUY of +500.
        x.signed_amounts = true;
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = "Scalable Capital";
        x.signature = {K("date"), K("reference"), K("assetType"), K("isin"), K("shares")};
        x.columns = {
            Col(F::kDate, "date"),        Col(F::kStatus, "status"), Col(F::kId, "reference"),
            Col(F::kName, "description"), Col(F::kType, "type"),     Col(F::kIsin, "isin"),
            Col(F::kUnits, "shares"),     Col(F::kPrice, "price"),   Col(F::kAmount, "amount"),
            Col(F::kFee, "fee"),          Col(F::kTax, "tax"),       Col(F::kCurrency, "currency")};
        x.dates = DateStyle::kIso;
        x.type_words = Words({{"SELL", T::kSell},
                              {"BUY", T::kBuy},
                              {"SAVINGS PLAN", T::kBuy},
                              {"DISTRIBUTION", T::kDividend},
                              {"DIVIDEND", T::kDividend}});
        x.signed_amounts = true;
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = Cp("flatex Depotumsätze");
        x.signature = {K("Buchtag"), K("ISIN"), K("Nominal"), K("Buchungsinformationen"),
                       K("TA-Nr.")};
        // There is no type column, so TypeOf searches the booking text for the type words instead.
        // The currency is taken from the column to the right of the first "Kurs".
        x.columns = {Col(F::kDate, "Buchtag"),     Col(F::kIsin, "ISIN"),
                     Col(F::kName, "Bezeichnung"), Col(F::kUnits, "Nominal"),
                     Col(F::kPrice, "Kurs"),       Col(F::kCurrency, "Kurs", 1, 1),
                     Col(F::kAmount, "Betrag"),    Col(F::kText, "Buchungsinformationen"),
                     Col(F::kId, "TA-Nr.")};
        // "VERKAUF" contains "KAUF" and must stay ahead of it, or sales would be booked as
        // purchases.
        x.type_words = Words({{"VERKAUF", T::kSell},
                              {"KAUF", T::kBuy},
                              {"SPARPLAN", T::kBuy},
                              {"ERTRAG", T::kDividend},
                              {"DIVIDENDE", T::kDividend},
                              {"AUSSCHÜTTUNG", T::kDividend}});
        x.signed_amounts = true;
        p.push_back(x);
    }
    {
        ImportPreset x;
        x.name = "Depotprogramm (CSV-Export)";
        x.signature = {K("Datum"),           K("Typ"),   K("Wert"),
                       K("Buchungswährung"), K("Stück"), K("Wertpapiername")};
        x.columns = {Col(F::kDate, "Datum"),   Col(F::kType, "Typ"),
                     Col(F::kAmount, "Wert"),  Col(F::kCurrency, "Buchungswährung"),
                     Col(F::kFee, "Gebühren"), Col(F::kTax, "Steuern"),
                     Col(F::kUnits, "Stück"),  Col(F::kIsin, "ISIN"),
                     Col(F::kWkn, "WKN"),      Col(F::kName, "Wertpapiername")};
        // Deliveries in and out are treated as purchases and sales. Amounts are not marked as
        // signed in this format, so of its lines just a dividend with a negative amount counts as
        // a reversal.
        x.type_words = Words({{"VERKAUF", T::kSell},
                              {"AUSLIEFERUNG", T::kSell},
                              {"KAUF", T::kBuy},
                              {"EINLIEFERUNG", T::kBuy},
                              {"DIVIDENDE", T::kDividend},
                              {"AUSSCHÜTTUNG", T::kDividend}});
        p.push_back(x);
    }
    return p;
}

// ---- the user's mapping file ----

struct FieldName {
    std::string_view word;
    ImportField field;
};
// The words are compared with the folded key of a mapping line, so they are written in capitals
// and in code page 850. Umlauts are accepted in both spellings. The literal "ST\x9a" ends before
// "CK" because the C would be read as a further hex digit.
constexpr FieldName kFieldNames[] = {
    {"DATUM", ImportField::kDate},
    {"TYP", ImportField::kType},
    {"ST\x9a"
     "CK",
     ImportField::kUnits},
    {"STUECK", ImportField::kUnits},
    {"NAME", ImportField::kName},
    {"WKN", ImportField::kWkn},
    {"ISIN", ImportField::kIsin},
    {"KURS", ImportField::kPrice},
    {"BETRAG", ImportField::kAmount},
    {"WERT", ImportField::kValue},
    {"GEB\x9a"
     "HR",
     ImportField::kFee},
    {"GEBUEHR", ImportField::kFee},
    {"STEUER", ImportField::kTax},
    {"W\x8e"
     "HRUNG",
     ImportField::kCurrency},
    {"WAEHRUNG", ImportField::kCurrency},
    {"ID", ImportField::kId},
    {"STATUS", ImportField::kStatus},
    {"TEXT", ImportField::kText},
};

// Splits at commas and folds each item for comparison. Empty items are dropped, so a trailing
// comma adds no word; an empty type word would be found in every cell. The start moves one past
// the end of the text after the last item, which ends the loop even for an empty text.
std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string item = FoldKey(text.substr(start, end - start));
        if (!item.empty()) out.push_back(item);
        start = end + 1;
    }
    return out;
}

// ---- reading the file ----

struct Columns {
    std::map<ImportField, int> index;  // 0-based
    // Gives -1 for a field that the format does not map or the header does not have. Cell answers
    // -1 with an empty string, so optional fields can be read as Cell(r, cols.Of(f)) without a
    // test.
    int Of(ImportField f) const {
        const auto it = index.find(f);
        return it == index.end() ? -1 : it->second;
    }
};

// Order and further columns do not matter, just that each signature name is present. An empty
// signature is refused, because the loop would otherwise accept the first line of any file.
bool MatchesHeader(const ImportPreset& p, const std::vector<std::string>& folded) {
    if (p.signature.empty()) return false;
    for (const auto& name : p.signature) {
        if (std::find(folded.begin(), folded.end(), name) == folded.end()) return false;
    }
    return true;
}

// Turns the rules of a format into cell positions for this one file. A field whose header is
// missing gets no entry, and the caller decides which fields it cannot do without.
Columns ResolveColumns(const ImportPreset& p, const std::vector<std::string>& folded) {
    Columns c;
    for (const ColumnRule& rule : p.columns) {
        int at = -1;
        if (rule.header.empty()) {
            // Column numbers count from 1, positions from 0. The number is not checked against the
            // header here; PlanImport later skips lines that do not reach the column.
            at = rule.number - 1;
        } else {
            int seen = 0;
            for (std::size_t i = 0; i < folded.size(); ++i) {
                // The counter rises only on an equal name, as the second half of the condition is
                // not evaluated otherwise. With occurrence 2 the first match sets it to 1 and the
                // search goes on to the second.
                if (folded[i] == rule.header && ++seen == rule.occurrence) {
                    at = static_cast<int>(i);
                    break;
                }
            }
            // Only for a header that was found: -1 plus an offset of 1 would silently point to the
            // first column.
            if (at >= 0) at += rule.offset;
        }
        // The first rule that resolves wins, so several rules for one field act as alternatives in
        // order of preference.
        if (at >= 0 && !c.index.contains(rule.field)) c.index[rule.field] = at;
    }
    return c;
}

std::string Cell(const CsvRecord& r, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= r.cells.size()) return {};
    return r.cells[static_cast<std::size_t>(index)];
}

std::string Ln(int line) {
    return "Zeile " + IntText(line) + ": ";
}

// Text for messages with a decimal comma: 1234.5 becomes "1234,50". The number itself is not
// changed by this.
std::string Amount(long double v, int decimals = 2) {
    std::string t = RealText(v, 0, decimals);
    for (char& ch : t) {
        if (ch == '.') ch = ',';
    }
    return t;
}

std::string CutField(std::string text, std::size_t limit, const char* what, int line,
                     std::vector<std::string>& notes) {
    text = Trim(text);
    // Code page 850 has one byte per character: the cut always falls between two.
    if (text.size() > limit) {
        // The note quotes the part that is kept, which is the text the new holding will show.
        notes.push_back(Ln(line) + what + " auf " + IntText(static_cast<long long>(limit)) +
                        Cp(" Zeichen gekürzt: ") + text.substr(0, limit));
        text.resize(limit);
    }
    return text;
}

// One data line, read and checked.
struct Row {
    int line = 0;
    std::string raw;
    TradeType type = TradeType::kNone;
    // A day number, so a difference of two is a count of days. It stays 0 without a date, which
    // only lines of a position list may have when they reach the planning.
    std::int32_t date = 0;
    bool has_date = false;
    long double units = 0;
    // The flags tell a value that was read from one that was not given, since both could be 0.
    // PlanBuy and PlanSell rely on them to choose where the price comes from.
    bool has_units = false;
    long double price = 0;
    bool has_price = false;
    long double amount = 0;
    bool has_amount = false;
    long double value = 0;
    bool has_value = false;
    long double fee = 0;
    long double tax = 0;
    std::string name, wkn, isin, currency, id;
    // Set in PlanImport from the sign of the amount: the line takes back another booking instead
    // of being one itself.
    bool reversal = false;
    // Set by PairReversals; a row with this flag is not booked.
    bool paired = false;
};

struct Reader {
    // The references belong to PlanImport, so a Reader must not outlive that call. It shares the
    // plan in order to record skipped lines while it reads.
    const ImportPreset& preset;
    const Columns& cols;
    ImportPlan& plan;

    // A missing column gives no value and is no error. A cell that cannot be parsed adds a skipped
    // line and sets bad. The caller has to test bad after the call, because the returned value
    // does not say whether the cell was faulty.
    std::optional<long double> Number(const CsvRecord& r, ImportField f, const char* what,
                                      bool& bad) {
        const int at = cols.Of(f);
        if (at < 0) return std::nullopt;
        const NumberCell n = ParseNumberCell(Cell(r, at), preset.numbers);
        if (!n.ok) {
            plan.skipped.push_back({r.line, std::string(what) + " ist keine Zahl: \"" +
                                                Cell(r, at).substr(0, 30) + "\""});
            bad = true;
        }
        return n.value;
    }

    // The type column is preferred, the booking text is the substitute. Words are searched inside
    // the cell, so "VERKAUF 10 STK" is recognised, and the first word of the list that fits
    // decides. If none fits the result is kNone and not a guess by sign; PlanImport then leaves
    // the line out. The sign of the units counts only for formats without a type column or without
    // words.
    TradeType TypeOf(const CsvRecord& r, long double units) const {
        const int type_col = cols.Of(ImportField::kType) >= 0 ? cols.Of(ImportField::kType)
                                                              : cols.Of(ImportField::kText);
        if (type_col >= 0 && !preset.type_words.empty()) {
            const std::string t = FoldKey(Cell(r, type_col));
            for (const auto& [word, type] : preset.type_words) {
                if (t.find(word) != std::string::npos) return type;
            }
            return TradeType::kNone;
        }
        if (preset.sale_by_negative_units) return units < 0 ? TradeType::kSell : TradeType::kBuy;
        return TradeType::kNone;
    }

    // Returns no row as soon as one cell is unreadable, with the reason already in plan.skipped.
    // Stopping at the first bad cell keeps it to one entry for the line, so the caller just goes
    // on to the next.
    std::optional<Row> Read(const CsvRecord& r) {
        Row row;
        row.line = r.line;
        row.raw = r.raw;
        bool bad = false;
        if (const auto u = Number(r, ImportField::kUnits, Cp("Stückzahl").c_str(), bad)) {
            row.units = *u;
            row.has_units = true;
        }
        if (bad) return std::nullopt;
        if (const auto v = Number(r, ImportField::kPrice, "Kurs", bad)) {
            row.price = *v;
            row.has_price = true;
        }
        if (bad) return std::nullopt;
        if (const auto v = Number(r, ImportField::kAmount, "Betrag", bad)) {
            row.amount = *v;
            row.has_amount = true;
        }
        if (bad) return std::nullopt;
        if (const auto v = Number(r, ImportField::kValue, "Wert", bad)) {
            row.value = *v;
            row.has_value = true;
        }
        if (bad) return std::nullopt;
        if (const auto v = Number(r, ImportField::kFee, Cp("Gebühr").c_str(), bad)) {
            // Fee and tax are kept without sign, whichever way the file writes a deduction: -4,90
            // and 4,90 both become 4.90. The price calculations add or subtract them explicitly.
            row.fee = *v < 0 ? -*v : *v;
        }
        if (bad) return std::nullopt;
        if (const auto v = Number(r, ImportField::kTax, "Steuer", bad)) {
            row.tax = *v < 0 ? -*v : *v;
        }
        if (bad) return std::nullopt;
        if (const int at = cols.Of(ImportField::kDate); at >= 0) {
            const DateCell d = ParseDateCell(Cell(r, at), preset.dates);
            if (!d.ok) {
                plan.skipped.push_back(
                    {r.line, "Datum unlesbar: \"" + Cell(r, at).substr(0, 30) + "\""});
                return std::nullopt;
            }
            // A cell that is in order but holds no day leaves has_date false. A transaction is
            // then skipped, while a position falls back to the default date.
            if (d.day) {
                row.date = *d.day;
                row.has_date = true;
            }
        }
        row.name = Cell(r, cols.Of(ImportField::kName));
        row.wkn = UpperCp850(Trim(Cell(r, cols.Of(ImportField::kWkn))));
        row.isin = UpperCp850(Trim(Cell(r, cols.Of(ImportField::kIsin))));
        row.currency = UpperCp850(Trim(Cell(r, cols.Of(ImportField::kCurrency))));
        row.id = Trim(Cell(r, cols.Of(ImportField::kId)));
        // Two dashes stand for an empty cell. Left in place they would become the key of a
        // security, and unrelated lines would share it.
        if (row.wkn == "--") row.wkn.clear();
        if (row.isin == "--") row.isin.clear();
        if (!row.isin.empty() && !LooksLikeIsin(row.isin)) {
            // A symbol column holds an ISIN for securities; anything else is no security.
            row.isin.clear();
        }
        if (row.currency.empty() || row.currency == "--") row.currency = "EUR";
        // The units still have their sign here, which TypeOf needs for formats that mark a sale
        // with a minus. The plan functions drop the sign later.
        row.type = TypeOf(r, row.units);
        return row;
    }
};

// The key under which a row looks for its lots and which PlanBuy gives to a new holding. A WKN
// from the file goes first; otherwise the key is derived from the ISIN in the same way each time,
// so a later import of the same security finds the holding again.
std::string KeyOf(const Row& row) {
    if (!row.wkn.empty()) return row.wkn;
    return WknFromIsin(row.isin);
}

// The holdings of the target depot per WKN field, for the sales and dividends.
struct Depot {
    // Refers to plan.result itself, so a change to a lot is a change to the plan. Positions are
    // stored instead of pointers because PlanBuy appends to the vector, which may move its
    // elements. For the same reason nothing may be erased from the list while a Depot is in use.
    std::vector<TAktie>& list;
    std::unordered_map<std::string, std::vector<std::size_t>> by_key;
    explicit Depot(std::vector<TAktie>& l) : list(l) {
        for (std::size_t i = 0; i < list.size(); ++i) Add(i);
    }
    void Add(std::size_t i) {
        if (list[i].Beobachten) return;  // a watch-only line holds no units
        // Trimmed and in capitals, as Reader::Read prepares the WKN of a row; otherwise the same
        // security would not be found.
        by_key[UpperCp850(Trim(list[i].WKN))].push_back(i);
    }
    // First in, first out: the earliest purchase first, the file's order among equals.
    std::vector<std::size_t> Lots(const std::string& key) {
        std::vector<std::size_t> lots;
        if (const auto it = by_key.find(key); it != by_key.end()) {
            for (std::size_t i : it->second) {
                // Lots sold out earlier in this plan are still in the list with zero units and
                // have to be passed over.
                if (UnitsMillionths(list[i]) > 0) lots.push_back(i);
            }
        }
        std::stable_sort(lots.begin(), lots.end(), [&](std::size_t a, std::size_t b) {
            return list[a].Kaufdatum < list[b].Kaufdatum;
        });
        return lots;
    }
};

// The units of a line in millionths, the form a holding keeps them in.
std::int64_t MillionthsOf(long double units) {
    // Whole millionths make sums and comparisons of units exact, so a sale of the full holding
    // really leaves zero. The sign is dropped, as some files write sales with negative units.
    return ToMillionths(units < 0 ? -units : units);
}

// 12500000 gives "12,500000" and, without the zeros at the end, "12,5". For 10000000 the zeros go
// up to the comma, which is then removed too, leaving "10". The comma stops the loop, so the zeros
// of whole numbers are kept.
std::string UnitsText(std::int64_t millionths) {
    std::string t = Amount(static_cast<long double>(millionths) / 1e6L, 6);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == ',') t.pop_back();
    return t;
}

// Adds one new holding for the row; existing lots of the same security are not merged with it,
// since each keeps its own date and price for the first-in, first-out sale. It makes no journal
// booking. False means the row was skipped and the plan has no new holding from it.
bool PlanBuy(const Row& row, const ImportRequest& req, Depot& depot, ImportPlan& plan) {
    const std::int64_t n = MillionthsOf(row.units);
    // The whole units must be more than nothing and below the largest 32-bit number, 2147483647.
    // The division drops the fraction, so the test looks at whole units only.
    if (n <= 0 || n / 1000000 >= std::numeric_limits<std::int32_t>::max()) {
        plan.skipped.push_back({row.line, Cp("keine Stückzahl (") + Amount(row.units, 6) + ")"});
        return false;
    }
    TAktie a;
    a.WKN = CutField(KeyOf(row), kWknLimit, "WKN", row.line, plan.notes);
    a.Name = CutField(row.name, kNameLimit, "Name", row.line, plan.notes);
    a.Waehrung =
        CutField(row.currency, kCurrencyLimit, Cp("Währung").c_str(), row.line, plan.notes);
    a.Faktor = 1.0L;
    SetUnitsMillionths(a, n);
    a.Depot = req.depot;
    a.Kaufdatum = row.has_date ? row.date : req.default_date;
    const long double units = row.units < 0 ? -row.units : row.units;
    // Price per unit from the best source there is: the stated price, else the purchase value
    // divided by units, else the amount paid less the fee. An amount of -1004,90 with a fee of
    // 4,90 for 10 units gives (1004.90 - 4.90) / 10 = 100. The fee is taken out because it is
    // stored separately in Gebuehr1. A stated price of 0 counts as not given, and without any
    // source the price is 0.
    long double price = 0;
    if (row.has_price && row.price != 0) {
        price = row.price < 0 ? -row.price : row.price;
    } else if (row.has_value && units > 0) {
        price = (row.value < 0 ? -row.value : row.value) / units;
    } else if (row.has_amount && units > 0) {
        const long double paid = row.amount < 0 ? -row.amount : row.amount;
        // A fee larger than the amount gives a price of 0 instead of a negative one.
        price = std::max<long double>(0, paid - row.fee) / units;
    }
    a.Stueckpreis = price;
    a.Gebuehr1 = RoundCents(row.fee);
    if (a.Waehrung != "EUR") {
        plan.notes.push_back(Ln(row.line) + Cp("Währung ") + a.Waehrung +
                             ": Devisenfaktor 1 angenommen, bitte im Bestand setzen");
    }
    // Only when the WKN field was derived from the ISIN. WriteImportPlan uses the pair to enter
    // the full ISIN in the table of securities, as the derived key alone does not contain it.
    if (!row.isin.empty() && row.wkn.empty()) plan.isins.emplace_back(a.WKN, row.isin);
    plan.result.push_back(a);
    // Indexed at once, so a sale or dividend further down in the same file finds the units just
    // bought.
    depot.Add(plan.result.size() - 1);
    ++plan.new_holdings;
    plan.created.push_back(Ln(row.line) + "Bestand " + UnitsText(n) + " " + a.WKN + " " + a.Name +
                           " zu " + Amount(price, 4) + " " + a.Waehrung);
    return true;
}

// Takes the units from the lots in the order of purchase and writes one booking for each lot
// touched. A sale of 15 from lots of 10 and 20 gives two bookings, over 10 and 5 units, and leaves
// 15 in the second lot.
bool PlanSell(const Row& row, const ImportRequest& req, Depot& depot, ImportPlan& plan) {
    const std::string key = KeyOf(row);
    const std::int64_t n = MillionthsOf(row.units);
    if (n <= 0) {
        plan.skipped.push_back({row.line, Cp("Verkauf ohne Stückzahl")});
        return false;
    }
    const std::vector<std::size_t> lots = depot.Lots(key);
    std::int64_t held = 0;
    for (std::size_t i : lots) held += UnitsMillionths(depot.list[i]);
    // Checked over all lots before the first one is changed: a sale is booked whole or not at all.
    // It also guarantees that the loop below brings the rest down to zero.
    if (held < n) {
        plan.skipped.push_back({row.line, "Verkauf von " + UnitsText(n) + Cp(" Stück ") + key +
                                              ", im Depot nur " + UnitsText(held)});
        return false;
    }
    long double price = row.has_price ? (row.price < 0 ? -row.price : row.price) : 0;
    if (price == 0 && row.has_amount) {
        // The amount is what was paid out, so fee and tax are added back to get the price: 990
        // paid out with 5 fee and 5 tax for 10 units gives 1000 / 10 = 100. The divisor cannot be
        // zero, as n was tested above.
        price = ((row.amount < 0 ? -row.amount : row.amount) + row.fee + row.tax) /
                (static_cast<long double>(n) / 1e6L);
    }
    std::int64_t left = n;
    for (std::size_t i : lots) {
        if (left == 0) break;
        TAktie& a = depot.list[i];
        const std::int64_t lot = UnitsMillionths(a);
        const std::int64_t take = std::min(left, lot);
        const long double take_units = static_cast<long double>(take) / 1e6L;
        // The fee is spread by units: 6,00 on a sale of 15 taken as 10 and 5 gives 4,00 and 2,00.
        const long double fees =
            row.fee * static_cast<long double>(take) / static_cast<long double>(n);
        // Made from the lot before its units are reduced below, so the booking describes the
        // holding as it was at the sale.
        Booking b = SaleBookingOf(a, take_units, price, fees);
        b.date = BookingDateOf(row.date);
        b.depot = req.depot_name;
        b.tage = row.date - a.Kaufdatum;
        // What is left in this lot, not in the depot as a whole.
        b.units_after = static_cast<long double>(lot - take) / 1e6L;
        plan.bookings.push_back(b);
        // A full sale sets the units to zero rather than erasing the entry, because the positions
        // held in Depot and in lots must stay valid. PlanImport removes such entries after the
        // last row.
        if (take == lot) {
            SetUnitsMillionths(a, 0);  // sold out: left out of the depot below
        } else {
            ApplySale(a, take_units);
        }
        left -= take;
    }
    ++plan.sales;
    plan.created.push_back(Ln(row.line) + "Verkauf " + UnitsText(n) + " " + key + " zu " +
                           Amount(price, 4));
    return true;
}

// Spreads one payment over all lots of the security that hold units at this point of the plan,
// with one booking for each lot. The units themselves do not change.
bool PlanDividend(const Row& row, const ImportRequest& req, Depot& depot, ImportPlan& plan) {
    const std::string key = KeyOf(row);
    const std::vector<std::size_t> lots = depot.Lots(key);
    std::int64_t held = 0;
    for (std::size_t i : lots) held += UnitsMillionths(depot.list[i]);
    // Besides giving the reason to the user, this keeps the weights below from dividing by zero.
    if (held == 0) {
        plan.skipped.push_back({row.line, "Dividende auf " + key + ": Wertpapier nicht im Depot"});
        return false;
    }
    // The file's amount is what reached the account; a dividend is booked gross with
    // the tax the bank withheld, as the dividend form books it, and the holding counts
    // the net amount.
    const long double net = row.amount < 0 ? -row.amount : row.amount;
    const long double tax = RoundCents(row.tax);
    long double booked = 0;
    long double booked_tax = 0;
    for (std::size_t k = 0; k < lots.size(); ++k) {
        TAktie& a = depot.list[lots[k]];
        // Shares by units; the last lot takes the rest, so the cents add up.
        const bool last = k + 1 == lots.size();
        const long double weight =
            static_cast<long double>(UnitsMillionths(a)) / static_cast<long double>(held);
        // 10,00 over three equal lots gives 3,33 and 3,33, and the last takes 10,00 - 6,66 = 3,34.
        // Rounding each share by itself would lose a cent. The tax is split in the same way.
        const long double share = last ? RoundCents(net) - booked : RoundCents(net * weight);
        const long double tax_share = last ? tax - booked_tax : RoundCents(tax * weight);
        booked += share;
        booked_tax += tax_share;
        // The gross amount is the net share plus its tax share: 75,00 paid out with 25,00 withheld
        // is booked as 100,00 with 25,00 tax. ApplyDividend then gets just the 75,00.
        Booking b = DividendBookingOf(a, RoundCents(share + tax_share), tax_share);
        b.date = BookingDateOf(row.date);
        b.depot = req.depot_name;
        b.tage = row.date - a.Kaufdatum;
        b.units_after = Units(a);
        plan.bookings.push_back(b);
        ApplyDividend(a, share);
    }
    ++plan.dividends;
    std::string line = Ln(row.line) + "Dividende " + key + " " + Amount(net) + " EUR";
    if (row.tax != 0) line += ", Steuer einbehalten " + Amount(row.tax) + " EUR";
    plan.created.push_back(line);
    return true;
}

// A reversal cancels the earlier (or later) line of the same kind, security, units and
// amount; both are left out with the other's line number.
void PairReversals(std::vector<Row>& rows, ImportPlan& plan) {
    // Candidates for a reversal, by type, security, units and amount, each list in the order of
    // the file. The date is not part of the key, so a reversal on a later day still finds its
    // booking.
    std::map<std::tuple<int, std::string, long long, long long>, std::vector<std::size_t>> open;
    // Signs are dropped because a reversal usually differs from its booking in just that. Units
    // and amount become whole millionths and cents, rounded by adding one half: 12.5 units give
    // 12500000 and 1234.56 gives 123456. Comparing the floating-point values directly could miss
    // equal figures.
    auto key_of = [](const Row& r) {
        const long double u = r.units < 0 ? -r.units : r.units;
        const long double a = r.amount < 0 ? -r.amount : r.amount;
        return std::make_tuple(static_cast<int>(r.type), KeyOf(r),
                               static_cast<long long>(u * 1e6L + 0.5L),
                               static_cast<long long>(a * 100 + 0.5L));
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].reversal) open[key_of(rows[i])].push_back(i);
    }
    for (Row& r : rows) {
        if (!r.reversal) continue;
        // Creates an empty list for a key that no ordinary row has, which the next test then
        // treats as having no counterpart.
        auto& candidates = open[key_of(r)];
        if (candidates.empty()) {
            plan.skipped.push_back({r.line, "Storno ohne Gegenbuchung in der Datei"});
            r.paired = true;
            continue;
        }
        Row& other = rows[candidates.front()];
        // Each booking can be cancelled once. Of two equal purchases and one reversal, the first
        // purchase goes and the second is booked.
        candidates.erase(candidates.begin());
        r.paired = other.paired = true;
        plan.skipped.push_back({r.line, "Storno von Zeile " + IntText(other.line)});
        plan.skipped.push_back({other.line, "storniert durch Zeile " + IntText(r.line)});
    }
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid.
// PlanImport takes a copy in order to append the user's formats.
const std::vector<ImportPreset>& BuiltinPresets() {
    static const std::vector<ImportPreset> presets = MakePresets();
    return presets;
}

// Reads sections that start with [Name] and hold lines of the form key=value. A mistake discards
// its whole section, yet reading goes on, so the user gets all messages at once and the other
// sections remain usable. Errors may be null if nobody wants the messages.
std::vector<ImportPreset> ParseMappingText(std::string_view text,
                                           std::vector<std::string>* errors) {
    const std::string cp = DecodeForeignText(text).text;
    std::vector<ImportPreset> out;
    std::optional<ImportPreset> current;
    bool broken = false;
    // Closes the open section and keeps it if it had no mistake. It has to run at each new [Name]
    // and once more after the last line. A section whose columns are all given by number is
    // refused, since nothing in it could recognise the header.
    auto finish = [&] {
        if (current && !broken) {
            if (current->signature.empty()) {
                if (errors != nullptr) {
                    errors->push_back(current->name +
                                      ": keine Spalte mit Namen, an der die "
                                      "Kopfzeile zu erkennen ist");
                }
            } else {
                out.push_back(*current);
            }
        }
        current.reset();
        broken = false;
    };
    auto fail = [&](int line, const std::string& why) {
        if (errors != nullptr) errors->push_back(std::string(kMappingFile) + " " + Ln(line) + why);
        broken = true;
    };
    int line_no = 0;
    std::size_t start = 0;
    while (start < cp.size()) {
        std::size_t end = cp.find('\n', start);
        if (end == std::string::npos) end = cp.size();
        std::string line = Trim(cp.substr(start, end - start));
        start = end + 1;
        // Blank lines and comments are counted too, so the number in a message is the one an
        // editor shows.
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            finish();
            current = ImportPreset{};
            current->name = Trim(line.substr(1, line.size() - 2));
            current->dates = DateStyle::kAuto;
            current->numbers = NumberStyle::kAuto;
            continue;
        }
        if (!current) {
            fail(line_no, "Zeile vor dem ersten [Namen]");
            // No section is open that could be discarded, so the flag fail has just set is cleared
            // again.
            broken = false;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            fail(line_no, "kein \"=\"");
            continue;
        }
        const std::string key = FoldKey(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        const std::string fv = FoldKey(value);
        if (key == "ART") {
            if (fv == "BESTAND") {
                current->kind = ImportKind::kPositions;
            } else if (fv == Cp("UMSÄTZE") || fv == "UMSAETZE") {
                current->kind = ImportKind::kTransactions;
            } else {
                fail(line_no, Cp("Art ist \"Bestand\" oder \"Umsätze\""));
            }
        } else if (key == "ZAHLEN") {
            if (fv == "1.234,56") {
                current->numbers = NumberStyle::kGerman;
            } else if (fv == "1,234.56") {
                current->numbers = NumberStyle::kEnglish;
            } else {
                fail(line_no, "Zahlen ist \"1.234,56\" oder \"1,234.56\"");
            }
        } else if (key == "DATUM-FORMAT" || key == "DATUMSFORMAT") {
            if (fv == "TT.MM.JJJJ") {
                current->dates = DateStyle::kDayMonthYear;
            } else if (fv == "JJJJ-MM-TT") {
                current->dates = DateStyle::kIso;
            } else {
                fail(line_no, "Datumsformat ist \"TT.MM.JJJJ\" oder \"JJJJ-MM-TT\"");
            }
        } else if (key == "KAUF" || key == "VERKAUF" || key == "DIVIDENDE") {
            // The words are added to those already there, so a key may appear more than once in a
            // section.
            const TradeType t = key == "KAUF"      ? TradeType::kBuy
                                : key == "VERKAUF" ? TradeType::kSell
                                                   : TradeType::kDividend;
            // Sorting after each such line makes the order of the keys in the file irrelevant:
            // with Kauf given first and Verkauf second, the seven letters of "VERKAUF" still move
            // ahead of the four of "KAUF".
            for (const std::string& w : SplitList(value)) current->type_words.emplace_back(w, t);
            // Longer words first, so "Verkauf" is not read as "Kauf".
            std::stable_sort(
                current->type_words.begin(), current->type_words.end(),
                [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        } else if (key == "VERKAUF BEI MINUS") {
            // Any value other than "Ja" means no, without a message.
            current->sale_by_negative_units = fv == "JA";
        } else {
            const FieldName* field = nullptr;
            for (const FieldName& f : kFieldNames) {
                if (key == f.word) field = &f;
            }
            if (field == nullptr) {
                fail(line_no, "unbekanntes Feld \"" + Trim(line.substr(0, eq)) + "\"");
                continue;
            }
            ColumnRule rule{field->field, {}, 1, 0, 0};
            // "#3" means the third column, whatever its header says. Digits are added up from the
            // left, so "#12" goes from 1 to 12.
            if (!value.empty() && value[0] == '#') {
                int n = 0;
                for (char c : value.substr(1)) {
                    // The size is tested before the next digit is added, so n cannot overflow
                    // however long the number is. A character that is not a digit sets -1; a "#"
                    // alone and "#0" leave 0. All of these are refused below.
                    if (c < '0' || c > '9' || n > 1000) {
                        n = -1;
                        break;
                    }
                    n = n * 10 + (c - '0');
                }
                if (n <= 0) {
                    fail(line_no, "Spaltennummer nach \"#\" ist eine Zahl ab 1");
                    continue;
                }
                rule.number = n;
            } else {
                rule.header = fv;
                if (rule.header.empty()) {
                    fail(line_no, "Spaltenname fehlt");
                    continue;
                }
                // Each column given by name must therefore be in the header for the format to be
                // recognised. Numbered columns add nothing to the signature.
                current->signature.push_back(rule.header);
            }
            current->columns.push_back(rule);
        }
    }
    finish();
    return out;
}

// A file that cannot be read simply means no user formats. Mistakes go to the log, while the
// sections without mistakes are still returned.
std::vector<ImportPreset> ReadUserPresets() {
    std::string bytes;
    if (ReadFileBytes(ProgramDir() + kMappingFile, bytes, "ReadUserPresets") != 0) return {};
    std::vector<std::string> errors;
    std::vector<ImportPreset> presets = ParseMappingText(bytes, &errors);
    for (const std::string& e : errors) WriteLog(e);
    return presets;
}

// Entries have the form "format;ID", as PlanImport builds them for its comparison with known_ids.
// A missing file is normal before the first import and gives an empty set without a log entry;
// other read errors are logged.
std::set<std::string> ReadImportIds() {
    std::set<std::string> ids;
    std::string bytes;
    const int err = ReadFileBytes(ProgramDir() + kImportIdsFile, bytes, "ReadImportIds");
    if (err != 0) {
        if (err != ENOENT) WriteLog(std::string(kImportIdsFile) + ": nicht lesbar");
        return ids;
    }
    const std::string text = FromUtf8(bytes);
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The heading is recognised only on the first line. If the file has none, its first line
        // is taken as an ID like the rest.
        if (first && line == "Format;ID") {
            first = false;
            continue;
        }
        first = false;
        if (!line.empty()) ids.insert(line);
    }
    return ids;
}

// Writes the whole file anew, old content plus the new lines, and returns 0 or an error number.
// With no IDs the file is not touched.
int AppendImportIds(const std::vector<std::string>& ids) {
    if (ids.empty()) return 0;
    const std::string path = ProgramDir() + kImportIdsFile;
    std::string old;
    const int err = ReadFileBytes(path, old, "AppendImportIds");
    // Only a missing file may be treated as empty. After any other read error the file would be
    // written without its old IDs, and bookings already imported would be taken in again.
    if (err != 0 && err != ENOENT) return err;
    if (old.empty()) old = "Format;ID\r\n";
    // If the last line has no line end, the first new ID would be joined to it and neither would
    // be recognised later.
    if (old.back() != '\n') old += "\r\n";
    for (const std::string& id : ids) old += ToUtf8(id) + "\r\n";
    try {
        AtomicFile file(path, "AppendImportIds", {}, Durability::kSynced);
        file.Write(old);
        file.Commit();
    } catch (const FatalError&) {
        return EIO;
    }
    return 0;
}

// Tests the form only: twelve characters, two capital letters, nine letters or digits, one digit.
// The check digit is not calculated. Small letters fail, so the text must be in capitals first, as
// Reader::Read makes it.
bool LooksLikeIsin(std::string_view text) {
    if (text.size() != 12) return false;
    for (std::size_t i = 0; i < 12; ++i) {
        const char c = text[i];
        const bool letter = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        if (i < 2 ? !letter : !(letter || digit)) return false;
    }
    return text[11] >= '0' && text[11] <= '9';
}

// A German ISIN contains the WKN in its characters 6 to 11: "DE0001234567" gives "123456". Others
// have none, so the first ten characters serve as the key, "US1234567890" giving "US12345678",
// which just fits kWknLimit. An empty text stays empty.
std::string WknFromIsin(std::string_view isin) {
    if (isin.size() == 12 && isin.starts_with("DE")) return std::string(isin.substr(5, 6));
    return std::string(isin.substr(0, 10));
}

// Builds the whole plan in memory and writes no file. A file that cannot be used at all ends here
// with plan.error set; a single line that cannot be used goes to plan.skipped with its reason, and
// the rest goes on.
ImportPlan PlanImport(std::string_view bytes, const ImportRequest& req) {
    ImportPlan plan;
    plan.depot = req.depot;
    plan.depot_name = req.depot_name;
    // All changes go to this copy. The holdings shown by the program stay as they are until
    // WriteImportPlan takes the result over.
    plan.result = req.holdings;
    if (bytes.size() > kImportFileLimit) {
        plan.error = Cp("Datei größer als ") +
                     IntText(static_cast<long long>(kImportFileLimit >> 20)) +
                     " MB: keine Bankdatei";
        return plan;
    }
    if (bytes.empty()) {
        plan.error = "Datei ist leer";
        return plan;
    }
    if (LooksBinary(bytes)) {
        plan.error = "keine Textdatei (Bin\x84rdaten): keine CSV-Datei";
        return plan;
    }
    const ForeignText text = DecodeForeignText(bytes);
    plan.encoding = text.encoding;
    plan.separator = SniffSeparator(text.text);
    const std::vector<CsvRecord> records = SplitCsv(text.text, plan.separator);

    // The chosen format is remembered as a pointer into this vector, so nothing may be added to it
    // after the search below.
    std::vector<ImportPreset> presets = BuiltinPresets();
    presets.insert(presets.end(), req.user_presets.begin(), req.user_presets.end());
    const ImportPreset* preset = nullptr;
    std::size_t header = 0;
    std::vector<std::string> folded;
    // The header need not be the first line, as title lines may come before it. The loop stops at
    // the first match, so folded then still holds the header cells, which ResolveColumns needs.
    for (std::size_t i = 0; i < records.size() && preset == nullptr; ++i) {
        folded.clear();
        for (const auto& c : records[i].cells) folded.push_back(FoldKey(c));
        // User formats go first: a user who wrote one for a file means it.
        for (auto it = presets.rbegin(); it != presets.rend(); ++it) {
            if (MatchesHeader(*it, folded)) {
                preset = &*it;
                header = i;
                break;
            }
        }
    }
    if (preset == nullptr) {
        std::string tried;
        for (const auto& p : presets) tried += (tried.empty() ? "" : ", ") + p.name;
        plan.error = "Unbekanntes Format, keine Kopfzeile erkannt. Versucht: " + tried +
                     ". Eine eigene Zuordnung in " + kMappingFile +
                     " beschreibt jede andere Datei (siehe README).";
        return plan;
    }
    plan.format = preset->name;
    plan.kind = preset->kind;
    const Columns cols = ResolveColumns(*preset, folded);
    // A matching signature does not ensure these columns, since a user's mapping may name any set
    // of fields. Position lists pass without a date because the request brings a default one.
    const bool has_key = cols.Of(ImportField::kWkn) >= 0 || cols.Of(ImportField::kIsin) >= 0;
    if (!has_key || cols.Of(ImportField::kUnits) < 0 ||
        (plan.kind == ImportKind::kTransactions && cols.Of(ImportField::kDate) < 0)) {
        plan.error = plan.format + ": die Kopfzeile nennt nicht Datum, " + Cp("Stück") +
                     " und WKN oder ISIN";
        return plan;
    }
    // The rightmost column in use. A line has to reach it: with position 6 it needs at least 7
    // cells. Columns to the right of it that no rule uses may be missing.
    int max_col = 0;
    for (const auto& [f, at] : cols.index) max_col = std::max(max_col, at);

    Reader reader{*preset, cols, plan};
    std::vector<Row> rows;
    std::unordered_map<std::string, int> seen_raw;
    std::unordered_map<std::string, int> seen_id;
    const bool with_ids = cols.Of(ImportField::kId) >= 0;
    for (std::size_t i = header + 1; i < records.size(); ++i) {
        const CsvRecord& r = records[i];
        bool blank = true;
        // Lines that hold nothing but separators are passed over without counting as data or being
        // reported.
        for (const auto& c : r.cells) blank = blank && c.empty();
        if (blank) continue;
        ++plan.data_lines;
        if (static_cast<int>(r.cells.size()) <= max_col) {
            // A footer ("Gesamtdepotwert;12.345,67") or a cut line.
            plan.skipped.push_back(
                {r.line, "zu wenige Spalten (" + IntText(static_cast<long long>(r.cells.size())) +
                             " statt " + IntText(max_col + 1) + "): " + r.raw.substr(0, 40)});
            continue;
        }
        if (const int at = cols.Of(ImportField::kStatus); at >= 0) {
            const std::string status = FoldKey(Cell(r, at));
            bool done = true;
            // Parts of words, so that "CANCELLED" and "CANCELED" are both caught by "CANCEL". A
            // status with none of these words, also an unknown or empty one, lets the line
            // through.
            for (const char* word : {"CANCEL", "REJECT", "PENDING", "FAIL", "EXPIRED"}) {
                done = done && status.find(word) == std::string::npos;
            }
            if (!done) {
                plan.skipped.push_back({r.line, "Status " + Cell(r, at) + ": keine Buchung"});
                continue;
            }
        }
        std::optional<Row> row = reader.Read(r);
        if (!row) continue;
        if (row->wkn.empty() && row->isin.empty()) {
            plan.skipped.push_back(
                {r.line, "ohne WKN/ISIN (Konto-, Summen- oder Textzeile): " + r.raw.substr(0, 40)});
            continue;
        }
        if (plan.kind == ImportKind::kTransactions) {
            if (row->type == TradeType::kNone) {
                plan.skipped.push_back({r.line,
                                        "keine Wertpapierbuchung (Kauf, Verkauf, "
                                        "Dividende): " +
                                            r.raw.substr(0, 40)});
                continue;
            }
            if (!row->has_date) {
                plan.skipped.push_back({r.line, "ohne Datum"});
                continue;
            }
        }
        // An ID from an earlier import is just counted, and one repeated within the file is
        // skipped with the line of its first use. Rows without an ID are compared by their raw
        // text, and equal ones are both taken, because two identical trades can be real; the user
        // gets a note instead.
        if (with_ids && !row->id.empty()) {
            // The format name keeps equal numbers from different banks apart.
            const std::string id = plan.format + ";" + row->id;
            if (req.known_ids.contains(id)) {
                ++plan.seen_before;
                continue;
            }
            if (const auto it = seen_id.find(id); it != seen_id.end()) {
                plan.skipped.push_back(
                    {r.line, "ID " + row->id + " schon in Zeile " + IntText(it->second)});
                continue;
            }
            seen_id.emplace(id, r.line);
        } else if (const auto it = seen_raw.find(r.raw); it != seen_raw.end()) {
            plan.notes.push_back(Ln(r.line) + "gleicht Zeile " + IntText(it->second) +
                                 Cp(" (die Datei hat keine Buchungs-ID): beide übernommen"));
        } else {
            seen_raw.emplace(r.raw, r.line);
        }
        if (plan.kind == ImportKind::kPositions) {
            if (!row->has_units || row->units <= 0) {
                plan.skipped.push_back({r.line, row->has_units && row->units < 0
                                                    ? Cp("negative Stückzahl")
                                                    : Cp("ohne Stückzahl")});
                continue;
            }
            // From here a position is handled like a purchase, and PlanBuy creates its holding.
            row->type = TradeType::kBuy;
        } else if (preset->signed_amounts && row->has_amount) {
            // With signed amounts a purchase is negative and anything else positive; the opposite
            // marks a reversal. BUY with -500 is booked, BUY with +500 takes one back. An amount
            // of 0 is never a reversal.
            row->reversal = (row->type == TradeType::kBuy && row->amount > 0) ||
                            (row->type != TradeType::kBuy && row->amount < 0);
        } else if (row->type == TradeType::kDividend && row->amount < 0) {
            row->reversal = true;
        }
        rows.push_back(std::move(*row));
    }
    // Runs before the rows are sorted by date, so that of several equal bookings the first in the
    // file is the one cancelled.
    PairReversals(rows, plan);
    // Bookings in the order they happened: banks list the newest first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.date < b.date; });
    Depot depot(plan.result);
    for (const Row& row : rows) {
        bool done = row.paired;
        // A paired row is sent to the empty case, so done keeps the value true it was given above
        // and the ID of a cancelled booking is remembered.
        switch (row.paired ? TradeType::kNone : row.type) {
            case TradeType::kBuy:
                done = PlanBuy(row, req, depot, plan);
                break;
            case TradeType::kSell:
                done = PlanSell(row, req, depot, plan);
                break;
            case TradeType::kDividend:
                done = PlanDividend(row, req, depot, plan);
                break;
            case TradeType::kNone:
                break;
        }
        // Only what was booked (or cancelled out) is remembered: a line left out for a
        // reason comes again with the next import, when the reason may be gone.
        if (done && with_ids && !row.id.empty()) plan.new_ids.push_back(plan.format + ";" + row.id);
    }
    // Only now, after the last row, because the positions in Depot would shift. Watch-only lines
    // hold no units by nature and stay.
    std::erase_if(plan.result,
                  [](const TAktie& a) { return UnitsMillionths(a) == 0 && !a.Beobachten; });
    // The entries come from three passes, reading, pairing and planning, so they are put back into
    // the order of the file.
    std::stable_sort(plan.skipped.begin(), plan.skipped.end(),
                     [](const SkippedLine& a, const SkippedLine& b) { return a.line < b.line; });
    return plan;
}

namespace {

// FNV-1a over the bytes of "Depot.Dat": tells at the next start whether the import's
// save of the depot happened.
std::uint64_t Fingerprint(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : bytes) {
        // The cast matters where char is signed: a byte above 127 would otherwise set the upper
        // bits as well and give a different hash. The value is stored in the marker file, so the
        // calculation must stay the same from one start to the next.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

std::string MarkerPath() {
    return ProgramDir() + kOpenImportFile;
}

// Called before the depot is saved and again at the next start; equal values mean the file was not
// changed in between.
std::uint64_t DepotFingerprint() {
    std::string bytes;
    ReadFileBytes(DepotFilePath(), bytes, "Import", std::size_t{1} << 40);
    return Fingerprint(bytes);
}

void RemoveMarker() {
    EraseFile(MarkerPath());
}

}  // namespace

// Carries out a plan in an order that can be undone or completed at each point. On failure the
// result names the error and the file at which it happened. An error other than ids_error means
// the import was not taken over.
ImportWriteResult WriteImportPlan(const ImportPlan& plan, bool with_retry) {
    ImportWriteResult out;
    // The plan contains the complete list of holdings of one depot. If another depot has been
    // opened since, writing it would replace that depot's holdings.
    if (!plan.Ok() || CurrentDepot != plan.depot) {
        out.error = EINVAL;
        out.step = kDepotFile;
        return out;
    }
    if (BookingOpen() || FileExists(MarkerPath())) {
        // An earlier change is not finished: the next start completes it first.
        out.error = EBUSY;
        out.step = FileExists(MarkerPath()) ? kOpenImportFile : kOpenBookingFile;
        return out;
    }
    JournalEnd end;
    if (const int err = InspectJournal(end); err != 0) {
        out.error = err;
        out.step = kJournalFile;
        return out;
    }
    std::vector<Booking> bookings = plan.bookings;
    std::int32_t number = end.last_number;
    // Numbers continue after the last one in the journal. They are given here and not in the plan,
    // because other bookings may have been made since the plan was built.
    for (Booking& b : bookings) b.number = ++number;

    // The marker first: where the journal ended and what "Depot.Dat" was, so that a
    // start after a fault takes back the lines of an import whose depot never came.
    std::string marker = "Import\r\n" + std::to_string(end.size) + "\r\n" +
                         std::to_string(DepotFingerprint()) + "\r\n";
    // The IDs stand from the fourth line on, so that CompleteOpenImport can add them if the
    // program stops after the depot was saved but before the ID list was.
    for (const std::string& id : plan.new_ids) marker += ToUtf8(id) + "\r\n";
    try {
        AtomicFile file(MarkerPath(), "WriteImportPlan", {}, Durability::kSynced);
        file.Write(marker);
        file.Commit();
    } catch (const FatalError&) {
        out.error = EIO;
        out.step = kOpenImportFile;
        return out;
    }
    // A plan with purchases only has no bookings, and the journal is then left alone.
    if (!bookings.empty()) {
        bool cut_back = true;
        if (const int err = AppendJournalLines(bookings, end, cut_back); err != 0) {
            // Cut back: nothing of the import is anywhere. Else the marker stays and
            // the next start cuts the lines.
            if (cut_back) RemoveMarker();
            out.error = err;
            out.step = kJournalFile;
            return out;
        }
    }
    // The old list is kept for the case that saving fails.
    std::vector<TAktie> before = std::move(Holdings);
    Holdings = plan.result;
    // SaveDepot tells only success or failure, so its failure is reported as EIO; the error number
    // of TrySaveDepot is passed on.
    const int save_error = with_retry ? (SaveDepot() ? 0 : EIO) : TrySaveDepot();
    if (save_error != 0) {
        // Taken back as a sale whose depot cannot be saved: the old list, the lines cut.
        Holdings = std::move(before);
        // The marker goes only if the journal is back at its old length. Otherwise it stays, and
        // CompleteOpenImport tries the cut again at the next start.
        if (bookings.empty() || CutJournal(end.size) == 0) RemoveMarker();
        out.error = save_error;
        out.step = kDepotFile;
        return out;
    }
    if (!plan.isins.empty()) {
        // The ISIN of a security known to the file only by it goes to the table of
        // securities beside the WKN field chosen for it, where the price sources find it.
        SecuritiesFile securities = ReadSecurities();
        for (const auto& [wkn, isin] : plan.isins) {
            WriteLog("Import: ISIN " + isin + " als WKN " + wkn);
            const int by_isin = securities.table.FindIsin(isin);
            // An entry that already has this ISIN is used first; looking by WKN alone could create
            // a second entry for the same security. Below, just empty cells are filled, so data
            // already in the table is not overwritten.
            const int row = by_isin >= 0 ? by_isin : securities.table.EnsureWkn(wkn);
            if (row < 0) continue;
            if (securities.table.Get(row, kColumnIsin).empty()) {
                securities.table.Set(row, kColumnIsin, isin);
            }
            if (securities.table.Get(row, kColumnWkn).empty()) {
                securities.table.Set(row, kColumnWkn, wkn);
            }
        }
        // A table that cannot be written is logged and reported by its writer; the
        // import itself stands.
        SaveSecurities(securities);
    }
    // Depot and journal are already written at this point, so a failure is reported in ids_error
    // and does not undo the import.
    if (const int err = AppendImportIds(plan.new_ids); err != 0) {
        WriteLog(std::string(kImportIdsFile) + " nicht geschrieben: Fehler " + IntText(err));
        out.ids_error = err;
    }
    RemoveMarker();
    return out;
}

// Finishes or takes back an import that was interrupted. The marker holds the word "Import", the
// old journal length, the old fingerprint of the depot and then the IDs. The same fingerprint
// means the depot was never saved, so the journal lines must go; a different one means it was
// saved and at most the IDs are missing. Without a marker there is nothing to do.
void CompleteOpenImport() {
    std::string bytes;
    if (ReadFileBytes(MarkerPath(), bytes, "CompleteOpenImport") != 0) return;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find('\n', start);
        if (stop == std::string::npos) stop = bytes.size();
        std::string line = bytes.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = stop + 1;
    }
    if (lines.size() < 3 || lines[0] != "Import") {
        // A marker cut short was written before the journal was touched.
        WriteLog(std::string(kOpenImportFile) + " unvollst\x84ndig: entfernt");
        RemoveMarker();
        return;
    }
    // The leading zero keeps std::stoll from throwing on an empty line and does not change a
    // number, as the base is 10: "04711" is 4711.
    const std::int64_t journal_size = std::stoll("0" + lines[1]);
    if (std::to_string(DepotFingerprint()) == lines[2]) {
        // "Depot.Dat" is as before the import: its journal lines go again.
        std::string tail;
        // Nothing beyond the old length means the program stopped before it wrote to the journal,
        // and no cut is needed.
        if (ReadJournalFrom(journal_size, tail) == 0 && !tail.empty() &&
            CutJournal(journal_size) != 0) {
            return;  // the marker stays for the next start
        }
        WriteLog(
            "Import nicht abgeschlossen: Buchungen zur\x81"
            "ckgenommen");
    } else {
        std::vector<std::string> ids;
        for (std::size_t i = 3; i < lines.size(); ++i) {
            if (!lines[i].empty()) ids.push_back(FromUtf8(lines[i]));
        }
        const std::set<std::string> known = ReadImportIds();
        // The stop may have come after the IDs were written and before the marker was removed;
        // without this step they would be listed twice.
        std::erase_if(ids, [&](const std::string& id) { return known.contains(id); });
        // If the IDs cannot be written the marker stays, so the next start tries again.
        if (AppendImportIds(ids) != 0) return;
        WriteLog("Import abgeschlossen: Buchungs-IDs nachgetragen");
    }
    RemoveMarker();
}

// Text lines for the screen, none longer than width; a line that would be is cut off. The width
// must be greater than 2, because the reason for a refusal is indented by two blanks and each pass
// of its loop has to take at least one character.
std::vector<std::string> PlanSummary(const ImportPlan& plan, std::size_t width) {
    std::vector<std::string> out;
    auto add = [&](std::string line) {
        if (line.size() > width) line.resize(width);
        out.push_back(std::move(line));
    };
    if (!plan.Ok()) {
        add(Cp("Import nicht möglich:"));
        // The reason may be long: broken into lines at blanks.
        std::string rest = plan.error;
        while (!rest.empty()) {
            // With a width of 40, up to 38 characters are taken, back to the last blank within
            // reach. A word longer than that has no such blank and is cut hard, so the loop always
            // gets on.
            std::size_t cut = rest.size() <= width - 2 ? rest.size() : rest.rfind(' ', width - 2);
            if (cut == std::string::npos || cut == 0) cut = std::min(rest.size(), width - 2);
            add("  " + rest.substr(0, cut));
            rest = Trim(rest.substr(cut));
        }
        return out;
    }
    add("Format: " + plan.format + " (" + EncodingName(plan.encoding) + ", Trenner " +
        (plan.separator == '\t' ? std::string("Tab") : std::string(1, plan.separator)) + ")");
    add("Zieldepot: " + IntText(plan.depot) + " " + plan.depot_name);
    add(IntText(plan.new_holdings) + Cp(" Bestände neu, ") + IntText(plan.sales) +
        Cp(" Verkäufe, ") + IntText(plan.dividends) + " Dividenden, " +
        IntText(static_cast<long long>(plan.bookings.size())) + " Buchungen im Journal");
    if (plan.seen_before > 0) {
        add(IntText(plan.seen_before) + " Zeilen schon importiert (gleiche Buchungs-ID)");
    }
    add(IntText(static_cast<long long>(plan.skipped.size())) + " Zeilen ausgelassen");
    // The first character tells the kinds apart: "+" for what will be booked, "!" for notes and
    // "-" for lines left out. Only the last need their line number added here, as the other texts
    // already begin with it.
    for (const auto& line : plan.created) add("+ " + line);
    for (const auto& note : plan.notes) add("! " + note);
    for (const auto& s : plan.skipped) add("- " + Ln(s.line) + s.reason);
    for (const auto& [wkn, isin] : plan.isins) add("  ISIN " + isin + " als WKN " + wkn);
    return out;
}

}  // namespace mardun
