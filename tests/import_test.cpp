// The reader of bank files: number and date cells, encodings and quoting, the presets
// on a small file in each bank's shape, the user's mapping and the files it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "calendar/calendar.h"
#include "import/broker_import.h"
#include "import/foreign_csv.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

// Reads the bytes unchanged in binary mode, as the tests depend on the original encoding and line
// ends. A file that cannot be opened gives an empty string, which PlanImport refuses as "leer", so
// a wrong name shows up as a failed plan.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(MARDUN_SOURCE_DIR) + "/tests/data/import/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The local day of an ISO moment depends on the zone: the tests run in one of UTC+1.
class CetZone {
  public:
    // In a POSIX zone string the sign is reversed: "CET-1" is one hour ahead of UTC, and without a
    // summer rule it stays so all year. tzset makes the C library take up the new value.
    CetZone() {
        // The text is copied before setenv runs, since the pointer from getenv may not survive a
        // change of the environment.
        if (const char* tz = std::getenv("TZ")) old_ = tz, had_ = true;
        ::setenv("TZ", "CET-1", 1);
        ::tzset();
    }
    // Puts back what the constructor found, also when an ASSERT leaves the test early, so later
    // tests in the same process see the zone they started with.
    ~CetZone() {
        if (had_) {
            ::setenv("TZ", old_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::string old_;
    // Tells a TZ that was unset from one that was set but empty; old_ is an empty string in both
    // cases.
    bool had_ = false;
};

// A cell has three outcomes: a number (ok with a value), nothing entered (ok without a value, as
// for "--" or blanks) and unreadable (not ok, no value). A caller must look at both fields to tell
// the last two apart.
TEST(ImportCells, Numbers) {
    struct Case {
        const char* cell;
        NumberStyle style;
        bool ok;
        std::optional<long double> value;
    };
    // With kAuto the separators decide: where both occur the later one is the decimal sign, a
    // repeated one groups thousands ("1.234.567"), and a single point as in "0.0604" is decimal. A
    // minus may stand before or after the number, and brackets mean negative. The literal with
    // \x9a is split because the c of "ck" would otherwise be read as another hex digit.
    const Case cases[] = {
        {"1.234,56", NumberStyle::kGerman, true, 1234.56L},
        {"1,234.56", NumberStyle::kEnglish, true, 1234.56L},
        {"1.234,56", NumberStyle::kAuto, true, 1234.56L},
        {"1,234.56", NumberStyle::kAuto, true, 1234.56L},
        {"1.234.567", NumberStyle::kAuto, true, 1234567.0L},
        {"0.0604", NumberStyle::kAuto, true, 0.0604L},
        {"0,0604", NumberStyle::kGerman, true, 0.0604L},
        {"1234,5", NumberStyle::kGerman, true, 1234.5L},
        {"-4.009,90", NumberStyle::kGerman, true, -4009.9L},
        {"4.009,90-", NumberStyle::kGerman, true, -4009.9L},
        {"(12,50)", NumberStyle::kGerman, true, -12.5L},
        {"+7", NumberStyle::kGerman, true, 7.0L},
        {"25 St\x9a"
         "ck",
         NumberStyle::kGerman, true, 25.0L},
        {"210,00 EUR", NumberStyle::kGerman, true, 210.0L},
        {"EUR 210,00", NumberStyle::kGerman, true, 210.0L},
        {"3,5 %", NumberStyle::kGerman, true, 3.5L},
        {"3,5%", NumberStyle::kGerman, true, 3.5L},
        {"12 Stk.", NumberStyle::kGerman, true, 12.0L},
        {"--", NumberStyle::kGerman, true, std::nullopt},
        {"", NumberStyle::kGerman, true, std::nullopt},
        {"  ", NumberStyle::kEnglish, true, std::nullopt},
        {"12,5O", NumberStyle::kGerman, false, std::nullopt},
        {"1.2.3,4,5", NumberStyle::kGerman, false, std::nullopt},
        {"abc", NumberStyle::kAuto, false, std::nullopt},
        {"12 Aktien", NumberStyle::kGerman, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the cell in a failure message, as the checks below are the same lines for every
        // case.
        SCOPED_TRACE(c.cell);
        const NumberCell n = ParseNumberCell(c.cell, c.style);
        EXPECT_EQ(n.ok, c.ok);
        // This must stop the test rather than just report: the comparison below dereferences
        // n.value. It also ends the loop, so later cases are not run after such a failure.
        ASSERT_EQ(n.value.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_NEAR(static_cast<double>(*n.value), static_cast<double>(*c.value), 1e-9);
        }
    }
}

// Moments with a zone are turned into the local day, hence the fixed zone. 20:00 at -0500 is 01:00
// UTC on the next day and 02:00 here, so 1 March becomes 2 March; 22:30 UTC is 23:30 here and
// stays on 1 March.
TEST(ImportCells, Dates) {
    const CetZone zone;
    struct Case {
        const char* cell;
        DateStyle style;
        bool ok;
        std::int32_t day;  // 0: empty
    };
    // Two-digit years fall in two centuries: 24 is 2024 and 99 is 1999. A fixed style refuses the
    // other notation, and impossible days, months and hours are errors, not rolled over into the
    // next one.
    const Case cases[] = {
        {"04.03.2024", DateStyle::kAuto, true, DayNumber(4, 3, 2024)},
        {"4.3.2024", DateStyle::kDayMonthYear, true, DayNumber(4, 3, 2024)},
        {"04.03.24", DateStyle::kAuto, true, DayNumber(4, 3, 2024)},
        {"31.12.99", DateStyle::kAuto, true, DayNumber(31, 12, 1999)},
        {"2024-03-04", DateStyle::kAuto, true, DayNumber(4, 3, 2024)},
        {"20240304", DateStyle::kAuto, true, DayNumber(4, 3, 2024)},
        {"04.03.2024 14:05", DateStyle::kAuto, true, DayNumber(4, 3, 2024)},
        // UTC late in the evening is the next day in Germany; a zone behind UTC the same.
        {"2024-03-01T23:30:00.000Z", DateStyle::kAuto, true, DayNumber(2, 3, 2024)},
        {"2024-03-01T22:30:00Z", DateStyle::kAuto, true, DayNumber(1, 3, 2024)},
        {"2024-03-01T23:30:00+01:00", DateStyle::kAuto, true, DayNumber(1, 3, 2024)},
        {"2024-03-01T20:00:00-0500", DateStyle::kAuto, true, DayNumber(2, 3, 2024)},
        {"2024-12-31T23:59:59Z", DateStyle::kIso, true, DayNumber(1, 1, 2025)},
        {"--", DateStyle::kAuto, true, 0},
        {"", DateStyle::kAuto, true, 0},
        {"31.02.2024", DateStyle::kAuto, false, 0},
        {"2024-13-01", DateStyle::kAuto, false, 0},
        {"01.03.1899", DateStyle::kAuto, false, 0},
        {"2024-03-04", DateStyle::kDayMonthYear, false, 0},
        {"04.03.2024", DateStyle::kIso, false, 0},
        {"2024-03-01T25:00Z", DateStyle::kAuto, false, 0},
        {"gestern", DateStyle::kAuto, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const DateCell d = ParseDateCell(c.cell, c.style);
        EXPECT_EQ(d.ok, c.ok);
        // For a refused cell only ok counts; what day holds then is left open. value_or(0) maps an
        // empty cell to the 0 used in the table.
        if (c.ok) {
            EXPECT_EQ(d.day.value_or(0), c.day);
        }
    }
}

TEST(ImportCsv, EncodingsSeparatorsAndQuotes) {
    // Windows-1252 "Müller €", UTF-8 with and without BOM: the same code page 850 text.
    EXPECT_EQ(DecodeForeignText("M\xFCller \x80").encoding, ForeignEncoding::kWindows1252);
    // The byte FC cannot occur in valid UTF-8, so this can only be read as a single-byte text,
    // while C3 BC in the next line is the same letter in UTF-8.
    EXPECT_EQ(DecodeForeignText("M\xFCller").text, Cp("Müller"));
    EXPECT_EQ(DecodeForeignText("M\xC3\xBCller").text, Cp("Müller"));
    EXPECT_EQ(DecodeForeignText("\xEF\xBB\xBFM\xC3\xBCller").encoding, ForeignEncoding::kUtf8Bom);
    // The byte order mark is reported through the encoding but is not part of the text; left in,
    // it would stick to the first column heading.
    EXPECT_EQ(DecodeForeignText("\xEF\xBB\xBFM\xC3\xBCller").text, Cp("Müller"));
    // A character code page 850 lacks keeps its place.
    EXPECT_EQ(DecodeForeignText("a\xE2\x82\xAC"
                                "b")
                  .text,
              "a?b");

    // The first line has only a comma, as bank files often open with a line about the account. The
    // table below it must decide.
    EXPECT_EQ(SniffSeparator("Depot: 1, Kunde\na;b;c\n1;2;3\n"), ';');
    EXPECT_EQ(SniffSeparator("a,b,c\n1,2,3\n"), ',');
    // The semicolon inside the quoted cell is data and must not win over the tabs.
    EXPECT_EQ(SniffSeparator("a\tb\tc\n\"1;2\"\t2\t3\n"), '\t');

    // One input for several rules: a separator and doubled quotes inside quotes, blanks trimmed
    // around an unquoted cell, both kinds of line end, a line break inside quotes, and a last
    // record without a line end.
    const auto records = SplitCsv("\"a;1\";\"say \"\"hi\"\"\"; b \r\n\"two\nlines\";x;\nlast", ';');
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].cells, (std::vector<std::string>{"a;1", "say \"hi\"", "b"}));
    // The separator at the end of the line opens one more cell, which is empty; it is not dropped,
    // so the columns keep their count.
    EXPECT_EQ(records[1].cells, (std::vector<std::string>{"two\nlines", "x", ""}));
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[2].line, 4);
    // An open quote at the end of the file ends the last cell, no read beyond.
    EXPECT_EQ(SplitCsv("a;\"b", ';').back().cells.back(), "b");
}

TEST(ImportCsv, IsinGivesWkn) {
    // A German ISIN holds the WKN after "DE000" and before the check digit: DE000 716460 0.
    EXPECT_EQ(WknFromIsin("DE0007164600"), "716460");
    EXPECT_EQ(WknFromIsin("DE000BASF111"), "BASF11");
    // Other countries have no WKN inside, so the first ten characters serve as the key. The full
    // ISIN is handed on separately in plan.isins.
    EXPECT_EQ(WknFromIsin("US0378331005"), "US03783310");
    EXPECT_TRUE(LooksLikeIsin("IE00B4L5Y983"));
    // The shape is checked strictly: a ticker symbol is no ISIN, and neither is one in lower case.
    EXPECT_FALSE(LooksLikeIsin("SIE.DE"));
    EXPECT_FALSE(LooksLikeIsin("de0007164600"));
}

// The common starting point: an import into depot 2 with no holdings, known ids or user formats
// given. Tests that need those add them to the returned copy. default_date stands in for holdings
// whose file gives no purchase date.
ImportRequest Request() {
    ImportRequest r;
    r.depot = 2;
    r.depot_name = "Bank";
    r.default_date = DayNumber(15, 3, 2024);
    return r;
}

// Line and text must match in the same entry, so a right reason on the wrong line does not pass.
// The reasons are in code page 850: a part with umlauts has to go through Cp first.
bool HasReason(const ImportPlan& plan, int line, const std::string& part) {
    for (const auto& s : plan.skipped) {
        if (s.line == line && s.reason.find(part) != std::string::npos) return true;
    }
    return false;
}

bool HasNote(const ImportPlan& plan, const std::string& part) {
    for (const auto& n : plan.notes) {
        if (n.find(part) != std::string::npos) return true;
    }
    return false;
}

// Returns the first holding with this key, or nullptr. The pointer leads into plan.result, so the
// plan must be a named object that outlives it. Several purchases of one security are separate
// entries, and only the first is found.
const TAktie* Find(const ImportPlan& plan, const std::string& wkn) {
    for (const auto& a : plan.result) {
        if (a.WKN == wkn) return &a;
    }
    return nullptr;
}

// Runs each fixture through PlanImport without naming its bank, so the format must be recognised
// from the content alone. The counts and one skipped line per file pin down the result; the
// details follow in the next test.
TEST(ImportPresets, EachBankFileBecomesAPlan) {
    const CetZone zone;
    struct Case {
        const char* file;
        const char* format;  // UTF-8
        ForeignEncoding encoding;
        // holdings counts the purchases the file brings in, not what is left:
        // comdirect_umsaetze.csv has 2 here, but after its sale only one remains in plan.result.
        int holdings, sales, dividends;
        // Can be more than sales plus dividends, as a sale is booked once for each purchase it
        // draws on: the one sale in comdirect_umsaetze.csv gives 2 bookings.
        std::size_t bookings;
        // 0 means that no skipped line is checked for this file.
        int skipped_line;
        const char* reason;  // UTF-8, part of that line's reason
    };
    const Case cases[] = {
        {"comdirect_depot.csv", "comdirect Depotübersicht", ForeignEncoding::kWindows1252, 2, 0, 0,
         0, 7, "ohne WKN/ISIN"},
        {"comdirect_umsaetze.csv", "comdirect Umsätze Depot", ForeignEncoding::kWindows1252, 2, 1,
         0, 2, 8, "Kurs ist keine Zahl"},
        {"ing_depot.csv", "ING Depotbewertung", ForeignEncoding::kWindows1252, 2, 0, 0, 0, 9,
         "negative Stückzahl"},
        {"consors_depot.csv", "Consorsbank Depotübersicht", ForeignEncoding::kUtf8, 2, 0, 0, 0, 10,
         "zu wenige Spalten"},
        {"maxblue_depot.csv", "maxblue Vermögensaufstellung", ForeignEncoding::kWindows1252, 2, 0,
         0, 0, 6, "ohne WKN/ISIN"},
        {"onvista_depot.csv", "onvista Depotübersicht", ForeignEncoding::kUtf8, 2, 0, 0, 0, 0, ""},
        {"trade_republic.csv", "Trade Republic", ForeignEncoding::kUtf8, 2, 1, 1, 2, 3,
         "Storno von Zeile 4"},
        {"scalable.csv", "Scalable Capital", ForeignEncoding::kUtf8, 2, 1, 0, 1, 4,
         "Status Cancelled"},
        {"flatex.csv", "flatex Depotumsätze", ForeignEncoding::kWindows1252, 1, 1, 1, 2, 4,
         "Storno von Zeile 5"},
        {"depotprogramm.csv", "Depotprogramm (CSV-Export)", ForeignEncoding::kUtf8, 1, 1, 1, 2, 5,
         "Storno von Zeile 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportPlan plan = PlanImport(Fixture(c.file), Request());
        // Stops here with the plan's own error, as counts from a refused file would say nothing
        // more.
        ASSERT_TRUE(plan.Ok()) << plan.error;
        EXPECT_EQ(plan.format, Cp(c.format));
        EXPECT_EQ(plan.encoding, c.encoding);
        EXPECT_EQ(plan.new_holdings, c.holdings);
        EXPECT_EQ(plan.sales, c.sales);
        EXPECT_EQ(plan.dividends, c.dividends);
        EXPECT_EQ(plan.bookings.size(), c.bookings);
        if (c.skipped_line > 0) {
            EXPECT_TRUE(HasReason(plan, c.skipped_line, Cp(c.reason)));
        }
        // The booking carries the depot's name and the holding its number; both must come from the
        // request.
        for (const auto& b : plan.bookings) EXPECT_EQ(b.depot, "Bank");
        for (const auto& a : plan.result) EXPECT_EQ(a.Depot, 2);
    }
}

TEST(ImportPresets, WhatTheLinesSay) {
    const CetZone zone;
    {
        // Windows-1252 umlauts, the purchase value where the price is "--", the summary line.
        const ImportPlan plan = PlanImport(Fixture("comdirect_depot.csv"), Request());
        const TAktie* munich = Find(plan, "843002");
        ASSERT_NE(munich, nullptr);
        EXPECT_EQ(munich->Name, Cp("Münchener Rück AG"));
        EXPECT_EQ(munich->Stueckzahl, 25);
        // The price is converted to long double first and then narrowed, as EXPECT_NEAR compares
        // doubles.
        EXPECT_NEAR(static_cast<double>(static_cast<long double>(munich->Stueckpreis)), 280.5,
                    1e-6);
        EXPECT_EQ(munich->Kaufdatum, DayNumber(15, 3, 2024));  // the date entered for all
        const TAktie* fund = Find(plan, "A0M8HD");
        ASSERT_NE(fund, nullptr);
        EXPECT_EQ(fund->Stueckzahl, 1200);
        EXPECT_NEAR(static_cast<double>(static_cast<long double>(fund->Stueckpreis)), 10.0, 1e-6);
    }
    {
        // Identical lines of a file without ids are both taken, and said so; the sale takes
        // the first purchase whole and five of the second.
        const ImportPlan plan = PlanImport(Fixture("comdirect_umsaetze.csv"), Request());
        EXPECT_TRUE(HasNote(plan, "Zeile 7: gleicht Zeile 6"));
        // The size is checked before the entries are used by index. The sale of 15 units is split
        // as 10 and 5, oldest purchase first.
        ASSERT_EQ(plan.bookings.size(), 2u);
        EXPECT_EQ(plan.bookings[0].units, 10);
        EXPECT_EQ(plan.bookings[1].units, 5);
        EXPECT_NEAR(static_cast<double>(plan.bookings[0].kurs), 420.0, 1e-9);
        EXPECT_EQ(plan.bookings[0].date, (BookingDate{4, 3, 2024}));
        // The used-up purchase leaves the result altogether; of the second, 10 - 5 = 5 units
        // remain.
        ASSERT_EQ(plan.result.size(), 1u);
        EXPECT_EQ(plan.result[0].Stueckzahl, 5);
    }
    {
        // A German ISIN gives the WKN, another its key; a fraction of a unit is kept.
        const ImportPlan plan = PlanImport(Fixture("ing_depot.csv"), Request());
        EXPECT_NE(Find(plan, "716460"), nullptr);
        const TAktie* world = Find(plan, "IE00B4L5Y9");
        ASSERT_NE(world, nullptr);
        // 30.5 units, counted in millionths so that the comparison is exact.
        EXPECT_EQ(UnitsMillionths(*world), 30500000);
        ASSERT_EQ(plan.isins.size(), 2u);
        // Each pair is the key first and the full ISIN second, which could not be rebuilt from the
        // ten characters.
        EXPECT_EQ(plan.isins[1],
                  (std::pair<std::string, std::string>{"IE00B4L5Y9", "IE00B4L5Y983"}));
    }
    {
        // A name beyond 60 characters is cut and the preview says so; "--" as no date.
        const ImportPlan plan = PlanImport(Fixture("consors_depot.csv"), Request());
        const TAktie* allianz = Find(plan, "840400");
        ASSERT_NE(allianz, nullptr);
        // Code page 850 has one byte per character, so size() is the number of characters.
        EXPECT_EQ(allianz->Name.size(), 60u);
        EXPECT_EQ(allianz->Kaufdatum, DayNumber(14, 2, 2019));
        EXPECT_TRUE(HasNote(plan, Cp("Name auf 60 Zeichen gekürzt")));
        // A "--" in the date column counts as not given, so the request's default_date is used.
        EXPECT_EQ(Find(plan, "ENER6Y")->Kaufdatum, DayNumber(15, 3, 2024));
    }
    {
        const ImportPlan plan = PlanImport(Fixture("maxblue_depot.csv"), Request());
        EXPECT_EQ(Find(plan, "BAY001")->Kaufdatum, DayNumber(3, 7, 2018));
        EXPECT_EQ(Find(plan, "A0Q4DC")->Name, Cp("Nestlé S.A."));
        // The CHF holding is taken with factor 1 and the user is told by a note; the line is not
        // refused.
        EXPECT_TRUE(HasNote(plan, "CHF: Devisenfaktor 1"));
    }
    {
        // Newest first in the file, booked in order; the savings plan's 0.0604 shares are
        // held as they are; the sale at 23:30 UTC is the next day here; the dividend after
        // the correction pair is booked gross with the tax withheld, as the dividend form
        // books it.
        const ImportPlan plan = PlanImport(Fixture("trade_republic.csv"), Request());
        const TAktie* plan_fund = Find(plan, "IE00BK5BQT");
        ASSERT_NE(plan_fund, nullptr);
        // Stueckzahl holds whole units only, so 0.0604 shares show as 0 there. Code that asks
        // whether something is held must use UnitsMillionths, which gives 60400.
        EXPECT_EQ(plan_fund->Stueckzahl, 0);
        EXPECT_EQ(UnitsMillionths(*plan_fund), 60400);
        EXPECT_TRUE(HasReason(plan, 8, "ohne WKN/ISIN"));
        ASSERT_EQ(plan.bookings.size(), 2u);
        EXPECT_EQ(plan.bookings[0].kind, BookingKind::kSale);
        EXPECT_EQ(plan.bookings[0].date, (BookingDate{2, 3, 2024}));
        EXPECT_EQ(plan.bookings[0].wkn, "US03783310");
        EXPECT_EQ(plan.bookings[1].kind, BookingKind::kDividend);
        // erloes is the gross amount: 2.83 less 0.43 withheld leaves 2.40 paid out.
        EXPECT_NEAR(static_cast<double>(plan.bookings[1].erloes), 2.83, 1e-9);
        EXPECT_NEAR(static_cast<double>(plan.bookings[1].withheld), 0.43, 1e-9);
        EXPECT_EQ(plan.bookings[1].units, 2);
        // The deposit is no booking of a security: it is not remembered.
        EXPECT_EQ(plan.new_ids.size(), 6u);
        // Searches all preview lines, as the place of the dividend among them does not matter
        // here.
        bool tax_shown = false;
        for (const auto& line : plan.created) {
            tax_shown = tax_shown || line.find("Steuer einbehalten 0,43") != std::string::npos;
        }
        EXPECT_TRUE(tax_shown);
    }
    {
        // The reversed purchase is not bought; the dividend and the sale go on the other.
        const ImportPlan plan = PlanImport(Fixture("flatex.csv"), Request());
        ASSERT_EQ(plan.result.size(), 1u);
        EXPECT_EQ(plan.result[0].WKN, "840400");
        EXPECT_EQ(plan.result[0].Stueckzahl, 5);
        EXPECT_NEAR(static_cast<double>(static_cast<long double>(plan.result[0].Stueckpreis)),
                    239.0, 1e-6);
    }
}

// Holdings already in the depot and purchases from the file form one queue, oldest first, from
// which the sales are taken.
TEST(ImportPresets, SalesAndDividendsMeetTheDepotsHoldings) {
    ImportRequest req = Request();
    TAktie old;
    old.WKN = "723610";
    old.Name = "Siemens AG";
    old.Stueckzahl = 5;
    old.Stueckpreis = 50.0L;
    old.Faktor = 1.0L;
    old.Waehrung = "EUR";
    old.Kaufdatum = DayNumber(1, 1, 2020);
    // The same depot as in the request, so that the sale can draw on this holding.
    old.Depot = 2;
    req.holdings = {old};
    const ImportPlan plan = PlanImport(Fixture("depotprogramm.csv"), req);
    // The sale of 8 takes the 5 held before the file, then 3 of the 20 bought in it.
    ASSERT_EQ(plan.bookings.size(), 3u);
    EXPECT_EQ(plan.bookings[0].units, 5);
    // The holding time is counted per purchase, from its own date to the sale: here 1 January 2020
    // to 1 September 2023, 1339 days.
    EXPECT_EQ(plan.bookings[0].tage, DayNumber(1, 9, 2023) - DayNumber(1, 1, 2020));
    EXPECT_EQ(plan.bookings[1].units, 3);
    // The old holding is used up and gone; of the 20 bought in the file, 20 - 3 = 17 are left.
    ASSERT_EQ(plan.result.size(), 1u);
    EXPECT_EQ(plan.result[0].Stueckzahl, 17);
    EXPECT_EQ(plan.bookings[2].units, 17);  // the old holding is sold out by then
    EXPECT_NEAR(static_cast<double>(plan.bookings[2].erloes), 62.5, 1e-9);
    EXPECT_NEAR(static_cast<double>(plan.bookings[2].withheld), 16.5, 1e-9);

    // A sale of more than held, a dividend on a security not in the depot.
    const std::string file =
        "Datum;Typ;Wert;Buchungsw\xC3\xA4hrung;St\xC3\xBC"
        "ck;ISIN;WKN;Wertpapiername\n"
        "2024-01-02;Verkauf;100,00;EUR;3;DE0007236101;723610;Siemens AG\n"
        "2024-01-03;Dividende;10,00;EUR;;DE0008404005;840400;Allianz\n";
    const ImportPlan refused = PlanImport(file, Request());
    EXPECT_TRUE(refused.Empty());
    EXPECT_TRUE(HasReason(refused, 2, "im Depot nur 0"));
    EXPECT_TRUE(HasReason(refused, 3, "nicht im Depot"));
}

TEST(ImportPresets, IdsOfEarlierImportsAreSkipped) {
    const CetZone zone;
    ImportRequest req = Request();
    const ImportPlan first = PlanImport(Fixture("scalable.csv"), req);
    // A plan only reports its new ids; the caller has to keep them and pass them in with the next
    // request. Without this step the second plan would buy and sell everything again.
    req.known_ids.insert(first.new_ids.begin(), first.new_ids.end());
    const ImportPlan second = PlanImport(Fixture("scalable.csv"), req);
    EXPECT_TRUE(second.Empty());
    EXPECT_EQ(second.seen_before, 5);  // the cancelled order was never a booking
}

TEST(ImportMapping, AUserFormatReadsAnyFile) {
    std::vector<std::string> errors;
    // Each key names a field and its value the column heading in the bank's file, or with # the
    // column's position: "#2" is the second one, Bezeichnung. kauf, verkauf and dividende instead
    // list the words of the typ column that stand for each kind, separated by commas.
    const auto presets = ParseMappingText(
        "# DKB\n"
        "[DKB Depot]\n"
        "art = Ums\xC3\xA4tze\n"
        "zahlen = 1.234,56\n"
        "datumsformat = TT.MM.JJJJ\n"
        "datum = Buchungsdatum\n"
        "typ = Umsatzart\n"
        "st\xC3\xBC"
        "ck = Nominale\n"
        "isin = ISIN\n"
        "name = #2\n"
        "betrag = Betrag (EUR)\n"
        "kauf = Kauf, Sparplan\n"
        "verkauf = Verkauf\n"
        "dividende = Ertrag\n"
        "[Kaputt]\n"
        "farbe = blau\n",
        &errors);
    // The unknown key costs only its own section: [Kaputt] is dropped with an error that names the
    // line, and the section before it stays usable.
    ASSERT_EQ(presets.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Zeile 16: unbekanntes Feld \"farbe\""), std::string::npos);

    ImportRequest req = Request();
    req.user_presets = presets;
    // The heading is not on the first line, so it has to be found by the mapped names. The
    // dividend line has no number of units, which must not get it skipped.
    const std::string file =
        "Depot 123\n\n"
        "Buchungsdatum;Bezeichnung;ISIN;Nominale;Umsatzart;Betrag (EUR)\n"
        "02.01.2024;BASF SE;DE000BASF111;10;Kauf;-450,00\n"
        "05.02.2024;BASF SE;DE000BASF111;4;Verkauf;200,00\n"
        "01.03.2024;BASF SE;DE000BASF111;;Ertrag;20,40\n";
    const ImportPlan plan = PlanImport(file, req);
    ASSERT_TRUE(plan.Ok()) << plan.error;
    EXPECT_EQ(plan.format, "DKB Depot");
    EXPECT_EQ(plan.new_holdings, 1);
    EXPECT_EQ(plan.sales, 1);
    EXPECT_EQ(plan.dividends, 1);
    ASSERT_EQ(plan.result.size(), 1u);
    EXPECT_EQ(plan.result[0].Name, "BASF SE");
    // The mapping has no column for the WKN; it is derived from the ISIN.
    EXPECT_EQ(plan.result[0].WKN, "BASF11");
    // 10 bought less 4 sold.
    EXPECT_EQ(plan.result[0].Stueckzahl, 6);
}

TEST(ImportRefusals, WholeFilesGiveANamedReason) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    // "Datei gr" stops before the umlaut, so the reason needs no conversion to code page 850. The
    // second case gives its length of 12, as the string would otherwise end at the first zero
    // byte. The last one is readable text in no known shape, and its error lists the formats
    // tried.
    const Case cases[] = {
        {std::string(50u << 20, 'x'), "Datei gr"},
        {std::string("PK\x03\x04\0\0binary", 12), "keine Textdatei"},
        {"", "leer"},
        {"Konto;Betrag\n1;2\n", "Versucht: comdirect"},
    };
    for (const Case& c : cases) {
        const ImportPlan plan = PlanImport(c.bytes, Request());
        EXPECT_FALSE(plan.Ok());
        EXPECT_NE(plan.error.find(c.reason), std::string::npos) << plan.error;
        // A refused file must still give the preview something to show.
        EXPECT_FALSE(PlanSummary(plan, 76).empty());
    }
}

}  // namespace
}  // namespace mardun
