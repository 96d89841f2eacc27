#include "core/all_returns.h"

#include <map>
#include <memory>
#include <set>

#include "core/depot_store.h"
#include "core/history.h"
#include "core/journal.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/error_text.h"

namespace mardun {
namespace {

// A note is logged once a session: the overview may be opened many times.
void LogOnce(const std::string& note) {
    static std::set<std::string> logged;
    if (logged.insert(note).second) WriteLog(note);
}

std::vector<DepotRecords> AllDepotRecords() {
    std::vector<DepotRecords> depots;
    for (int d = 1; d <= kDepotCount; ++d) {
        if (!DepotExists(d)) continue;
        // The current depot's changes not yet saved count, as in the overview.
        depots.push_back({d, DepotName(d), d == CurrentDepot ? Holdings : ReadDepotRecords(d)});
    }
    return depots;
}

// The portfolio from the depots and the journal. A journal that exists but cannot be
// read leaves every figure without a value: without its sales they would be wrong.
Portfolio PortfolioOf(const std::vector<DepotRecords>& depots, Day today) {
    std::vector<Booking> journal;
    const int err = ReadJournal(journal);
    Portfolio pf = BuildPortfolio(depots, journal, today);
    if (err != 0) {
        for (Position& p : pf.positions) {
            p.fault = std::string(kJournalFile) + " nicht lesbar: " + SystemErrorText(err);
        }
    }
    for (const std::string& note : pf.notes) LogOnce(note);
    return pf;
}

ReturnsPair FiguresOf(const std::vector<const Position*>& ps, Day today, Day year_start,
                      const PriceSource& prices) {
    return {ComputeReturns(ps, today, prices), ComputeReturns(ps, today, prices, year_start)};
}

// Why a depot's figure is "─", for the windows that have no room to say it.
void LogReasons(const std::string& what, const ReturnsPair& f, int year) {
    if (!f.since.reason.empty()) LogOnce("Rendite " + what + ": " + f.since.reason);
    if (!f.year.reason.empty()) {
        LogOnce("Rendite " + what + " " + std::to_string(year) + ": " + f.year.reason);
    }
}

}  // namespace

std::string ReturnText(const std::optional<long double>& r, bool marked) {
    if (!r) return kNoFigure;
    return SignedText(*r * 100, 0, 2) + "%" + (marked ? kUnderAYearMark : "");
}

std::string IzfText(const Returns& r) {
    return ReturnText(r.izf, r.under_a_year);
}

std::string TtwrorPerYearText(const Returns& r) {
    return ReturnText(r.ttwror_pa, r.under_a_year);
}

PriceSource HistoryPrices() {
    // Each security's history is read once per computation and turned into EUR with the
    // kept exchange rates (EUR per unit, as Faktor); a day before the first kept rate
    // has no EUR price, so it stays a gap rather than a guess.
    auto cache = std::make_shared<std::map<std::string, PriceSeries>>();
    return [cache](const Position& p) -> const PriceSeries* {
        const std::string key = HistoryKey(p.record);
        if (key.empty()) return nullptr;
        const std::string& currency = p.record.Waehrung;
        const bool euro = currency.empty() || currency == "EUR";
        const std::string cache_key = key + "|" + (euro ? "" : currency);
        auto it = cache->find(cache_key);
        if (it == cache->end()) {
            PriceSeries series;
            const PriceHistory closes = ReadHistory(key);
            const PriceHistory rates =
                euro ? PriceHistory{} : ReadHistory(RateHistoryKey(currency));
            for (const HistoryPoint& point : closes) {
                std::optional<long double> rate = 1.0L;
                if (!euro) rate = CloseOnOrBefore(rates, point.day);
                if (rate) series.emplace_back(point.day, point.close * *rate);
            }
            it = cache->emplace(cache_key, std::move(series)).first;
        }
        return it->second.empty() ? nullptr : &it->second;
    };
}

AllReturns ComputeAllReturns(std::int32_t today_number, bool with_holdings) {
    AllReturns all;
    const Day today = DayOfNumber(today_number);
    const std::chrono::year_month_day ymd{today};
    all.year = static_cast<int>(ymd.year());
    const Day year_start{ymd.year() / 1 / 1};
    const std::vector<DepotRecords> depots = AllDepotRecords();
    all.portfolio = PortfolioOf(depots, today);
    const PriceSource prices = HistoryPrices();

    std::vector<const Position*> every;
    for (const Position& p : all.portfolio.positions) every.push_back(&p);
    for (const DepotRecords& d : depots) {
        DepotReturns row;
        row.depot = d.depot;
        row.name = d.name;
        std::vector<const Position*> mine;
        for (const Position* p : every) {
            if (p->depot == d.depot) mine.push_back(p);
        }
        row.figures = FiguresOf(mine, today, year_start, prices);
        if (!mine.empty()) LogReasons("Depot " + d.name, row.figures, all.year);
        if (with_holdings) {
            for (const Position* p : mine) {
                row.holdings.push_back({p, {ComputeReturns({p}, today, prices), {}}});
            }
        }
        all.depots.push_back(std::move(row));
    }
    all.total.name = "Summe";
    all.total.figures = FiguresOf(every, today, year_start, prices);
    if (!every.empty()) LogReasons("alle Depots", all.total.figures, all.year);
    return all;
}

const HoldingReturns* FindHoldingReturns(const AllReturns& all, int depot, int pos) {
    for (const DepotReturns& d : all.depots) {
        if (d.depot != depot) continue;
        for (const HoldingReturns& h : d.holdings) {
            if (h.position->holding == pos) return &h;
        }
    }
    return nullptr;
}

std::optional<HoldingReturns> CurrentHoldingReturns(int pos, std::int32_t today_number,
                                                    AllReturns& storage) {
    const Day today = DayOfNumber(today_number);
    storage = AllReturns{};
    storage.portfolio = PortfolioOf(AllDepotRecords(), today);
    for (const Position& p : storage.portfolio.positions) {
        if (p.depot == CurrentDepot && p.holding == pos) {
            return HoldingReturns{&p, {ComputeReturns({&p}, today, HistoryPrices()), {}}};
        }
    }
    return std::nullopt;
}

}  // namespace mardun
