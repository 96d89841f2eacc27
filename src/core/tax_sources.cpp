#include "core/tax_sources.h"

#include <chrono>
#include <map>
#include <memory>

#include "core/aktie.h"
#include "core/depot_store.h"
#include "core/history.h"

namespace mardun {
namespace {

constexpr std::int32_t kNoDate = 65535;

// A purchase day number (days since 1 January 1900) as a date.
BookingDate DateOfKaufdatum(std::int32_t n) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{year{1900} / January / 1} + days{n}};
    return {static_cast<std::int32_t>(static_cast<unsigned>(ymd.day())),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::int32_t>(ymd.year())};
}

}  // namespace

SecurityType SecurityTypeOf(const std::string& key, const std::vector<TAktie>& holdings) {
    for (const TAktie& a : holdings) {
        if ((a.WKN.empty() ? a.Symbol : a.WKN) == key && a.Boerse == "DFK") {
            return {SecurityKind::kSonstigerFonds, false};
        }
    }
    return {};
}

TaxSources HoldingTaxSources(const std::vector<TAktie>& holdings) {
    auto shared = std::make_shared<const std::vector<TAktie>>(holdings);
    TaxSources s;
    auto history_keys = std::make_shared<std::map<std::string, std::string>>();
    s.type_of = [shared](const std::string& key) { return SecurityTypeOf(key, *shared); };
    s.withheld_of = [](const Booking& b) { return b.withheld; };
    for (const TAktie& a : holdings) {
        const std::string key = a.WKN.empty() ? a.Symbol : a.WKN;
        const SecurityType type = SecurityTypeOf(key, holdings);
        if (!type.accumulating || a.Beobachten || UnitsMillionths(a) <= 0) continue;
        const BookingDate bought =
            a.Kaufdatum == kNoDate ? BookingDate{1, 1, 1900} : DateOfKaufdatum(a.Kaufdatum);
        s.holdings.push_back({key, a.Name, type.kind, Units(a), bought, {}, {}, 0});
        history_keys->emplace(key, HistoryKey(a));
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
    const SecurityType type = sources.type_of ? sources.type_of(SecurityKey(b)) : SecurityType{};
    return TaxPotShortText(PotOf(b, type.kind));
}

TaxPage ProgramTaxPage(const std::vector<Booking>& journal, std::int32_t year) {
    return ComputeTaxPage(journal, year, HoldingTaxSources(ReadDepotRecords(0)),
                          TaxSettingsFromConfig());
}

}  // namespace mardun
