/*
 * Estimates the yearly German tax on capital income from a journal of bookings and lays it out as
 * text lines. ComputeTaxPage sorts the journal into years, gathers the lots of accumulating funds,
 * credits fund sales with the Vorabpauschalen of earlier years and then runs ComputeTaxYear year
 * by year, because losses left over in one year go into the next. ComputeTaxYear splits the
 * amounts into pots, offsets losses and works out the tax, and TaxPageLines prints the resulting
 * page. Amounts are whole cents once they have passed through ToCents; figures per unit stay in
 * floating point until then.
 */
#include "core/tax.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "core/config.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

struct KindName {
    SecurityKind kind;
    const char* utf8;
    std::int32_t exempt;  // Teilfreistellung in percent
};

// NameOf falls back to the first row, so a kind without a row of its own would show as Aktie with
// nothing exempt. ParseSecurityKind accepts exactly these names.
constexpr KindName kKindNames[] = {
    {SecurityKind::kAktie, "Aktie", 0},
    {SecurityKind::kAktienfonds, "Aktienfonds", 30},
    {SecurityKind::kMischfonds, "Mischfonds", 15},
    {SecurityKind::kImmobilienfonds, "Immobilienfonds", 60},
    {SecurityKind::kAuslandsImmobilienfonds, "Auslands-Immobilienfonds", 80},
    {SecurityKind::kSonstigerFonds, "sonstiger Fonds", 0},
    {SecurityKind::kAnleihe, "Anleihe", 0},
    {SecurityKind::kSonstiges, "Sonstiges", 0},
};

const KindName& NameOf(SecurityKind kind) {
    for (const KindName& k : kKindNames) {
        if (k.kind == kind) return k;
    }
    return kKindNames[0];
}

// num / den (den > 0) in whole units, halves away from zero.
std::int64_t DivRound(std::int64_t num, std::int64_t den) {
    // Doubling both sides adds half a unit without a fraction: 124950 over 100 gives (249900 +
    // 100) / 200 = 1250. The sign is put back afterwards, so a loss rounds like a gain of the same
    // size.
    const std::int64_t q = (2 * (num < 0 ? -num : num) + den) / (2 * den);
    return num < 0 ? -q : q;
}

// What remains taxable of a fund's income after the exempt share; the taxable part is
// rounded, as the banks' statements show it (17.85 at 30 % gives 12.50).
std::int64_t Taxable(std::int64_t amount, SecurityKind kind) {
    return DivRound(amount * (100 - TeilfreistellungPercent(kind)), 100);
}

// Counts days from 1 January 1970, so that days held can be subtracted across months and leap
// years; DateOfDayNumber is the way back. The month must be 1 to 12, as the library leaves the
// result open otherwise.
std::int64_t DayNumber(const BookingDate& d) {
    using namespace std::chrono;
    const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)},
                             day{static_cast<unsigned>(d.day)}};
    return sys_days{ymd}.time_since_epoch().count();
}

BookingDate DateOfDayNumber(std::int64_t n) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{n}}};
    return {static_cast<std::int32_t>(static_cast<unsigned>(ymd.day())),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::int32_t>(ymd.year())};
}

// The day a sold lot was bought: the sale day less the days it was held.
BookingDate PurchaseDate(const Booking& b) {
    return DateOfDayNumber(DayNumber(b.date) - b.tage);
}

std::string DateText(const BookingDate& d) {
    return ZeroPad(d.day, 2) + "." + ZeroPad(d.month, 2) + "." + ZeroPad(d.year, 4);
}

// The year from which the Vorabpauschale exists.
constexpr std::int32_t kFirstVorabYear = 2018;
// Shares bought before this year are sold tax-free; sales before it follow the old rule
// (tax-free after a year's holding).
constexpr std::int32_t kAbgeltungYear = 2009;

}  // namespace

std::string SecurityKindText(SecurityKind kind) {
    return Cp(NameOf(kind).utf8);
}

// Ignores case and outer blanks, but the name must be complete: " aktienfonds " is found,
// "Aktienf" gives nullopt.
std::optional<SecurityKind> ParseSecurityKind(std::string_view cp850) {
    const std::string wanted = UpperCp850(Trim(cp850));
    for (const KindName& k : kKindNames) {
        if (UpperCp850(Cp(k.utf8)) == wanted) return k.kind;
    }
    return std::nullopt;
}

std::string FundIncomeText(bool accumulating) {
    return accumulating ? "thesaurierend" : Cp("ausschüttend");
}

// Three answers: nullopt means neither word was given and must not be taken for false, which
// stands for a distributing fund.
std::optional<bool> ParseFundIncome(std::string_view cp850) {
    const std::string wanted = UpperCp850(Trim(cp850));
    if (wanted == UpperCp850(FundIncomeText(true))) return true;
    if (wanted == UpperCp850(FundIncomeText(false))) return false;
    return std::nullopt;
}

// Does not consult kKindNames, so a new kind of fund has to be added here as well as there.
bool IsFund(SecurityKind kind) {
    switch (kind) {
        case SecurityKind::kAktienfonds:
        case SecurityKind::kMischfonds:
        case SecurityKind::kImmobilienfonds:
        case SecurityKind::kAuslandsImmobilienfonds:
        case SecurityKind::kSonstigerFonds:
            return true;
        default:
            return false;
    }
}

std::int32_t TeilfreistellungPercent(SecurityKind kind) {
    return NameOf(kind).exempt;
}

// The order of the tests carries the rule: dividends leave first whatever their year, then sales
// before 2009 go by days held (365 is still taxable, 366 is free), then everything but shares goes
// to the general pot. A share sold on 1 March 2010 after 500 days was bought in October 2008 and
// is tax-free; after 300 days it was bought in May 2009 and falls into the share pot.
TaxPot PotOf(const Booking& b, SecurityKind kind) {
    if (b.kind == BookingKind::kDividend) return TaxPot::kAllgemein;
    if (b.date.year < kAbgeltungYear) {
        return b.tage > 365 ? TaxPot::kSteuerfrei : TaxPot::kAllgemein;
    }
    if (kind != SecurityKind::kAktie) return TaxPot::kAllgemein;
    return PurchaseDate(b).year < kAbgeltungYear ? TaxPot::kSteuerfrei : TaxPot::kAktien;
}

std::string TaxPotShortText(TaxPot pot) {
    switch (pot) {
        case TaxPot::kAktien:
            return "Akt.";
        case TaxPot::kAllgemein:
            return "Allg";
        case TaxPot::kSteuerfrei:
            return "frei";
    }
    return {};
}

// The factor keeps the sign, so losses are nudged down as gains are nudged up. At a million euros
// it moves the value by a hundred-thousandth of a cent, which matters only right at a half cent.
std::int64_t ToCents(long double eur) {
    // A hair away from zero first: an amount computed as 12.495 may come out of the
    // binary arithmetic as 12.49499..., and the bank's half-cent rounds up.
    return static_cast<std::int64_t>(std::llround(eur * 100 * (1 + 1e-13L)));
}

// Built on the first call and kept for the whole run, so the reference stays valid.
// DefaultTaxSettings copies it, which keeps the configured rates from changing the defaults.
const std::map<std::int32_t, long double>& DefaultBasiszins() {
    // The years before 2023 count for the sale of units held then; a negative rate
    // leaves no Vorabpauschale.
    static const std::map<std::int32_t, long double> rates = {
        {2018, 0.87L}, {2019, 0.52L}, {2020, 0.07L}, {2021, -0.45L}, {2022, -0.05L},
        {2023, 2.55L}, {2024, 2.29L}, {2025, 2.53L}, {2026, 3.20L}};
    return rates;
}

TaxSettings DefaultTaxSettings() {
    TaxSettings s;
    s.basiszins = DefaultBasiszins();
    return s;
}

TaxSettings TaxSettingsFromConfig() {
    TaxSettings s = DefaultTaxSettings();
    s.kirchensteuer = Config.Kirchensteuer;
    s.pauschbetrag = ToCents(Config.Pauschbetrag);
    // A configured rate replaces the built-in one for its year or adds a new year; the other years
    // keep their defaults.
    for (const auto& [year, rate] : Config.Basiszins) s.basiszins[year] = rate;
    return s;
}

VorabLine ComputeVorab(const VorabLot& lot, std::int32_t year, const TaxSettings& settings) {
    VorabLine line{lot.wkn, lot.name, lot.kind, lot.units, 12, 0, {}};
    // The month of purchase counts in full: March gives 13 - 3 = 10 months, January all 12. A lot
    // bought after the year is not caught here; the callers leave such lots out.
    if (lot.bought.year == year) line.months = 13 - lot.bought.month;
    const std::string y = IntText(year);
    const auto rate = settings.basiszins.find(year);
    // Without the rate or one of the prices the line goes back with amount 0 and the reason in
    // missing. A missing rate is named before missing prices, and only one reason is given.
    if (rate == settings.basiszins.end()) {
        line.missing = "Basiszins " + y + " fehlt (BASISZINS " + y + " <Prozent>)";
    } else if (!lot.first && !lot.last) {
        line.missing = "Kurse Anfang und Ende " + y + " fehlen";
    } else if (!lot.first) {
        line.missing = "Kurs Anfang " + y + " fehlt";
    } else if (!lot.last) {
        line.missing = "Kurs Ende " + y + " fehlt";
    }
    if (!line.missing.empty()) return line;
    const long double first = *lot.first;
    // With a first price of 100, a rate of 2.55 and no distributions this is 1.785 a unit. If the
    // last price is 110, the gain of 10 does not limit it, and ten units over 12 months give
    // 17.85.
    const long double basisertrag = first * rate->second / 100 * 0.7L;
    const long double gain = *lot.last - first + lot.distributed;
    // The gain caps the base return, then the distributions come off: a gain of 1.00 including
    // 0.40 distributed leaves 0.60 at most. The floor at 0 keeps a fallen price or a negative rate
    // from producing a loss.
    const long double per_unit = std::max(0.0L, std::min(basisertrag, gain) - lot.distributed);
    // Rounded once, after units and months, so that no fractions of a cent per unit are lost.
    line.amount = ToCents(per_unit * lot.units * line.months / 12);
    return line;
}

// Looks at one year alone, so the caller must already have filled carry_in from the year before
// and vorab_credit for fund sales. Amounts are first collected by sign and pot, and offset only
// when all of them are in.
TaxPage ComputeTaxYear(const TaxYearInput& in) {
    TaxPage page;
    page.year = in.year;
    page.kirchensteuer = in.settings.kirchensteuer;
    page.pauschbetrag = in.settings.pauschbetrag;
    page.carry_in = in.carry_in;
    page.empty = in.bookings.empty() && in.vorab.empty();

    // Taxable amounts after the Teilfreistellung: share gains and losses, other income
    // and other losses (positive cents each).
    std::int64_t share_plus = 0;
    std::int64_t share_minus = 0;
    std::int64_t other_plus = 0;
    std::int64_t other_minus = 0;
    auto add_other = [&](std::int64_t amount, SecurityKind kind) {
        const std::int64_t taxable = Taxable(amount, kind);
        // Gains add a negative figure and losses a positive one: 17.85 at 30 % counts as 12.50 and
        // adds -5.35, while a loss of 100.00 counts as 70.00 and adds 30.00.
        page.teilfreistellung += taxable - amount;
        if (taxable >= 0) {
            other_plus += taxable;
        } else {
            other_minus -= taxable;
        }
    };

    for (const TaxBooking& tb : in.bookings) {
        const Booking& b = *tb.booking;
        const std::int64_t withheld = ToCents(tb.withheld);
        page.withheld += withheld;
        // The negative amount has already lowered the sum above; the note only makes it visible.
        if (withheld < 0) {
            page.notes.push_back("Buchung " + DateText(b.date) + " " + SecurityKey(b) +
                                 Cp(": einbehaltene Steuern negativ, als Erstattung gezählt"));
        }
        // A fund sale's gain less the Vorabpauschalen already taxed for its units.
        const std::int64_t amount = ToCents(b.gewinn) - tb.vorab_credit;
        // Dividends have a row of their own on the page, so they leave before the switch, which
        // would book them under other gains or losses.
        if (b.kind == BookingKind::kDividend) {
            page.dividends += amount;
            add_other(amount, tb.type.kind);
            continue;
        }
        switch (PotOf(b, tb.type.kind)) {
            // Reaches neither pot: a tax-free loss offsets nothing, just as a tax-free gain costs
            // nothing.
            case TaxPot::kSteuerfrei:
                page.taxfree += amount;
                break;
            // Needs no Taxable, because PotOf picks this pot for kAktie only, and its exempt share
            // is 0.
            case TaxPot::kAktien:
                if (amount >= 0) {
                    page.share_gains += amount;
                    share_plus += amount;
                } else {
                    page.share_losses += amount;
                    share_minus -= amount;
                }
                break;
            case TaxPot::kAllgemein:
                (amount >= 0 ? page.other_gains : page.other_losses) += amount;
                add_other(amount, tb.type.kind);
                break;
        }
    }

    // A Vorabpauschale is taxed in the year after the one it is for: the page for 2024 takes the
    // lots of 2023 with the rate and prices of 2023.
    for (const VorabLot& lot : in.vorab) {
        // A lot whose prices are missing adds nothing; its line says what is missing.
        VorabLine line = ComputeVorab(lot, in.year - 1, in.settings);
        page.vorabpauschale += line.amount;
        if (line.missing.empty()) add_other(line.amount, line.kind);
        page.vorab_lines.push_back(std::move(line));
    }
    page.sale_vorab_lines = in.sale_vorab;

    // The year's own losses first, then those carried in: shares against shares, the
    // general pot against what is left of everything. The order keeps as much of the
    // general pot as the law allows, since it offsets every kind of income.
    std::int64_t share_pos = std::max<std::int64_t>(0, share_plus - share_minus);
    std::int64_t share_left = std::max<std::int64_t>(0, share_minus - share_plus);
    const std::int64_t other_pos = std::max<std::int64_t>(0, other_plus - other_minus);
    std::int64_t general_left = std::max<std::int64_t>(0, other_minus - other_plus);
    // At least one of other_pos and general_left is 0, as they are two sides of one difference. So
    // a general loss still left here has used up the other income and can only meet share gains.
    const std::int64_t against_shares = std::min(share_pos, general_left);
    share_pos -= against_shares;
    general_left -= against_shares;

    // Example: share gains of 1000, share losses of 400 and a general loss of 250 leave share_pos
    // at 350. A share carry-in of 500 then uses 350, and 150 go on to the next year.
    page.carry_used.shares = std::min(share_pos, in.carry_in.shares);
    share_pos -= page.carry_used.shares;
    share_left += in.carry_in.shares - page.carry_used.shares;

    // The general carry-in may meet both kinds of income, so the two are added only now; the share
    // carry-in had to be used before, while share gains still stood apart.
    std::int64_t positive = share_pos + other_pos;
    page.carry_used.general = std::min(positive, in.carry_in.general);
    positive -= page.carry_used.general;
    general_left += in.carry_in.general - page.carry_used.general;

    // The allowance comes after all losses, and an unused rest lapses, as it does not enter
    // carry_out. A negative setting counts as 0.
    page.pauschbetrag_used =
        std::min(positive, std::max<std::int64_t>(0, in.settings.pauschbetrag));
    page.base = positive - page.pauschbetrag_used;
    page.carry_out = {share_left, general_left};

    // With church tax k the flat tax is base / (4 + k), church tax k of it.
    const std::int64_t k = in.settings.kirchensteuer;
    // Each tax is rounded to the cent before the next builds on it. For a base of 1000.00 and k =
    // 9 that is 100000 * 100 / 409 = 244.50, then 13.45 soli and 22.01 church tax, 279.96
    // together. With k = 0 the first step is plain 25 %.
    page.kapest = DivRound(page.base * 100, 400 + k);
    page.soli = DivRound(page.kapest * 55, 1000);
    page.kist = DivRound(page.kapest * k, 100);
    page.tax = page.kapest + page.soli + page.kist;
    page.difference = page.withheld - page.tax;
    return page;
}

// Types, distributions and prices are looked up by this key, so the wkn of a holding passed in
// must follow the same rule, or its distributions are not found.
std::string SecurityKey(const Booking& b) {
    return b.wkn.empty() ? b.symbol : b.wkn;
}

namespace {

// A lot of an accumulating fund: units held from bought until sold (or still held).
struct FundLot {
    const VorabLot* holding = nullptr;  // the lot's names and kind
    VorabLot from_sale;                 // when it came from a sale booking
    BookingDate bought;
    std::optional<BookingDate> sold;
    long double units = 0;
    // A lot from a holding points into the caller's list, which must stay in place while the lots
    // are used; a lot from a sale carries its own data instead.
    const VorabLot& Lot() const { return holding != nullptr ? *holding : from_sale; }
};

}  // namespace

// Needs the whole journal, not just the year's part: earlier bookings bring loss carries, and
// later sales show what was held before. The year's bookings are kept as pointers into the
// journal, so it must not change during the call.
TaxPage ComputeTaxPage(const std::vector<Booking>& journal, std::int32_t year,
                       const TaxSources& sources, const TaxSettings& settings) {
    // Types are looked up once per security.
    std::unordered_map<std::string, SecurityType> types;
    auto type_of = [&](const Booking& b) -> SecurityType {
        std::string key = SecurityKey(b);
        const auto it = types.find(key);
        if (it != types.end()) return it->second;
        // Without a lookup function each security gets a default SecurityType. The result is
        // stored either way, so the function is called once per key.
        const SecurityType t = sources.type_of ? sources.type_of(key) : SecurityType{};
        types.emplace(std::move(key), t);
        return t;
    };

    // The bookings by year (up to the year asked for), each with its type, and the lots
    // of accumulating funds that sales closed.
    std::int32_t first_year = year;
    std::map<std::int32_t, std::vector<TaxBooking>> by_year;
    std::vector<FundLot> lots;
    std::map<std::pair<std::string, std::int32_t>, long double> distributed;
    for (const Booking& b : journal) {
        if (b.date.year > year) {
            // A later sale still tells which units were held at the end of earlier years.
            if (b.kind == BookingKind::kSale && type_of(b).accumulating) {
                FundLot lot;
                lot.from_sale = {SecurityKey(b), b.name, type_of(b).kind, b.units, {}, {}, {}, 0};
                lot.bought = PurchaseDate(b);
                lot.sold = b.date;
                lot.units = b.units;
                lots.push_back(std::move(lot));
            }
            continue;
        }
        first_year = std::min(first_year, b.date.year);
        const SecurityType type = type_of(b);
        const long double withheld = sources.withheld_of ? sources.withheld_of(b) : 0.0L;
        by_year[b.date.year].push_back({&b, type, withheld, 0});
        if (!type.accumulating) continue;
        if (b.kind == BookingKind::kSale) {
            FundLot lot;
            lot.from_sale = {SecurityKey(b), b.name, type.kind, b.units, {}, {}, {}, 0};
            lot.bought = PurchaseDate(b);
            lot.sold = b.date;
            lot.units = b.units;
            lots.push_back(std::move(lot));
        } else if (b.units > 0) {
            // Kept per unit, because ComputeVorab reckons per unit: payments of 30.00 and 20.00 on
            // 100 units each add up to 0.50 for the year. The test on units above guards the
            // division.
            distributed[{SecurityKey(b), b.date.year}] += b.gewinn / b.units;
        }
    }

    // A price of a year is asked for once: the program reads it from a history file.
    std::map<std::pair<std::string, std::int32_t>,
             std::pair<std::optional<long double>, std::optional<long double>>>
        known_prices;
    auto prices_of = [&](const std::string& key, std::int32_t y) {
        // The empty pair goes in before the lookup, so a price that was not found is remembered
        // too and not asked for again. Empty prices reach ComputeVorab, which reports them as
        // missing.
        const auto [it, added] = known_prices.try_emplace({key, y});
        if (added && sources.prices) it->second = sources.prices(key, y);
        return it->second;
    };
    auto distributed_of = [&](const std::string& key, std::int32_t y) {
        const auto d = distributed.find({key, y});
        return d == distributed.end() ? 0.0L : d->second;
    };

    // The Vorabpauschalen taxed for sold units come off the sale's gain: the years from
    // the purchase to the one before the sale, each by the rule that taxed it (a twelfth
    // less for each full month before the purchase), for the units sold.
    std::map<std::int32_t, std::vector<SaleVorabLine>> sale_vorab;
    for (auto& [y, bookings] : by_year) {
        for (TaxBooking& tb : bookings) {
            const Booking& b = *tb.booking;
            if (!tb.type.accumulating || b.kind != BookingKind::kSale || b.units <= 0) continue;
            const BookingDate bought = PurchaseDate(b);
            const std::int32_t from = std::max(bought.year, kFirstVorabYear);
            // Units sold in the year they were bought, and any sold up to the end of 2018, have
            // had no Vorabpauschale taxed.
            if (from >= y) continue;
            SaleVorabLine line{SecurityKey(b), b.name, b.date, b.units, from, 0, {}};
            // Units bought in May 2021 and sold in 2024 count 8 months for 2021 and 12 each for
            // 2022 and 2023. The first of January stands in for the purchase date in later years,
            // which gives the full 12.
            for (std::int32_t held = from; held < y; ++held) {
                VorabLot lot{line.wkn,
                             b.name,
                             tb.type.kind,
                             b.units,
                             bought.year == held ? bought : BookingDate{1, 1, held},
                             {},
                             {},
                             distributed_of(line.wkn, held)};
                std::tie(lot.first, lot.last) = prices_of(line.wkn, held);
                VorabLine v = ComputeVorab(lot, held, settings);
                // A year that cannot be computed does not spoil the others: the credit then covers
                // the known years only, and the page lists the rest.
                if (!v.missing.empty()) {
                    line.missing.push_back(std::move(v.missing));
                } else {
                    line.amount += v.amount;
                }
            }
            // Must be set before the loop over the years at the end, which moves these bookings
            // into ComputeTaxYear, where the credit comes off the gain.
            tb.vorab_credit = line.amount;
            sale_vorab[y].push_back(std::move(line));
        }
    }
    // Taken as given, with no check of the fund's type, so this list must hold accumulating funds
    // only.
    for (const VorabLot& h : sources.holdings) {
        FundLot lot;
        lot.holding = &h;
        lot.bought = h.bought;
        lot.units = h.units;
        lots.push_back(std::move(lot));
    }

    // The lots held at the end of year y, one per fund and purchase month of that year.
    auto vorab_lots = [&](std::int32_t y) {
        std::vector<VorabLot> out;
        if (y < kFirstVorabYear) return out;
        for (const FundLot& lot : lots) {
            // Held at the end of y means bought by then and sold in a later year or not at all. A
            // lot sold during y drops out, so the year of sale brings no Vorabpauschale.
            if (lot.bought.year > y || (lot.sold && lot.sold->year <= y) || lot.units <= 0)
                continue;
            const VorabLot& src = lot.Lot();
            // Purchases of earlier years count as month 1 and join those of January, since both
            // bring 12 months. Prices and distributions are per unit, so adding the units is
            // enough for a merged lot.
            const std::int32_t month = lot.bought.year == y ? lot.bought.month : 1;
            auto same = std::find_if(out.begin(), out.end(), [&](const VorabLot& v) {
                return v.wkn == src.wkn && (v.bought.year == y ? v.bought.month : 1) == month;
            });
            if (same != out.end()) {
                same->units += lot.units;
                continue;
            }
            // Only key, name and kind survive from the source lot; units, date, prices and
            // distributions are set anew for year y.
            VorabLot v = src;
            v.units = lot.units;
            v.bought = lot.bought.year == y ? lot.bought : BookingDate{1, 1, y};
            std::tie(v.first, v.last) = prices_of(v.wkn, y);
            v.distributed = distributed_of(v.wkn, y);
            out.push_back(std::move(v));
        }
        return out;
    };

    LossCarry carry;
    TaxPage page;
    // Starting at the first booked year is enough, because only losses pass from one year to the
    // next and there are none before it. The pages of earlier years are dropped once their
    // carry_out is taken; the last one is returned.
    for (std::int32_t y = first_year; y <= year; ++y) {
        TaxYearInput in;
        in.year = y;
        in.settings = settings;
        in.carry_in = carry;
        if (auto it = by_year.find(y); it != by_year.end()) {
            in.bookings = std::move(it->second);
            // Stable, so that bookings of one day keep their journal order, which is also the
            // order of the notes.
            std::stable_sort(in.bookings.begin(), in.bookings.end(),
                             [](const TaxBooking& a, const TaxBooking& b) {
                                 return a.booking->date < b.booking->date;
                             });
        }
        in.vorab = vorab_lots(y - 1);
        if (auto it = sale_vorab.find(y); it != sale_vorab.end()) in.sale_vorab = it->second;
        page = ComputeTaxYear(in);
        carry = page.carry_out;
    }
    return page;
}

// In 2021 the 2nd of January was a Saturday, so the result is the 4th. The library's year is
// written with its full name because the parameter hides it.
BookingDate FirstWorkingDay(std::int32_t year) {
    using namespace std::chrono;
    // New Year's Day is a holiday everywhere; Saturday and Sunday are no working days.
    sys_days day{std::chrono::year{year} / January / 2};
    while (weekday{day} == Saturday || weekday{day} == Sunday) day += days{1};
    return DateOfDayNumber(day.time_since_epoch().count());
}

namespace {

// Whole cents as "-1234.56", exact (no floating point on the way).
std::string Money(std::int64_t cents) {
    // The sign is written apart from the digits, because -5 / 100 is 0 and would lose it; -5 gives
    // "-0.05".
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    return std::string(cents < 0 ? "-" : "") + IntText(magnitude / 100) + "." +
           ZeroPad(magnitude % 100, 2);
}

// A label in 38 columns, the amount right-aligned in 12 (blanks for none, "*" across
// when it is wider), a remark behind.
std::string Row(const std::string& label, std::optional<std::int64_t> cents,
                const std::string& remark) {
    // Cutting and padding count bytes, which match columns only in a single-byte code page; labels
    // with umlauts therefore have to go through Cp first.
    std::string line = label.substr(0, 38);
    line.resize(38, ' ');
    const std::string amount = cents ? Money(*cents) : std::string();
    line += FitText(std::string(amount.size() < 12 ? 12 - amount.size() : 0, ' ') + amount, 12);
    if (!remark.empty()) line += "  " + remark;
    // Label, amount and gap take 38 + 12 + 2 columns, which leaves 23 for a remark before it is
    // cut.
    return line.substr(0, 75);
}

}  // namespace

std::vector<std::string> TaxPageLines(const TaxPage& p, bool discreet) {
    // Discreet mode hides every amount, as the holdings table does.
    auto row = [discreet](const std::string& label, std::int64_t cents,
                          const std::string& remark = {}) {
        return Row(label, discreet ? std::nullopt : std::optional<std::int64_t>(cents), remark);
    };
    // For amounts inside remarks, which row passes on unchanged. A new remark with an amount must
    // use this too, or discreet mode would show it.
    auto money = [discreet](std::int64_t cents) { return discreet ? std::string() : Money(cents); };
    const std::string y = IntText(p.year);
    const std::string before = IntText(p.year - 1);
    std::vector<std::string> lines;
    lines.push_back("Steuern " + y + Cp(": Schätzung, keine Steuerberatung"));
    lines.emplace_back();
    if (p.empty) lines.push_back("Keine Buchungen im Jahr " + y);
    lines.push_back(row("Gewinne aus Aktienverkauf", p.share_gains, "Aktien-Topf"));
    lines.push_back(row("Verluste aus Aktienverkauf", p.share_losses, "Aktien-Topf"));
    lines.push_back(row("Gewinne, sonstige (Fonds, Anleihen)", p.other_gains, "allgemeiner Topf"));
    lines.push_back(row("Verluste, sonstige", p.other_losses, "allgemeiner Topf"));
    lines.push_back(row(Cp("Dividenden und Ausschüttungen"), p.dividends));
    const BookingDate inflow = FirstWorkingDay(p.year);
    lines.push_back(
        row("Vorabpauschale " + before, p.vorabpauschale,
            "zugeflossen " + ZeroPad(inflow.day, 2) + "." + ZeroPad(inflow.month, 2) + "." + y));
    lines.push_back(row("Teilfreistellung", p.teilfreistellung));
    if (p.taxfree != 0) {
        lines.push_back(row("steuerfrei (Altbestand vor 2009)", p.taxfree, "nicht besteuert"));
    }
    // Loss carries are kept as positive cents, hence the minus signs here and in the rows for the
    // coming year.
    lines.push_back(row("Verlustvortrag Aktien aus " + before, -p.carry_in.shares,
                        "genutzt " + money(p.carry_used.shares)));
    lines.push_back(row("Verlustvortrag allgemein aus " + before, -p.carry_in.general,
                        "genutzt " + money(p.carry_used.general)));
    lines.push_back(
        row("Sparer-Pauschbetrag genutzt", p.pauschbetrag_used, "von " + money(p.pauschbetrag)));
    lines.push_back(row("Bemessungsgrundlage", p.base));
    lines.push_back(row("Kapitalertragsteuer", p.kapest,
                        p.kirchensteuer == 0 ? "25 %" : "25 % gemindert um KiSt"));
    lines.push_back(row(Cp("Solidaritätszuschlag"), p.soli, "5,5 %"));
    lines.push_back(row("Kirchensteuer", p.kist, IntText(p.kirchensteuer) + " %"));
    lines.push_back(row("Steuer gesamt", p.tax));
    lines.push_back(row("einbehalten (Banken)", p.withheld));
    // The difference is tax withheld less tax due, so a positive one is money back; the minus
    // below prints a payment due as a positive amount.
    if (p.difference >= 0) {
        lines.push_back(row(Cp("Erstattung (geschätzt)"), p.difference));
    } else {
        lines.push_back(row(Cp("Nachzahlung (geschätzt)"), -p.difference));
    }
    lines.push_back(row("Verlustvortrag Aktien nach " + IntText(p.year + 1), -p.carry_out.shares));
    lines.push_back(
        row("Verlustvortrag allgemein nach " + IntText(p.year + 1), -p.carry_out.general));
    if (!p.vorab_lines.empty()) {
        lines.emplace_back();
        lines.push_back("Vorabpauschale " + before + " je Fonds:");
        for (const VorabLine& v : p.vorab_lines) {
            std::string name = (v.wkn + " " + v.name).substr(0, 20);
            name.resize(20, ' ');
            // Says what is missing in place of the amount, so that the 0 is not read as a result.
            if (!v.missing.empty()) {
                lines.push_back(("  " + name + " " + v.missing).substr(0, 75));
                continue;
            }
            // The label fills its 38 columns exactly: 2 + 20 for the name, 6 for the units, 5 for
            // " St. " and 5 for the months. Anything wider would lose its end in Row.
            lines.push_back(row("  " + name +
                                    (discreet ? std::string(6, ' ') : UnitsFitText(v.units, 6)) +
                                    " St. " + IntWidthText(v.months, 2) + "/12",
                                v.amount, SecurityKindText(v.kind)));
        }
    }
    if (!p.sale_vorab_lines.empty()) {
        lines.emplace_back();
        lines.push_back(Cp("Vorabpauschalen früherer Jahre, vom Verkaufsgewinn abgezogen:"));
        for (const SaleVorabLine& v : p.sale_vorab_lines) {
            std::string name = (v.wkn + " " + v.name).substr(0, 18);
            name.resize(18, ' ');
            // The last year is the one before the sale: from 2021 with a sale in 2024 gives
            // "2021-2023", with a sale in 2022 just "2021".
            const std::string years = v.from_year + 1 == v.sold.year
                                          ? IntText(v.from_year)
                                          : IntText(v.from_year) + "-" + IntText(v.sold.year - 1);
            lines.push_back(
                row("  " + name + (discreet ? std::string(6, ' ') : UnitsFitText(v.units, 6)) +
                        " St. " + ZeroPad(v.sold.day, 2) + "." + ZeroPad(v.sold.month, 2) + ".",
                    -v.amount, Cp("für ") + years));
            // The amount above covers only the years that could be computed; these lines account
            // for the others.
            for (const std::string& missing : v.missing) {
                lines.push_back(("  " + name + " nicht abgezogen: " + missing).substr(0, 75));
            }
        }
    }
    if (!p.notes.empty()) {
        lines.emplace_back();
        for (const std::string& note : p.notes) lines.push_back(note.substr(0, 75));
    }
    return lines;
}

}  // namespace mardun
