/*
 * Joins the depot lines and the table of securities into the callbacks and lots the tax
 * computation works from. A key's type comes from TypeInRow, which lays the table's Art and Ertrag
 * over a default; SecurityTypes keeps the results of Of by key and sends a doubtful one to the log
 * through LogOnce. HoldingTaxSources shares one SecurityTypes and one map of history keys with its
 * callbacks, so copies of a TaxSources use the same cache. The LogOnce is held by pointer and must
 * outlive them.
 */
#include "core/tax_sources.h"

#include <chrono>
#include <map>
#include <memory>

#include "core/aktie.h"
#include "core/history.h"
#include "core/log.h"
#include "core/strings.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

// Marks a holding without a purchase day; HoldingTaxSources gives such a lot 1 January 1900, the
// same date as day number 0.
constexpr std::int32_t kNoDate = 65535;

// A purchase day number (days since 1 January 1900) as a date.
BookingDate DateOfKaufdatum(std::int32_t n) {
    using namespace std::chrono;
    // Day 31 is 1 February 1900 and day 36524 is 1 January 2000; sys_days takes care of month
    // lengths and leap years.
    const year_month_day ymd{sys_days{year{1900} / January / 1} + days{n}};
    return {static_cast<std::int32_t>(static_cast<unsigned>(ymd.day())),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::int32_t>(ymd.year())};
}

}  // namespace

SecurityType DefaultSecurityType(const TAktie& a) {
    if (a.Boerse == "DFK") return {SecurityKind::kSonstigerFonds, false};
    return {};
}

namespace {

struct TableType {
    SecurityType type;
    bool art_set = false;  // the table's Art decided the kind
    std::string why;       // what could not be read, for the log
};

// The type in row of the table over fallback: an Art it cannot read keeps the
// fallback's kind, an Ertrag missing or unreadable makes a fund a distributing one.
TableType TypeInRow(const SecuritiesTable& table, int row, SecurityType fallback) {
    TableType t{fallback, false, {}};
    // Without a row the fallback stands whole and why stays empty; Find words the missing row
    // itself.
    if (row < 0) return t;
    // The table's cells are UTF-8, while the parsers and the texts built here use code page 850.
    const std::string art = FromUtf8(table.Get(row, kColumnArt));
    if (!Trim(art).empty()) {
        if (const auto kind = ParseSecurityKind(art)) {
            t.type.kind = *kind;
            t.art_set = true;
        } else {
            t.why = "Art \"" + art + "\" unbekannt";
        }
    }
    const std::string ertrag = FromUtf8(table.Get(row, kColumnErtrag));
    // Tested after Art has settled the kind, because Ertrag counts only for a fund: a row with
    // "Aktie" and "thesaurierend" ends as not accumulating, without a message.
    if (!IsFund(t.type.kind)) {
        t.type.accumulating = false;
    } else if (const auto accumulating = ParseFundIncome(ertrag)) {
        t.type.accumulating = *accumulating;
    } else {
        // A distributing fund is taxed on what it pays out; no Vorabpauschale is
        // assumed that the user has not said the fund owes.
        t.type.accumulating = false;
        // An empty Ertrag passes silently; only a text that cannot be read is reported, after a
        // comma if Art was unreadable too.
        if (!Trim(ertrag).empty()) {
            t.why += std::string(t.why.empty() ? "" : ", ") + "Ertrag \"" + ertrag + "\" unbekannt";
        }
    }
    return t;
}

std::string KeyOf(const TAktie& a) {
    return a.WKN.empty() ? a.Symbol : a.WKN;
}

}  // namespace

SecurityType HoldingSecurityType(const SecuritiesTable& table, const TAktie& a,
                                 bool* set_in_table) {
    // A holding without a WKN is not looked up, so its default stands and set_in_table becomes
    // false.
    const int row = a.WKN.empty() ? -1 : table.FindWkn(a.WKN);
    const TableType t = TypeInRow(table, row, DefaultSecurityType(a));
    if (set_in_table != nullptr) *set_in_table = t.art_set;
    return t.type;
}

bool SetSecurityType(SecuritiesTable& table, std::string_view wkn, SecurityType type) {
    const int row = table.EnsureWkn(wkn);
    if (row < 0) return false;
    const bool fund = IsFund(type.kind);
    // Ertrag is written only once Art has been accepted; a false result from either makes the
    // whole call false.
    return table.Set(row, kColumnArt, ToUtf8(SecurityKindText(type.kind))) &&
           table.Set(row, kColumnErtrag, fund ? ToUtf8(FundIncomeText(type.accumulating)) : "");
}

bool LogOnce::First(const std::string& text) {
    const std::lock_guard lock(mutex_);
    // Looking up and entering are one step under the lock, so of two threads bringing the same
    // text just one gets true.
    return seen_.insert(text).second;
}

LogOnce& ProgramLogOnce() {
    static LogOnce once;
    return once;
}

SecurityTypes::SecurityTypes(const SecuritiesTable& table, const std::vector<TAktie>& holdings,
                             LogOnce& once)
    : table_(table), once_(&once) {
    // Several holdings can share a key; one of them on "DFK" is enough to make the key's default a
    // fund.
    for (const TAktie& a : holdings) {
        if (DefaultSecurityType(a).kind == SecurityKind::kSonstigerFonds) {
            fund_lines_.insert(KeyOf(a));
        }
    }
}

SecurityTypes::Entry SecurityTypes::Find(const std::string& key) const {
    const SecurityType fallback = fund_lines_.contains(key)
                                      ? SecurityType{SecurityKind::kSonstigerFonds, false}
                                      : SecurityType{};
    const int row = key.empty() ? -1 : table_.FindWkn(key);
    const TableType t = TypeInRow(table_, row, fallback);
    Entry e{t.type, {}};
    if (row < 0) {
        e.why = "nicht in Wertpapiere.csv";
    } else if (!t.why.empty()) {
        e.why = "in Wertpapiere.csv " + t.why;
    }
    if (!e.why.empty()) {
        // The key is part of the text, so LogOnce tells securities apart. A share without a row
        // gives "Steuer: Wertpapier <key> nicht in Wertpapiere.csv, gerechnet als Aktie"; a fund
        // also gets its Ertrag.
        e.why = "Steuer: Wertpapier " + key + " " + e.why + ", gerechnet als " +
                SecurityKindText(e.type.kind) +
                (IsFund(e.type.kind) ? ", " + FundIncomeText(e.type.accumulating) : "");
    }
    return e;
}

SecurityType SecurityTypes::Of(const std::string& key) {
    const auto it = known_.find(key);
    if (it != known_.end()) return it->second.type;
    const Entry e = Find(key);
    // The empty text is tested first, so that it never enters the LogOnce.
    if (!e.why.empty() && once_->First(e.why)) WriteLog(e.why);
    return known_.emplace(key, e).first->second.type;
}

// Uses what Of has stored but stores nothing itself, so a later Of on a new key still logs.
SecurityType SecurityTypes::Quiet(const std::string& key) const {
    const auto it = known_.find(key);
    return it != known_.end() ? it->second.type : Find(key).type;
}

TaxSources HoldingTaxSources(const std::vector<TAktie>& holdings, const SecuritiesTable& table,
                             LogOnce& once) {
    // SecurityTypes copies the table, so the caller's may go away or change afterwards without
    // touching these sources.
    auto types = std::make_shared<SecurityTypes>(table, holdings, once);
    TaxSources s;
    auto history_keys = std::make_shared<std::map<std::string, std::string>>();
    s.type_of = [types](const std::string& key) { return types->Of(key); };
    s.withheld_of = [](const Booking& b) { return b.withheld; };
    for (const TAktie& a : holdings) {
        const std::string key = KeyOf(a);
        // Every holding's history may be asked for: a fund sold out is still priced
        // for the Vorabpauschalen that come off its sale.
        history_keys->emplace(key, HistoryKey(a));
        // Quiet, because a holding that no booking asks about should not cause a log line.
        const SecurityType type = types->Quiet(key);
        if (!type.accumulating || a.Beobachten || UnitsMillionths(a) <= 0) continue;
        const BookingDate bought =
            a.Kaufdatum == kNoDate ? BookingDate{1, 1, 1900} : DateOfKaufdatum(a.Kaufdatum);
        // Each holding becomes a lot of its own even when keys repeat, since purchase days can
        // differ. Prices and distributions stay empty here.
        s.holdings.push_back({key, a.Name, type.kind, Units(a), bought, {}, {}, 0});
    }
    // The first and last close of a year come from the kept price history; a year the
    // history does not reach leaves the price missing, and the page names it.
    s.prices = [history_keys](const std::string& key, std::int32_t year) {
        std::pair<std::optional<long double>, std::optional<long double>> first_last;
        const auto it = history_keys->find(key);
        if (it == history_keys->end()) return first_last;
        using namespace std::chrono;
        const sys_days from{std::chrono::year{year} / January / 1};
        const sys_days to{std::chrono::year{year} / December / 31};
        // Relies on the points coming in ascending order of day: the first one inside the year
        // sets first, and each later one overwrites second. A year with a single point has the
        // same price for both.
        for (const HistoryPoint& p : ReadHistory(it->second)) {
            if (p.day < from || p.day > to) continue;
            if (!first_last.first) first_last.first = p.close;
            first_last.second = p.close;
        }
        return first_last;
    };
    return s;
}

std::string BookingPotText(const Booking& b, const TaxSources& sources) {
    // Calling an empty std::function would throw, so sources without type_of treat the security as
    // a share.
    const SecurityType type = sources.type_of ? sources.type_of(SecurityKey(b)) : SecurityType{};
    return TaxPotShortText(PotOf(b, type.kind));
}

TaxSources HoldingTaxSources(const std::vector<TAktie>& holdings) {
    return HoldingTaxSources(holdings, ReadSecurities().table);
}

TaxPage ProgramTaxPage(const std::vector<Booking>& journal, std::int32_t year,
                       const TaxSources& sources) {
    return ComputeTaxPage(journal, year, sources, TaxSettingsFromConfig());
}

}  // namespace mardun
