// The year's taxes: pots, Teilfreistellung, Vorabpauschale, allowance, rounding, and the
// losses carried from year to year.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/log.h"
#include "core/program_dir.h"
#include "core/securities.h"
#include "core/tax.h"
#include "core/tax_sources.h"
#include "core_test_util.h"
#include "platform/cp850.h"

namespace mardun::testing {
namespace {

using K = SecurityKind;

// One booking of a case before it becomes a Booking. The defaults describe a share sale in mid
// 2024, so a row names only what differs.
struct Entry {
    BookingKind kind = BookingKind::kSale;
    SecurityKind security = K::kAktie;
    // In euros, while the expected figures of a case are in cents. For both kinds it ends up in
    // the booking's gewinn.
    long double amount = 0;  // a sale's gain, a dividend's gross amount
    BookingDate date{15, 6, 2024};
    // Counted back from the date this gives the purchase: 400 days before 15.06.2024 is
    // 12.05.2023, 6000 days is 11.01.2008. For shares that decides between the share pot and a
    // tax-free sale.
    std::int32_t tage = 400;  // days held
    long double withheld = 0;
};

// The gain carries its sign: a loss is a sale with a negative amount. No tax is withheld on these
// sales, so the tax computed for them shows up whole in the difference.
Entry Sale(K security, long double gain, std::int32_t tage = 400) {
    return {BookingKind::kSale, security, gain, {15, 6, 2024}, tage, 0};
}
// Days held stay 0, since a dividend goes to the general pot whatever the holding period.
Entry Dividend(K security, long double amount, long double withheld = 0) {
    return {BookingKind::kDividend, security, amount, {15, 6, 2024}, 0, withheld};
}

// 10 units of an accumulating equity fund, held all of 2023.
VorabLot Fund(std::optional<long double> first, std::optional<long double> last,
              BookingDate bought = {5, 1, 2020}, long double distributed = 0) {
    // With prices 100 and 110 the ten units give 100 × 2.55 % × 0.7 × 10 = 17.85. The default
    // purchase in 2020 lies before the year counted, so no twelfths are taken off. A distribution
    // per unit lowers the 1.785 of each unit: 1.00 leaves 0.785, or 7.85 in all.
    return {"A0RPWH", "Welt-ETF", K::kAktienfonds, 10, bought, first, last, distributed};
}

// Inputs first, then the expected page. Every expected field starts at zero and is compared in
// every row, so a figure that a row leaves out is a claim that it is zero. Designated initializers
// must follow the order of the fields here.
struct YearCase {
    const char* what;
    std::vector<Entry> entries;
    std::vector<VorabLot> vorab = {};
    std::int32_t kirchensteuer = 0;
    // In cents: 1,000.00 of allowance. Rows about the Vorabpauschale set it to 0, or it would
    // swallow their small amounts and leave no base to check.
    std::int64_t pauschbetrag = 100'000;
    // Losses still open from earlier years, as positive cents: the share pot first, the general
    // pot second. {150000, 0} is a share loss of 1,500.00.
    LossCarry carry_in = {};
    // Expected, in cents.
    std::int64_t share = 0;  // share gains + share losses
    // Holds shares sold too when they are not in the share pot's scope by kind, such as bonds and
    // funds; amounts stand before the Teilfreistellung. A bond loss of 1,500 is -150000.
    std::int64_t other = 0;  // other gains + other losses
    std::int64_t dividends = 0;
    std::int64_t vorab_sum = 0;
    // Signed as a correction to the amounts above: 30 % of a fund gain of 1,000 is -30000, and of
    // a loss of 1,000 it is +30000, which makes the deductible loss smaller.
    std::int64_t teilfreistellung = 0;
    std::int64_t pauschbetrag_used = 0;
    std::int64_t base = 0;
    std::int64_t kapest = 0, soli = 0, kist = 0, tax = 0;
    LossCarry carry_out = {};
    // Tax withheld minus tax due: negative is still to be paid, positive comes back. 131.88
    // withheld with no tax due gives 13188.
    std::int64_t difference = 0;
    std::size_t notes = 0;
    std::size_t missing = 0;  // Vorabpauschale lines that name a missing figure
};

// Calls ComputeTaxYear directly, with the carried losses and the Vorabpauschale lots given by
// hand. How these are derived from a journal is tested further down through ComputeTaxPage.
TEST(Tax, YearsWithTheirLines) {
    // Worked out: shares 3,000 - 1,000 = 2,000, the fund 1,000 less 30 % = 700, the dividend 500.
    // That makes 3,200, and after the allowance of 1,000 a base of 2,200.
    const std::vector<Entry> reference = {Sale(K::kAktie, 3000), Sale(K::kAktie, -1000),
                                          Dividend(K::kAktie, 500), Sale(K::kAktienfonds, 1000)};
    // Each tax is rounded to cents, halves up, before the next is taken from it: a base of 12.50
    // gives 3.125, so 3.13, and 5.5 % of that is 0.17. Church tax lowers the KapESt itself: 2,200
    // / 4.09 = 537.90 at 9 %, of which 48.41 is church tax and 29.58 Soli. The Teilfreistellung is
    // what the rounded taxable part leaves: 70 % of 17.85 is 12.495, so 12.50, and the exempt part
    // is 5.35.
    const YearCase cases[] = {
        {.what = "reference: 2,200 taxed",
         .entries = reference,
         .share = 200000,
         .other = 100000,
         .dividends = 50000,
         .teilfreistellung = -30000,
         .pauschbetrag_used = 100000,
         .base = 220000,
         .kapest = 55000,
         .soli = 3025,
         .tax = 58025,
         .difference = -58025},
        {.what = "reference with 9 % church tax",
         .entries = reference,
         .kirchensteuer = 9,
         .share = 200000,
         .other = 100000,
         .dividends = 50000,
         .teilfreistellung = -30000,
         .pauschbetrag_used = 100000,
         .base = 220000,
         .kapest = 53790,
         .soli = 2958,
         .kist = 4841,
         .tax = 61589,
         .difference = -61589},
        {.what = "reference with 8 % church tax",
         .entries = reference,
         .kirchensteuer = 8,
         .share = 200000,
         .other = 100000,
         .dividends = 50000,
         .teilfreistellung = -30000,
         .pauschbetrag_used = 100000,
         .base = 220000,
         .kapest = 53922,
         .soli = 2966,
         .kist = 4314,
         .tax = 61202,
         .difference = -61202},
        {.what = "Vorabpauschale 17.85, 12.50 taxable",
         .entries = {},
         .vorab = {Fund(100, 110)},
         .pauschbetrag = 0,
         .vorab_sum = 1785,
         .teilfreistellung = -535,
         .base = 1250,
         .kapest = 313,
         .soli = 17,
         .tax = 330,
         .difference = -330},
        {.what = "Vorabpauschale after a distribution of 1.00 a unit",
         .entries = {},
         .vorab = {Fund(100, 110, {5, 1, 2020}, 1)},
         .pauschbetrag = 0,
         .vorab_sum = 785,
         .teilfreistellung = -235,
         .base = 550,
         .kapest = 138,
         .soli = 8,
         .tax = 146,
         .difference = -146},
        {.what = "Vorabpauschale of a purchase in March: ten twelfths",
         .entries = {},
         .vorab = {Fund(100, 110, {20, 3, 2023})},
         .pauschbetrag = 0,
         .vorab_sum = 1488,
         .teilfreistellung = -446,
         .base = 1042,
         .kapest = 261,
         .soli = 14,
         .tax = 275,
         .difference = -275},
        {.what = "no Vorabpauschale in a losing year",
         .entries = {},
         .vorab = {Fund(100, 95)},
         .pauschbetrag = 0},
        {.what = "a missing price is said, not guessed",
         .entries = {},
         .vorab = {Fund(100, std::nullopt), Fund(std::nullopt, 110)},
         .pauschbetrag = 0,
         .missing = 2},
        {.what = "a share loss does not offset dividends; it carries forward",
         .entries = {Sale(K::kAktie, -1500), Dividend(K::kAktie, 800)},
         .share = -150000,
         .dividends = 80000,
         .pauschbetrag_used = 80000,
         .carry_out = {150000, 0}},
        {.what = "the carried share loss takes the next year's share gains",
         .entries = {Sale(K::kAktie, 3000)},
         .carry_in = {150000, 0},
         .share = 300000,
         .pauschbetrag_used = 100000,
         .base = 50000,
         .kapest = 12500,
         .soli = 688,
         .tax = 13188,
         .difference = -13188},
        {.what = "a bond loss offsets share gains",
         .entries = {Sale(K::kAktie, 4000), Sale(K::kAnleihe, -1500)},
         .share = 400000,
         .other = -150000,
         .pauschbetrag_used = 100000,
         .base = 150000,
         .kapest = 37500,
         .soli = 2063,
         .tax = 39563,
         .difference = -39563},
        {.what = "a fund loss counts after its Teilfreistellung and carries in the general pot",
         .entries = {Sale(K::kAktienfonds, -1000)},
         .other = -100000,
         .teilfreistellung = 30000,
         .carry_out = {0, 70000}},
        {.what = "the carried general loss takes dividends first, the allowance the rest",
         .entries = {Dividend(K::kAktie, 200)},
         .carry_in = {50000, 30000},
         .dividends = 20000,
         .carry_out = {50000, 10000}},
        {.what = "shares bought before 2009 are sold tax-free",
         .entries = {Sale(K::kAktie, 5000, 6000)}},
        {.what = "an unused allowance gives the withheld tax back",
         .entries = {Dividend(K::kAktie, 500, 131.88L)},
         .dividends = 50000,
         .pauschbetrag_used = 50000,
         .difference = 13188},
        {.what = "a negative withheld tax is counted and said",
         .entries = {Dividend(K::kAktie, 100, -10)},
         .dividends = 10000,
         .pauschbetrag_used = 10000,
         .difference = -1000,
         .notes = 1},
    };
    for (const YearCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A deque, because the input keeps pointers to the bookings: emplace_back leaves its
        // earlier elements where they are, while a growing vector would move them and leave those
        // pointers dangling.
        std::deque<Booking> bookings;
        TaxYearInput in;
        in.year = 2024;
        in.settings = DefaultTaxSettings();
        in.settings.kirchensteuer = c.kirchensteuer;
        in.settings.pauschbetrag = c.pauschbetrag;
        in.carry_in = c.carry_in;
        // The lots carry the prices of 2023 although the page is for 2024: a year's Vorabpauschale
        // is taxed in the year after.
        in.vorab = c.vorab;
        for (const Entry& e : c.entries) {
            Booking& b = bookings.emplace_back();
            b.kind = e.kind;
            b.date = e.date;
            b.tage = e.tage;
            b.gewinn = e.amount;
            b.units = 10;
            b.wkn = "X";
            // The flag beside the kind tells whether a fund accumulates. It is false throughout,
            // as the Vorabpauschale of these cases comes from the lots given above.
            in.bookings.push_back({&b, {e.security, false}, e.withheld});
        }
        const TaxPage p = ComputeTaxYear(in);
        // Only the sum is compared, so a row needs one figure per pot. The split into gains and
        // losses is not checked here.
        EXPECT_EQ(p.share_gains + p.share_losses, c.share);
        EXPECT_EQ(p.other_gains + p.other_losses, c.other);
        EXPECT_EQ(p.dividends, c.dividends);
        EXPECT_EQ(p.vorabpauschale, c.vorab_sum);
        EXPECT_EQ(p.teilfreistellung, c.teilfreistellung);
        EXPECT_EQ(p.pauschbetrag_used, c.pauschbetrag_used);
        EXPECT_EQ(p.base, c.base);
        EXPECT_EQ(p.kapest, c.kapest);
        EXPECT_EQ(p.soli, c.soli);
        EXPECT_EQ(p.kist, c.kist);
        EXPECT_EQ(p.tax, c.tax);
        EXPECT_EQ(p.carry_out, c.carry_out);
        EXPECT_EQ(p.difference, c.difference);
        EXPECT_EQ(p.notes.size(), c.notes);
        // A lot without a price must still have its line, with the missing figure named. The cast
        // matches the signed result of count_if and avoids a comparison of signed with unsigned.
        EXPECT_EQ(std::count_if(p.vorab_lines.begin(), p.vorab_lines.end(),
                                [](const VorabLine& v) { return !v.missing.empty(); }),
                  static_cast<std::ptrdiff_t>(c.missing));
    }
}

// Builds a journal entry whose purchase date is not stored but follows from date minus tage. The
// kind stays as a new Booking has it; a caller that wants a dividend sets it afterwards.
Booking JournalSale(BookingDate date, const char* wkn, std::int32_t units, long double gain,
                    std::int32_t tage) {
    Booking b;
    b.date = date;
    b.wkn = wkn;
    // The name repeats the WKN, which is why page lines expected below show the same text twice.
    b.name = wkn;
    b.units = units;
    b.gewinn = gain;
    b.tage = tage;
    return b;
}

// Nothing is carried in by hand here: each page must work out the losses of the years before it
// from the journal. The entries stand out of date order on purpose of the check, 2022, 2025, 2024.
TEST(Tax, LossesAndVorabpauschaleCarryOverTheYears) {
    // An accumulating equity fund bought 20.03.2023 (10 units), still held; 10 more were
    // bought 02.01.2023 and sold in 2025, which the sale's days held tell.
    const std::vector<Booking> journal = {
        JournalSale({10, 5, 2022}, "AKTIE", 5, -1500, 100),
        JournalSale({12, 2, 2025}, "FONDS", 10, 80, 772),  // bought 02.01.2023
        JournalSale({8, 8, 2024}, "AKTIE", 5, 2600, 100),
    };
    TaxSources sources;
    // Every key but FONDS gets a default SecurityType, which counts as a share; the loss of AKTIE
    // in 2022 therefore lands in the share pot.
    sources.type_of = [](const std::string& key) {
        return key == "FONDS" ? SecurityType{K::kAktienfonds, true} : SecurityType{};
    };
    // The lot has no prices of its own, since ComputeTaxPage asks sources.prices for each year it
    // needs.
    sources.holdings = {Fund(std::nullopt, std::nullopt, {20, 3, 2023})};
    // Must be the key the journal uses, so that type_of finds the fund and the held units can join
    // the sold ones in one line.
    sources.holdings[0].wkn = "FONDS";
    // Returns the first and the last price of year y. Only 2023 has both, so 2024 cannot be
    // reckoned and the page of 2025 has to say so.
    sources.prices = [](const std::string&, std::int32_t y) {
        return std::pair<std::optional<long double>, std::optional<long double>>(
            100.0L, y == 2023 ? std::optional<long double>(110.0L) : std::nullopt);
    };
    TaxSettings settings = DefaultTaxSettings();

    // 2023: nothing booked, the share loss of 2022 waits.
    const TaxPage p2023 = ComputeTaxPage(journal, 2023, sources, settings);
    // A page counts as empty when the year itself has nothing, even though a loss passes through
    // it.
    EXPECT_TRUE(p2023.empty);
    EXPECT_EQ(p2023.carry_in, (LossCarry{150000, 0}));
    EXPECT_EQ(p2023.carry_out, (LossCarry{150000, 0}));

    // 2024: the share gain takes the carried loss; the Vorabpauschale of 2023 comes in:
    // 17.85 for the units held all year, 14.88 for those of March.
    const TaxPage p2024 = ComputeTaxPage(journal, 2024, sources, settings);
    EXPECT_FALSE(p2024.empty);
    EXPECT_EQ(p2024.carry_used, (LossCarry{150000, 0}));
    // The units sold in 2025 were still held at the end of 2023 and count here too. Bought in
    // January they get the full 17.85; those of March get ten twelfths, 14.875, rounded to 14.88.
    EXPECT_EQ(p2024.vorabpauschale, 1785 + 1488);
    ASSERT_EQ(p2024.vorab_lines.size(), 2u);
    EXPECT_EQ(p2024.pauschbetrag_used, 100000);
    // Shares 2,600 - 1,500 carried = 1,100, plus the taxable 70 % of both Vorabpauschalen, 12.50
    // and 10.42, less the allowance of 1,000.
    EXPECT_EQ(p2024.base, 110000 + 1250 + 1042 - 100000);
    EXPECT_EQ(p2024.carry_out, (LossCarry{}));

    // 2025: the last price of 2024 is missing, and the page says so for the fund's 20
    // units held all of 2024.
    const TaxPage p2025 = ComputeTaxPage(journal, 2025, sources, settings);
    EXPECT_EQ(p2025.vorabpauschale, 0);
    // One line now, where 2024 had two: with the whole year held there are no twelfths to tell the
    // two purchases apart.
    ASSERT_EQ(p2025.vorab_lines.size(), 1u);
    EXPECT_EQ(p2025.vorab_lines[0].units, 20);
    EXPECT_EQ(p2025.vorab_lines[0].missing, "Kurs Ende 2024 fehlt");

    // Without an allowance all that the carried loss left is taxed.
    settings.pauschbetrag = 0;
    EXPECT_EQ(ComputeTaxPage(journal, 2024, sources, settings).base, 110000 + 1250 + 1042);
}

// The page's lines of the reference year, and the same with the amounts hidden.
TEST(Tax, PageLinesShowTheFiguresOrHideThem) {
    std::deque<Booking> bookings;
    TaxYearInput in;
    in.year = 2024;
    in.settings = DefaultTaxSettings();
    for (const Entry& e : {Sale(K::kAktie, 3000), Sale(K::kAktie, -1000), Dividend(K::kAktie, 500),
                           Sale(K::kAktienfonds, 1000)}) {
        Booking& b = bookings.emplace_back();
        b.kind = e.kind;
        b.date = e.date;
        b.tage = e.tage;
        b.gewinn = e.amount;
        // Nothing withheld, so the whole tax of 580.25 appears as still to be paid.
        in.bookings.push_back({&b, {e.security, false}, 0});
    }
    const TaxPage page = ComputeTaxYear(in);
    // Looks for the text anywhere in a line, so the blanks inside an expected text also check the
    // column of its amount.
    auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    const std::vector<std::string> shown = TaxPageLines(page);
    // Page lines are in code page 850, so expected texts with umlauts are converted by Cp first.
    EXPECT_EQ(shown[0], Cp("Steuern 2024: Schätzung, keine Steuerberatung"));
    EXPECT_TRUE(has(shown, "Bemessungsgrundlage                        2200.00"));
    EXPECT_TRUE(has(shown, Cp("Nachzahlung (geschätzt)                     580.25")));
    const std::vector<std::string> hidden = TaxPageLines(page, true);
    // Hiding replaces amounts but drops no line, so the page keeps its layout.
    EXPECT_EQ(hidden.size(), shown.size());
    // The base, the tax still due, a gain, the allowance and the Teilfreistellung. As the search
    // is for part of a line, "1000.00" also catches the loss of -1000.00.
    for (const char* amount : {"2200.00", "580.25", "3000.00", "1000.00", "-300.00"}) {
        EXPECT_FALSE(has(hidden, amount)) << amount;
    }
}

TEST(Tax, KindsAndPotsByName) {
    // Every kind's text must parse back to the same kind, so a new kind without a matching name
    // fails here.
    for (SecurityKind k : kAllSecurityKinds) {
        EXPECT_EQ(ParseSecurityKind(SecurityKindText(k)), k);
    }
    EXPECT_EQ(ParseSecurityKind("  aktienfonds "), K::kAktienfonds);
    EXPECT_EQ(ParseSecurityKind("ETF"), std::nullopt);
    EXPECT_EQ(ParseFundIncome("Thesaurierend"), true);
    // The result is an optional: a known false is not the same as no answer, which the next check
    // expects for an unknown word.
    EXPECT_EQ(ParseFundIncome(FundIncomeText(false)), false);
    EXPECT_EQ(ParseFundIncome("x"), std::nullopt);

    Booking b = JournalSale({2, 1, 2024}, "A", 1, 10, 5000);  // bought 2010
    EXPECT_EQ(PotOf(b, K::kAktie), TaxPot::kAktien);
    EXPECT_EQ(PotOf(b, K::kAnleihe), TaxPot::kAllgemein);
    // The last day before 2009, right at the limit for tax-free share sales.
    b.tage = 5480;  // bought 31.12.2008
    EXPECT_EQ(PotOf(b, K::kAktie), TaxPot::kSteuerfrei);
    // The days held stay at 5480, yet a dividend is never tax-free by age: the kind of booking is
    // looked at before the purchase date.
    b.kind = BookingKind::kDividend;
    EXPECT_EQ(PotOf(b, K::kAktie), TaxPot::kAllgemein);
}

// Units of an accumulating equity fund bought 15.03.2023 and sold 10.06.2025 (818 days
// held) with a gain of 300.00; first and last prices 100 → 110 in 2023, 110 → 120 in
// 2024. The Vorabpauschalen taxed for them come off the gain:
//   2023: 100 × 2.55 % × 0.7 = 1.785 a unit (the rise of 10 is more), 10 units, ten
//         twelfths for the purchase in March: 14.875 → 14.88
//   2024: 110 × 2.29 % × 0.7 = 1.7633 a unit, 10 units: 17.633 → 17.63
// 300.00 − 14.88 − 17.63 = 267.49, after 30 % Teilfreistellung 187.24 (−80.25). The page
// of 2025 also counts the Vorabpauschale of 2024 for the units still held at its end:
// 17.63, taxable 12.34. Without the last price of 2024 only 14.88 comes off, and the
// page says what kept 2024 out.
TEST(Tax, VorabpauschalenOfTheYearsHeldComeOffTheSale) {
    // No holdings are set below, so the Vorabpauschale of 2024 on this page comes from the sold
    // units alone, which were still held at the end of that year.
    const std::vector<Booking> journal = {JournalSale({10, 6, 2025}, "A0RPWH", 10, 300, 818)};
    TaxSources sources;
    sources.type_of = [](const std::string&) { return SecurityType{K::kAktienfonds, true}; };
    TaxSettings settings = DefaultTaxSettings();
    // Without an allowance the base is simply the sum of the taxable parts: 187.24 + 12.34 =
    // 199.58.
    settings.pauschbetrag = 0;
    struct Case {
        const char* what;
        std::optional<long double> last_2024;
        // The sums keep their two sources apart: first the sale, then the Vorabpauschale of 2024,
        // 17.63 split into 5.29 exempt and 12.34 taxable. The second row has no such part, as its
        // price is missing.
        std::int64_t credit, gain, teilfreistellung, base;
        // Compared as a whole line, blanks included. \x81 is ü in code page 850. The years named
        // are those held, so they stay 2023-2024 even when 2024 could not be counted.
        const char* shown;    // the subtraction's line on the page
        const char* missing;  // the line of a year not counted; "" for none
    } cases[] = {
        {"both years priced", 120.0L, 3251, 26749, -8025 - 529, 18724 + 1234,
         "  A0RPWH A0RPWH         10 St. 10.06.       -32.51  f\x81r 2023-2024", ""},
        {"last price of 2024 missing", std::nullopt, 1488, 28512, -8554, 19958,
         "  A0RPWH A0RPWH         10 St. 10.06.       -14.88  f\x81r 2023-2024",
         "  A0RPWH A0RPWH      nicht abgezogen: Kurs Ende 2024 fehlt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row, as only the last price of 2024 differs between them.
        sources.prices = [&c](const std::string&, std::int32_t y) {
            using Price = std::optional<long double>;
            if (y == 2023) return std::pair<Price, Price>(100.0L, 110.0L);
            return std::pair<Price, Price>(110.0L, c.last_2024);
        };
        const TaxPage p = ComputeTaxPage(journal, 2025, sources, settings);
        // One line for the sale, with the years added up: 14.88 + 17.63 = 32.51.
        ASSERT_EQ(p.sale_vorab_lines.size(), 1u);
        EXPECT_EQ(p.sale_vorab_lines[0].amount, c.credit);
        EXPECT_EQ(p.other_gains, c.gain);
        EXPECT_EQ(p.teilfreistellung, c.teilfreistellung);
        EXPECT_EQ(p.base, c.base);
        const std::vector<std::string> lines = TaxPageLines(p);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.shown), lines.end());
        if (*c.missing != '\0') {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.missing), lines.end());
        }
    }
    // A sale in the year of the purchase owes nothing back.
    const std::vector<Booking> same_year = {JournalSale({10, 6, 2025}, "A0RPWH", 10, 300, 30)};
    const TaxPage p = ComputeTaxPage(same_year, 2025, sources, settings);
    EXPECT_TRUE(p.sale_vorab_lines.empty());
    EXPECT_EQ(p.other_gains, 30000);
}

// Runs in a temporary program directory, so the log a test reads back holds only what that test
// caused.
class TaxTable : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        SetProgramDirForTesting(dir_.Dir() + "/");
        ResetLogForTesting();
    }
    // Splits the log at CR LF. Without a log file the list is empty, and the line end that closes
    // the file adds no empty last entry; a last line without one is still taken.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        if (!dir_.Exists("Mardun.Log")) return lines;
        const std::string log = dir_.Read("Mardun.Log");
        for (std::size_t at = 0, end; at < log.size(); at = end + 2) {
            end = log.find("\r\n", at);
            if (end == std::string::npos) end = log.size();
            lines.push_back(log.substr(at, end - at));
        }
        return lines;
    }
};

// The kinds of "Wertpapiere.csv" over the defaults: an accumulating equity fund (30 %
// exempt, a Vorabpauschale of 17.85 for 2023), a mixed fund without Ertrag (15 %, no
// Vorabpauschale), a fund line without a row ("sonstiger Fonds"), an Art the program
// cannot read and a WKN the table lacks (shares, each logged once however often booked).
TEST_F(TaxTable, KindsComeFromTheTableOfSecurities) {
    SecuritiesTable table;
    table.Parse(
        "WKN;ISIN;Symbol;Name;Art;Ertrag\r\n"
        "A0RPWH;;;Welt-ETF;Aktienfonds;thesaurierend\r\n"
        "A1JX52;;;Misch;Mischfonds;\r\n"
        "BAD001;;;Bad;ETF;\r\n",
        "test");
    TAktie etf =
        MakeHolding({.wkn = "A0RPWH", .boerse = "F", .name = "Welt-ETF", .stueckzahl = 10});
    etf.Kaufdatum = DayNumber(5, 1, 2020);
    // FONDS1 has no row in the table, so only its holding can mark it as a fund. UNKNWN, with
    // neither row nor holding, is counted as a share.
    const std::vector<TAktie> holdings = {
        etf, MakeHolding({.wkn = "FONDS1", .boerse = "DFK", .name = "Fonds", .stueckzahl = 5})};
    // Shared by both calls of HoldingTaxSources below: it remembers what was logged, so a second
    // set of sources does not repeat the lines.
    LogOnce once;
    TaxSources sources = HoldingTaxSources(holdings, table, once);
    // Fixed prices for every year, in place of those the sources came with; the rise from 100 to
    // 110 gives the 17.85.
    sources.prices = [](const std::string&, std::int32_t) {
        return std::pair<std::optional<long double>, std::optional<long double>>(100.0L, 110.0L);
    };
    EXPECT_EQ(sources.type_of("A0RPWH"), (SecurityType{K::kAktienfonds, true}));
    // Asked in lower case: the lookup ignores case.
    EXPECT_EQ(sources.type_of("a1jx52"), (SecurityType{K::kMischfonds, false}));
    EXPECT_EQ(sources.type_of("FONDS1"), (SecurityType{K::kSonstigerFonds, false}));
    EXPECT_EQ(sources.type_of("BAD001"), (SecurityType{K::kAktie, false}));
    ASSERT_EQ(sources.holdings.size(), 1u);  // the accumulating fund
    EXPECT_EQ(sources.holdings[0].bought, (BookingDate{5, 1, 2020}));

    Booking dividend = JournalSale({1, 7, 2024}, "BAD001", 10, 40, 0);
    dividend.kind = BookingKind::kDividend;
    const std::vector<Booking> journal = {
        JournalSale({2, 2, 2024}, "UNKNWN", 5, 100, 400),
        JournalSale({3, 3, 2024}, "UNKNWN", 5, 200, 400),
        JournalSale({4, 4, 2024}, "FONDS1", 5, 50, 400),
        JournalSale({5, 5, 2024}, "A1JX52", 5, 200, 400),
        dividend,
    };
    // The bookings list asks for each booking's pot, the page once more per security, and
    // the account opened again computes it all anew: still one log line each.
    for (const Booking& b : journal) BookingPotText(b, sources);
    const TaxSources again = HoldingTaxSources(holdings, table, once);
    for (const Booking& b : journal) BookingPotText(b, again);
    TaxSettings settings = DefaultTaxSettings();
    settings.pauschbetrag = 0;
    const TaxPage p = ComputeTaxPage(journal, 2024, sources, settings);
    EXPECT_EQ(p.share_gains, 30000);
    EXPECT_EQ(p.other_gains, 5000 + 20000);
    EXPECT_EQ(p.dividends, 4000);
    EXPECT_EQ(p.vorabpauschale, 1785);
    // 15 % of the mixed fund's gain of 200.00 is 30.00, and 5.35 belongs to the Vorabpauschale.
    // The "sonstiger Fonds" has no exempt part, so its 50.00 is taxed in full.
    EXPECT_EQ(p.teilfreistellung, -3000 - 535);
    EXPECT_EQ(p.base, 30000 + 5000 + 17000 + 4000 + 1250);

    const std::vector<std::string> log = LogLines();
    // Exactly three: the two funds with a readable row must log nothing.
    ASSERT_EQ(log.size(), 3u);
    auto logged = [&](const std::string& part) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(logged("UNKNWN nicht in Wertpapiere.csv, gerechnet als Aktie"), 1);
    EXPECT_EQ(logged("FONDS1 nicht in Wertpapiere.csv, gerechnet als sonstiger Fonds"), 1);
    // This WKN does have a row, so the message names the Art that could not be read and not a
    // missing entry.
    EXPECT_EQ(logged("BAD001 in Wertpapiere.csv Art \"ETF\" unbekannt"), 1);
}

}  // namespace
}  // namespace mardun::testing
