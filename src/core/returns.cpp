#include "core/returns.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "core/gains.h"
#include "core/number_text.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

using std::chrono::days;

// ln(1 + r) is searched within ±kLogLimit: beyond it 1 + r leaves the range of long
// double, and no holding earns or loses that much in earnest.
constexpr long double kLogLimit = 11000;
// The ladder of brackets: ln(1 + r) at ±(e^(k·kLadderStep) − 1), fine near 0 %.
constexpr long double kLadderStep = 0.05L;
constexpr int kPolishSteps = 200;

std::string DayText(Day d) {
    const std::chrono::year_month_day ymd{d};
    return ZeroPad(static_cast<unsigned>(ymd.day()), 2) + "." +
           ZeroPad(static_cast<unsigned>(ymd.month()), 2) + "." +
           ZeroPad(static_cast<int>(ymd.year()), 4);
}

// The WKN names a security; lines without one are told apart by symbol, then name.
std::string SecurityKey(const std::string& wkn, const std::string& symbol,
                        const std::string& name) {
    if (!wkn.empty()) return "W" + wkn;
    if (!symbol.empty()) return "S" + symbol;
    return "N" + name;
}

std::string Label(const TAktie& a) {
    return a.WKN.empty() ? a.Name : a.WKN + " " + a.Name;
}

// The flows' sum at ln(1 + r) = y, scaled by e^−M so that no term overflows (M: the
// largest exponent); the derivative with the same scale. Only signs and the ratio of
// the two are used, and both survive the scaling.
struct Term {
    long double years;
    long double log_abs;
    long double sign;
};
std::pair<long double, long double> Scaled(const std::vector<Term>& terms, long double y) {
    long double top = -INFINITY;
    for (const Term& t : terms) top = std::max(top, t.log_abs - t.years * y);
    // The exponents are at most 0 after the scaling: double carries the sum to far more
    // digits than the rate needs, at a fraction of the cost of the extended exp.
    double sum = 0;
    double slope = 0;
    for (const Term& t : terms) {
        const double e = static_cast<double>(t.sign) *
                         std::exp(static_cast<double>(t.log_abs - t.years * y - top));
        sum += e;
        slope -= static_cast<double>(t.years) * e;
    }
    return {sum, slope};
}

// The last point at or before t, searched forward from cursor: a few single steps, then
// galloping, so that a long step over a daily series costs its logarithm and a short
// one a compare or two.
std::size_t AdvanceTo(const PriceSeries& series, std::size_t cursor, Day t) {
    // Cut days often lie a few trading days apart: single steps first.
    for (int k = 0; k < 4; ++k) {
        if (cursor + 1 >= series.size() || series[cursor + 1].first > t) return cursor;
        ++cursor;
    }
    std::size_t step = 1;
    std::size_t good = cursor;
    while (good + step < series.size() && series[good + step].first <= t) {
        good += step;
        step *= 2;
    }
    const auto end =
        series.begin() + static_cast<std::ptrdiff_t>(std::min(series.size(), good + step));
    const auto it = std::upper_bound(
        series.begin() + static_cast<std::ptrdiff_t>(good), end, t,
        [](Day day, const std::pair<Day, long double>& point) { return day < point.first; });
    return it == series.begin() ? 0 : static_cast<std::size_t>(it - series.begin()) - 1;
}

int SignOf(long double v) {
    return (v > 0) - (v < 0);
}

}  // namespace

Day DayOfNumber(std::int32_t day_number) {
    return Day{std::chrono::year{1900} / 1 / 1} + days{day_number};
}

Day DayOfBooking(const BookingDate& date) {
    return Day{std::chrono::year{date.year} / date.month / date.day};
}

std::optional<long double> Izf(std::vector<CashFlow> flows, int* steps) {
    int evaluations = 0;
    if (steps) *steps = 0;
    std::stable_sort(flows.begin(), flows.end(),
                     [](const CashFlow& a, const CashFlow& b) { return a.day < b.day; });
    std::vector<Term> terms;
    bool paid = false;
    bool received = false;
    for (std::size_t i = 0; i < flows.size();) {
        // Flows of one day are one flow: their sum.
        long double sum = 0;
        std::size_t j = i;
        for (; j < flows.size() && flows[j].day == flows[i].day; ++j) sum += flows[j].amount;
        if (sum != 0 && std::isfinite(sum)) {
            const long double years =
                static_cast<long double>((flows[i].day - flows.front().day).count()) / 365;
            terms.push_back({years, std::log(std::fabs(sum)), sum > 0 ? 1.0L : -1.0L});
            (sum > 0 ? received : paid) = true;
        }
        i = j;
    }
    if (!paid || !received) return std::nullopt;

    auto sign_at = [&](long double y) {
        ++evaluations;
        return SignOf(Scaled(terms, y).first);
    };
    // Outward from 0 %, the nearer of the two sides first, until the sign changes.
    const int s0 = sign_at(0);
    if (s0 == 0) return 0.0L;
    long double lo = 0;
    long double hi = 0;
    bool found = false;
    long double prev_neg = 0;
    long double prev_pos = 0;
    int sign_neg = s0;
    int sign_pos = s0;
    for (int k = 1; !found; ++k) {
        const long double a = std::min(kLogLimit, std::expm1(kLadderStep * k));
        const int sn = sign_at(-a);
        if (sn != sign_neg) {
            lo = -a;
            hi = prev_neg;
            found = true;
            break;
        }
        const int sp = sign_at(a);
        if (sp != sign_pos) {
            lo = prev_pos;
            hi = a;
            found = true;
            break;
        }
        prev_neg = -a;
        prev_pos = a;
        if (a >= kLogLimit) break;
    }
    if (steps) *steps = evaluations;
    if (!found) return std::nullopt;

    // Newton steps kept inside the bracket; a step that would leave it is a bisection.
    const int sign_lo = sign_at(lo);
    long double y = (lo + hi) / 2;
    for (int i = 0; i < kPolishSteps; ++i) {
        ++evaluations;
        const auto [g, slope] = Scaled(terms, y);
        if (g == 0) break;
        if (SignOf(g) == sign_lo) {
            lo = y;
        } else {
            hi = y;
        }
        long double next = slope != 0 ? y - g / slope : (lo + hi) / 2;
        if (!(next > std::min(lo, hi) && next < std::max(lo, hi))) next = (lo + hi) / 2;
        const long double moved = std::fabs(next - y);
        y = next;
        if (moved <= 1e-17L * (1 + std::fabs(y)) || std::fabs(hi - lo) <= 1e-17L) break;
    }
    if (steps) *steps = evaluations;
    const long double r = std::expm1(y);
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

std::optional<long double> Annualised(long double period, std::int32_t day_count) {
    if (day_count < 1 || !std::isfinite(period)) return std::nullopt;
    if (period <= -1) return -1.0L;
    const long double e = std::log1p(period) * 365 / day_count;
    if (e > kLogLimit) return std::nullopt;
    return std::expm1(e);
}

Portfolio BuildPortfolio(const std::vector<DepotRecords>& depots,
                         const std::vector<Booking>& journal, Day today) {
    Portfolio out;
    std::vector<Position>& ps = out.positions;
    std::map<std::pair<std::string, Day>, std::vector<std::size_t>> open_by_key;
    std::vector<long double> explained;  // dividend per unit the journal explains
    for (const DepotRecords& d : depots) {
        for (std::size_t i = 0; i < d.records.size(); ++i) {
            const TAktie& a = d.records[i];
            if (a.Beobachten) continue;  // watch-only lines have no flows
            Position p;
            p.depot = d.depot;
            p.holding = static_cast<int>(i) + 1;
            p.record = a;
            p.bought = DayOfNumber(a.Kaufdatum);
            p.cost = KaufwertOf(a);
            p.units = Units(a);
            p.value = a.Kurs * Units(a) * a.Faktor;
            open_by_key[{SecurityKey(a.WKN, a.Symbol, a.Name), p.bought}].push_back(ps.size());
            ps.push_back(std::move(p));
            explained.push_back(0);
        }
    }
    auto depot_name = [&](int depot) -> const std::string* {
        for (const DepotRecords& d : depots) {
            if (d.depot == depot) return &d.name;
        }
        return nullptr;
    };
    auto depot_of_name = [&](const std::string& name) {
        for (const DepotRecords& d : depots) {
            if (d.name == name) return d.depot;
        }
        return 0;
    };

    std::map<std::tuple<std::string, std::string, Day>, std::size_t> closed_by_key;
    for (const Booking& b : journal) {
        const std::string key = SecurityKey(b.wkn, b.symbol, b.name);
        const Day day = DayOfBooking(b.date);
        const Day bought = day - days{b.tage};
        std::optional<std::size_t> tied;
        if (const auto it = open_by_key.find({key, bought}); it != open_by_key.end()) {
            for (std::size_t k : it->second) {
                const std::string* name = depot_name(ps[k].depot);
                if (name && *name == b.depot) {
                    tied = k;
                    break;
                }
            }
            if (!tied && it->second.size() == 1) tied = it->second.front();
            if (!tied) {
                out.notes.push_back(std::string(kJournalFile) + ": " + BookingKindText(b.kind) +
                                    " " + DayText(day) + " " + b.wkn + " " + b.name +
                                    Cp(" passt zu mehreren Beständen; als geschlossen gezählt"));
            }
        }
        if (!tied) {
            const auto [it, added] = closed_by_key.try_emplace({b.depot, key, bought}, ps.size());
            if (added) {
                Position p;
                p.depot = depot_of_name(b.depot);
                p.record.WKN = b.wkn;
                p.record.Symbol = b.symbol;
                p.record.Name = b.name;
                p.record.Waehrung = b.waehrung;
                p.bought = bought;
                ps.push_back(std::move(p));
                explained.push_back(0);
            }
            tied = it->second;
        }
        Position& p = ps[*tied];
        if (b.kind == BookingKind::kSale) {
            p.cost += b.einstand;
            p.sales.push_back({day, b.units, b.kurs * b.faktor, b.erloes, b.gewinn, b.units_after});
            if (b.units <= 0) p.fault = Cp("Verkauf ohne Stückzahl am ") + DayText(day);
        } else {
            p.dividends.push_back({day, b.erloes});
            if (b.units > 0) explained[*tied] += b.erloes / b.units;
        }
        if (day > today) p.fault = "Buchung nach heute (" + DayText(day) + ")";
        if (day < bought) p.fault = "Buchung vor dem Kauf (" + DayText(day) + ")";
    }

    std::vector<Position> kept;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        Position& p = ps[i];
        auto by_day = [](const auto& x, const auto& y) { return x.day < y.day; };
        std::stable_sort(p.sales.begin(), p.sales.end(), by_day);
        std::stable_sort(p.dividends.begin(), p.dividends.end(), by_day);
        const std::string label = Label(p.record);
        if (p.holding == 0) {
            // Dividends alone tell nothing of what was paid for the units.
            if (p.sales.empty()) {
                out.notes.push_back(std::string(kJournalFile) + ": " + label +
                                    Cp(": Dividende ohne Bestand und ohne Verkauf, nicht gezählt"));
                continue;
            }
            if (p.depot == 0) {
                out.notes.push_back(std::string(kJournalFile) + ": " + label +
                                    Cp(": Depot gibt es nicht mehr, nur in der Summe gezählt"));
            }
        } else {
            // Dividends typed into the record before the journal kept them count at
            // the valuation day.
            const long double per_unit = p.record.Dividende - explained[i];
            const long double rest = per_unit * static_cast<long double>(p.units);
            p.dividend = rest >= 0.005L ? rest : 0;
            if (p.units > 0 && !(p.value > 0)) p.fault = "kein Kurs";
        }
        if (p.bought > today) p.fault = "Kauf nach heute (" + DayText(p.bought) + ")";
        if (!p.fault.empty()) out.notes.push_back("Rendite " + label + ": " + p.fault);
        kept.push_back(std::move(p));
    }
    ps = std::move(kept);
    return out;
}

Returns ComputeReturns(const std::vector<const Position*>& positions, Day today,
                       const PriceSource& prices, std::optional<Day> from) {
    Returns r;
    std::vector<const Position*> ps;
    const bool year = from.has_value();
    const Day s0 = year ? *from - days{1} : Day::max();
    for (const Position* p : positions) {
        if (year) {
            const bool after = p->units > 0 || (!p->sales.empty() && p->sales.back().day > s0) ||
                               (!p->dividends.empty() && p->dividends.back().day > s0);
            if (!after) continue;
        }
        ps.push_back(p);
    }
    Day start = s0;
    if (!year) {
        for (const Position* p : ps) start = std::min(start, p->bought);
    }
    if (ps.empty()) {
        r.reason = "keine Zahlungen";
        return r;
    }
    r.start = year ? *from : start;
    // A period of positions all sold ends with their last flow, not today.
    Day last = start;
    for (const Position* p : ps) {
        if (p->units > 0) last = today;
        if (!p->sales.empty()) last = std::max(last, p->sales.back().day);
        if (!p->dividends.empty()) last = std::max(last, p->dividends.back().day);
    }
    r.days = static_cast<std::int32_t>((std::min(last, today) - start).count());
    r.under_a_year = r.days < 365;
    for (const Position* p : ps) {
        if (!p->fault.empty()) {
            r.reason = Label(p->record) + ": " + p->fault;
            return r;
        }
    }

    // The period is cut at every purchase and sale.
    std::vector<Day> cuts = {start, today};
    for (const Position* p : ps) {
        if (p->bought > start) cuts.push_back(p->bought);
        for (const SaleFlow& s : p->sales) {
            if (s.day > start) cuts.push_back(s.day);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const std::size_t n = cuts.size();

    // Values before and after the flows of each cut day, summed over the positions. A
    // position's own flow day takes the flow's price; other days the price series.
    std::vector<long double> before(n, 0);
    std::vector<long double> after(n, 0);
    std::vector<long double> held_value(n, 0);  // of positions without a flow that day
    std::vector<long double> paid_out(n, 0);    // dividends of the piece ending at cut i
    std::optional<std::size_t> first_gap;
    std::optional<std::size_t> last_gap;
    std::string gap_label;
    long double open_dividends = 0;
    std::vector<CashFlow> flows;
    for (const Position* p : ps) {
        long double held = p->units;  // units at the end of the current cut day
        for (const SaleFlow& s : p->sales) {
            if (s.day > start || !year) held += s.units;
        }
        const PriceSeries* series = nullptr;
        bool asked = false;
        std::size_t cursor = 0;
        std::size_t sale = 0;
        while (sale < p->sales.size() && year && p->sales[sale].day <= start) ++sale;
        // Nothing is held after the last sale of a closed position.
        const Day last_day = p->units > 0 || p->sales.empty() ? today : p->sales.back().day;
        std::size_t i = static_cast<std::size_t>(
            std::lower_bound(cuts.begin(), cuts.end(), std::max(p->bought, start)) - cuts.begin());
        while (i < n && cuts[i] <= last_day) {
            const Day t = cuts[i];
            const bool sold_today = sale < p->sales.size() && p->sales[sale].day == t;
            if (sold_today || t == p->bought || t == today) {
                long double sold = 0;
                long double proceeds = 0;
                long double unit_value = 0;
                long double kept = -1;
                for (; sale < p->sales.size() && p->sales[sale].day == t; ++sale) {
                    sold += p->sales[sale].units;
                    proceeds += p->sales[sale].erloes;
                    unit_value = p->sales[sale].unit_value;
                    kept = p->sales[sale].units_after;
                }
                held -= sold;
                // The units the line says were kept are in the units of the sale's price,
                // also when a split came later.
                const long double rest = kept >= 0 ? kept : held;
                if (sold_today) {
                    before[i] += t == p->bought ? 0 : rest * unit_value + proceeds;
                    after[i] += rest * unit_value;
                } else if (t == p->bought) {
                    after[i] += p->cost;
                } else {
                    before[i] += p->value;
                }
                ++i;
                continue;
            }
            // The cut days up to the position's next own flow: its units times the price.
            const Day next = std::min(sale < p->sales.size() ? p->sales[sale].day : today, today);
            if (held <= 0) {
                while (i < n && cuts[i] < next) ++i;
                continue;
            }
            if (!asked) {
                series = prices ? prices(*p) : nullptr;
                asked = true;
            }
            const long double units = held;
            for (; i < n && cuts[i] < next; ++i) {
                if (series && cursor + 1 < series->size() && (*series)[cursor + 1].first <= cuts[i])
                    cursor = AdvanceTo(*series, cursor, cuts[i]);
                if (series && !series->empty() && (*series)[cursor].first <= cuts[i]) {
                    held_value[i] += units * (*series)[cursor].second;
                } else {
                    if (!first_gap || i < *first_gap) gap_label = Label(p->record);
                    first_gap = std::min(first_gap.value_or(i), i);
                    last_gap = std::max(last_gap.value_or(i), i);
                }
            }
        }

        // Money flows of the period.
        if (!year) flows.push_back({p->bought, -p->cost});
        for (const SaleFlow& s : p->sales) {
            if (year && s.day <= start) continue;
            flows.push_back({s.day, s.erloes});
            r.realised += s.gewinn;
        }
        for (const DividendFlow& d : p->dividends) {
            if (year && d.day <= start) continue;
            flows.push_back({d.day, d.amount});
            r.dividends += d.amount;
            // A piece holds the dividends up to and with its end day; the first piece
            // of the whole holding also those of the purchase day.
            const auto at = std::lower_bound(cuts.begin(), cuts.end(), d.day);
            const std::size_t end =
                std::max<std::size_t>(1, static_cast<std::size_t>(at - cuts.begin()));
            paid_out[std::min(end, n - 1)] += d.amount;
        }
        open_dividends += p->dividend;
        flows.push_back({today, p->value + p->dividend});
    }
    r.dividends += open_dividends;
    paid_out[n - 1] += open_dividends;
    for (std::size_t i = 0; i < n; ++i) {
        before[i] += held_value[i];
        after[i] += held_value[i];
    }
    if (year) {
        if (first_gap && *first_gap == 0) {
            r.reason = "kein Kurs am " + DayText(start) + " (" + gap_label + ")";
        } else {
            flows.push_back({start, -after[0]});
        }
    }
    if (!year || !(first_gap && *first_gap == 0)) r.izf = Izf(flows);

    if (first_gap) {
        r.reason = "Kursverlauf fehlt am " + DayText(cuts[*first_gap]) + " (" + gap_label + ")";
        if (*last_gap + 2 < n) r.history_from = cuts[*last_gap + 1];
        return r;
    }
    if (n < 2) {
        if (r.reason.empty()) r.reason = "Zeitraum ohne Dauer";
        return r;
    }
    // Chained pieces; a piece that starts with nothing invested has no return: its
    // dividends (paid after everything was sold) go to the piece before it.
    std::vector<std::pair<long double, long double>> pieces;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const long double begin = after[i];
        const long double end = before[i + 1] + paid_out[i + 1];
        if (begin > 0) {
            pieces.emplace_back(begin, end);
        } else if (end > 0 && !pieces.empty()) {
            pieces.back().second += end;
        }
    }
    if (pieces.empty()) {
        if (r.reason.empty()) r.reason = "nichts investiert";
        return r;
    }
    long double growth = 1;
    for (const auto& [begin, end] : pieces) growth *= std::max<long double>(end, 0) / begin;
    r.ttwror = growth - 1;
    r.ttwror_pa = Annualised(*r.ttwror, r.days);
    return r;
}

}  // namespace mardun
