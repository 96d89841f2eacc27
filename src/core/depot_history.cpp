#include "core/depot_history.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/aktie.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/journal.h"
#include "platform/cp850.h"

namespace mardun {

using std::chrono::sys_days;

DepotValueSeries DepotValueOverTime(const std::vector<DepotHistoryHolding>& holdings) {
    DepotValueSeries series;
    if (holdings.empty()) return series;
    std::vector<sys_days> days;
    sys_days first_purchase = holdings.front().purchase_day;
    for (const DepotHistoryHolding& h : holdings)
        first_purchase = std::min(first_purchase, h.purchase_day);
    // Every holding has a close from the later of its first close and its purchase on;
    // the depot is complete from the latest of those days that lies after a purchase.
    bool all = true;
    sys_days from = first_purchase;
    for (const DepotHistoryHolding& h : holdings) {
        if (h.closes == nullptr || h.closes->empty()) {
            all = false;
            continue;
        }
        for (const HistoryPoint& p : *h.closes) days.push_back(p.day);
        if (h.closes->front().day > h.purchase_day) from = std::max(from, h.closes->front().day);
    }
    if (all) series.complete_from = from;
    if (days.empty()) return series;
    // The days that any history has, in order: marked in a table of the days between
    // the first and the last, which is linear where sorting 500 histories is not.
    const auto [lo, hi] = std::minmax_element(days.begin(), days.end());
    const sys_days first_day = *lo;
    std::vector<bool> has((*hi - first_day).count() + 1, false);
    for (const sys_days d : days) has[static_cast<std::size_t>((d - first_day).count())] = true;

    // Each holding's close and rate on or before the day walk forward with the days.
    const std::size_t n = holdings.size();
    std::vector<std::size_t> close_at(n, 0), rate_at(n, 0);
    auto advance = [](const PriceHistory& h, std::size_t& at, sys_days day) -> const HistoryPoint* {
        while (at + 1 < h.size() && h[at + 1].day <= day) ++at;
        return !h.empty() && h[at].day <= day ? &h[at] : nullptr;
    };
    for (std::size_t k = 0; k < has.size(); ++k) {
        if (!has[k]) continue;
        const sys_days day = first_day + std::chrono::days{static_cast<int>(k)};
        if (day < first_purchase) continue;
        DepotValuePoint point{day, 0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            const DepotHistoryHolding& h = holdings[i];
            if (day < h.purchase_day || h.closes == nullptr) continue;
            long double units = h.units;
            for (const auto& [sold_on, sold] : h.sales) {
                if (sold_on > day) units += sold;
            }
            if (units <= 0) continue;
            if (h.units > 0) point.purchase += h.purchase_value / h.units * units;
            const HistoryPoint* close = advance(*h.closes, close_at[i], day);
            if (close == nullptr) continue;
            long double rate = h.faktor;
            if (h.rates != nullptr) {
                if (const HistoryPoint* r = advance(*h.rates, rate_at[i], day)) rate = r->close;
            }
            point.value += units * close->close * rate;
        }
        series.points.push_back(point);
    }
    return series;
}

DepotValueSeries CurrentDepotValueOverTime(sys_days (*purchase_day)(std::int32_t)) {
    const std::string depot =
        CurrentDepot >= 1 && CurrentDepot <= kDepotCount ? DepotName(CurrentDepot) : std::string();
    // Each history once, however many holdings share it.
    std::map<std::string, PriceHistory> histories;
    std::map<std::string, PriceHistory> rates;
    std::vector<Booking> journal;
    bool journal_read = false;
    std::vector<DepotHistoryHolding> holdings;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (a.Beobachten || UnitsMillionths(a) <= 0) continue;
        if (!journal_read) {
            // A journal that cannot be read is logged by the reader; the value is then
            // that of the units held now.
            ReadJournal(journal);
            journal_read = true;
        }
        DepotHistoryHolding h;
        h.purchase_day = purchase_day(a.Kaufdatum);
        h.units = Units(a);
        h.purchase_value = Kaufwert(i);
        h.faktor = a.Faktor;
        const std::string key = HistoryKey(a);
        if (!key.empty()) {
            auto [it, fresh] = histories.try_emplace(key);
            if (fresh) it->second = ReadHistory(key);
            h.closes = &it->second;
        }
        if (!a.Waehrung.empty() && UpperCp850(a.Waehrung) != "EUR") {
            const std::string rate_key = RateHistoryKey(a.Waehrung);
            auto [it, fresh] = rates.try_emplace(rate_key);
            if (fresh) it->second = ReadHistory(rate_key);
            if (!it->second.empty()) h.rates = &it->second;
        }
        // Sales of this security from this depot after the purchase: those units were
        // held until the day of the sale.
        const std::chrono::year_month_day bought{h.purchase_day};
        const BookingDate bought_date{
            static_cast<std::int32_t>(static_cast<unsigned>(bought.day())),
            static_cast<std::int32_t>(static_cast<unsigned>(bought.month())),
            static_cast<std::int32_t>(static_cast<int>(bought.year()))};
        for (const Booking& b : journal) {
            if (b.kind != BookingKind::kSale || b.depot != depot || b.wkn != a.WKN ||
                b.symbol != a.Symbol || b.date < bought_date) {
                continue;
            }
            const std::chrono::year_month_day ymd{
                std::chrono::year{b.date.year},
                std::chrono::month{static_cast<unsigned>(b.date.month)},
                std::chrono::day{static_cast<unsigned>(b.date.day)}};
            if (ymd.ok()) h.sales.emplace_back(sys_days{ymd}, static_cast<long double>(b.units));
        }
        holdings.push_back(std::move(h));
    }
    return DepotValueOverTime(holdings);
}

}  // namespace mardun
