#pragma once
// The year's taxes on capital income, estimated as a German tax return would assess
// them (Abgeltungsteuer: the flat tax on capital income): two loss pots, the partial
// exemption of fund income (Teilfreistellung), the advance lump sum of accumulating
// funds (Vorabpauschale), the saver's allowance (Sparer-Pauschbetrag), KapESt, Soli and
// church tax, what the banks withheld and what the return should give back or ask for.
// It is an estimate, and every page that shows it says so.
//
// All money is held in whole cents (std::int64_t), so that the rounding steps are exactly
// those of a bank's statement: cents, halves away from zero, the tax on the base, Soli and
// church tax on the rounded tax.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"

namespace mardun {

// What a security is, for tax purposes (Art: kind).
enum class SecurityKind : std::uint8_t {
    kAktie,                    // share
    kAktienfonds,              // equity fund: 30 % exempt
    kMischfonds,               // mixed fund: 15 %
    kImmobilienfonds,          // real-estate fund: 60 %
    kAuslandsImmobilienfonds,  // foreign real-estate fund: 80 %
    kSonstigerFonds,           // any other fund: 0 %
    kAnleihe,                  // bond
    kSonstiges,                // certificates and everything else
};

inline constexpr SecurityKind kAllSecurityKinds[] = {
    SecurityKind::kAktie,
    SecurityKind::kAktienfonds,
    SecurityKind::kMischfonds,
    SecurityKind::kImmobilienfonds,
    SecurityKind::kAuslandsImmobilienfonds,
    SecurityKind::kSonstigerFonds,
    SecurityKind::kAnleihe,
    SecurityKind::kSonstiges,
};

struct SecurityType {
    SecurityKind kind = SecurityKind::kAktie;
    bool accumulating = false;  // thesaurierend (accumulating) rather than ausschüttend
    friend bool operator==(const SecurityType&, const SecurityType&) = default;
};

// "Aktie", "Aktienfonds", ..., "sonstiger Fonds" (code page 850).
std::string SecurityKindText(SecurityKind kind);
// The kind of its text, case ignored; nothing for an unknown text.
std::optional<SecurityKind> ParseSecurityKind(std::string_view cp850);
// "thesaurierend" or "ausschüttend" (code page 850).
std::string FundIncomeText(bool accumulating);
// True for "thesaurierend", false for "ausschüttend"; nothing for anything else.
std::optional<bool> ParseFundIncome(std::string_view cp850);

bool IsFund(SecurityKind kind);
// The exempt share of a fund's income in percent (0 for what is no fund).
std::int32_t TeilfreistellungPercent(SecurityKind kind);

// The loss pot a booking lands in: share sales offset only share sales; everything else
// is general income; shares bought before 2009 (Altbestand) are sold tax-free.
enum class TaxPot : std::uint8_t { kAktien, kAllgemein, kSteuerfrei };
TaxPot PotOf(const Booking& b, SecurityKind kind);
// Four characters for a column: "Akt.", "Allg", "frei".
std::string TaxPotShortText(TaxPot pot);

// Whole cents of an amount in EUR, halves away from zero.
std::int64_t ToCents(long double eur);

// Losses carried from one year to the next, as positive cents.
struct LossCarry {
    std::int64_t shares = 0;   // Aktien-Topf: only against share gains
    std::int64_t general = 0;  // allgemeiner Topf: against every income
    friend bool operator==(const LossCarry&, const LossCarry&) = default;
};

struct TaxSettings {
    std::int32_t kirchensteuer = 0;                 // church tax in percent: 0, 8 or 9
    std::int64_t pauschbetrag = 100'000;            // Sparer-Pauschbetrag in cents
    std::map<std::int32_t, long double> basiszins;  // percent per year
};
// The settings with the allowance of a single person and the Basiszins the finance
// ministry published for 2023 to 2026.
TaxSettings DefaultTaxSettings();
const std::map<std::int32_t, long double>& DefaultBasiszins();
// The settings of "Mardun.Cfg": KIRCHENSTEUER, PAUSCHBETRAG, BASISZINS over the defaults.
TaxSettings TaxSettingsFromConfig();

// A booking of the year with what the tax needs beside it.
struct TaxBooking {
    const Booking* booking = nullptr;
    SecurityType type;
    long double withheld = 0;  // taxes the bank kept (EUR)
    // A sale of an accumulating fund: the Vorabpauschalen of the years its units were
    // held, already taxed, come off the gain (cents).
    std::int64_t vorab_credit = 0;
};

// Units of an accumulating fund held at the end of a year, with the prices of that year.
struct VorabLot {
    std::string wkn;
    std::string name;
    SecurityKind kind = SecurityKind::kSonstigerFonds;
    long double units = 0;
    BookingDate bought;                // the purchase day
    std::optional<long double> first;  // first price of the year
    std::optional<long double> last;   // last price of the year
    long double distributed = 0;       // distributions of the year per unit (EUR)
};

// One fund's Vorabpauschale of a year, as the page shows it.
struct VorabLine {
    std::string wkn;
    std::string name;
    SecurityKind kind = SecurityKind::kSonstigerFonds;
    long double units = 0;
    std::int32_t months = 12;  // months counted (fewer in the purchase year)
    std::int64_t amount = 0;   // cents, before the Teilfreistellung
    std::string missing;       // what is missing when no amount could be computed
};

// The Vorabpauschalen of the years before a sale of accumulating fund units, which
// come off the sale's gain: the sum, and what kept a year from counting.
struct SaleVorabLine {
    std::string wkn;
    std::string name;
    BookingDate sold;
    long double units = 0;
    std::int32_t from_year = 0;        // the years counted: from_year .. sold.year - 1
    std::int64_t amount = 0;           // cents, before the Teilfreistellung
    std::vector<std::string> missing;  // one text per year that could not be counted
};

// The Vorabpauschale of year for one lot (cents) or the text of what is missing.
VorabLine ComputeVorab(const VorabLot& lot, std::int32_t year, const TaxSettings& settings);

struct TaxYearInput {
    std::int32_t year = 0;
    std::vector<TaxBooking> bookings;       // the sales and dividends of the year
    std::vector<VorabLot> vorab;            // accumulating lots at the end of year − 1
    std::vector<SaleVorabLine> sale_vorab;  // what the year's fund sales had taken off
    TaxSettings settings;
    LossCarry carry_in;
};

// Every line of the tax page, in cents; losses negative.
struct TaxPage {
    std::int32_t year = 0;
    std::int32_t kirchensteuer = 0;
    std::int64_t pauschbetrag = 0;  // the allowance of the settings
    bool empty = true;              // nothing booked and no Vorabpauschale
    std::int64_t share_gains = 0;
    std::int64_t share_losses = 0;
    std::int64_t other_gains = 0;
    std::int64_t other_losses = 0;
    std::int64_t dividends = 0;         // dividends and fund distributions, gross
    std::int64_t taxfree = 0;           // gains and losses of Altbestand, not taxed
    std::int64_t vorabpauschale = 0;    // of year − 1, counted in this year
    std::int64_t teilfreistellung = 0;  // exempt part of fund income (negative for income)
    LossCarry carry_in;
    LossCarry carry_used;  // of carry_in, what this year's income took
    std::int64_t pauschbetrag_used = 0;
    std::int64_t base = 0;  // what is taxed
    std::int64_t kapest = 0;
    std::int64_t soli = 0;
    std::int64_t kist = 0;
    std::int64_t tax = 0;  // KapESt + Soli + KiSt
    std::int64_t withheld = 0;
    std::int64_t difference = 0;  // withheld − tax: > 0 Erstattung, < 0 Nachzahlung
    LossCarry carry_out;
    std::vector<VorabLine> vorab_lines;           // of year − 1
    std::vector<SaleVorabLine> sale_vorab_lines;  // taken off the year's fund sales
    std::vector<std::string> notes;               // what the figures could not take in
};

// The taxes of one year from its bookings, its Vorabpauschale and the losses carried in.
TaxPage ComputeTaxYear(const TaxYearInput& input);

// Where the program finds what the journal does not hold.
struct TaxSources {
    // The type of a security by its key (the WKN, or the symbol of a line without one).
    std::function<SecurityType(const std::string& key)> type_of;
    // Taxes a booking's bank withheld (EUR).
    std::function<long double(const Booking&)> withheld_of;
    // Units of accumulating funds held now: wkn, name, kind, units and purchase day
    // (prices and distributions are filled in per year).
    std::vector<VorabLot> holdings;
    // First and last price of a security in a year; nothing where none is known.
    std::function<std::pair<std::optional<long double>, std::optional<long double>>(
        const std::string& wkn, std::int32_t year)>
        prices;
};

// The key under which a booking's security is looked up.
std::string SecurityKey(const Booking& b);

// The tax page of year: runs every year from the first booking up to it in order, so
// the losses carried in are those the years before left.
TaxPage ComputeTaxPage(const std::vector<Booking>& journal, std::int32_t year,
                       const TaxSources& sources, const TaxSettings& settings);

// The first working day of a year: the day the Vorabpauschale of the year before counts.
BookingDate FirstWorkingDay(std::int32_t year);

// The page as text lines, code page 850, at most 75 characters each: the sums, the
// Vorabpauschale of each fund, what could not be taken in, and the words that it is an
// estimate. discreet: the amounts are blanks.
std::vector<std::string> TaxPageLines(const TaxPage& page, bool discreet = false);

}  // namespace mardun
