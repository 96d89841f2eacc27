// Sales, dividends, the journal "Buchungen.csv", the year's account and the overview of
// all depots: the arithmetic and the files, without a screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/account.h"
#include "core/booking.h"
#include "core/depot_overview.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/journal.h"
#include "core_test_util.h"
#include "export/account_export.h"
#include "platform/cp850.h"

namespace mardun::testing {
namespace {

// Builds the holding the tests here start from: 100 units bought at 10, now at 12, yesterday at
// 11. Fees 1 and 3 are fixed amounts, 5 and 2, while fee 2 is a rate of 0.25 percent. The expected
// figures below are worked out by hand from these numbers, so a change here shifts nearly all of
// them.
TAktie Example(long double faktor) {
    TAktie a = MakeHolding({.wkn = "AAA111",
                            .symbol = "AAA",
                            .waehrung = faktor == 1.0L ? "EUR" : "USD",
                            .name = "Alpha AG",
                            .stueckzahl = 100,
                            .stueckpreis = 10.0L,
                            .kurs = 12.0L,
                            .vortag = 11.0L});
    // The currency text above only follows the factor by name; the conversion in the sums comes
    // from this field.
    a.Faktor = faktor;
    a.Gebuehr1 = 5.0L;
    a.Gebuehr2 = 0.25L;
    a.Gebuehr3 = 2.0L;
    return a;
}

// One sale: the inputs, the three booked amounts in euros, and what is left of the holding
// afterwards.
struct SaleCase {
    const char* what;
    long double faktor;
    // Fees 1 and 3 of the holding before the sale; they enter the cost in proportion to the units
    // sold.
    long double g1, g3;
    long double held, sold;
    // The fixed fees of the sale itself, in euros and so not multiplied by faktor. Fee 2 comes on
    // top: with fees at 0, 40 units at 12.5 still yield 498.75, which is 500 less 1.25.
    long double price, fees;
    // Proceeds are units times price times factor, less fee 2 and the fixed fees: 500 - 1.25 - 7 =
    // 491.75. Cost is the purchase value plus fee 2 plus the share of fees 1 and 3: 400 + 1 + 0.4
    // * 7 = 403.80.
    long double erloes, einstand, gewinn;
    long double rest;
    // Fees 1 and 3 that stay with the unsold units, so a later sale does not charge the same part
    // twice. After 40 of 100 units, 5 and 2 become 3 and 1.2; after a full sale both are 0.
    long double rest_g1, rest_g3;
};

// Runs ComputeSale first and ApplySale second on the same record. The order matters, because
// ApplySale reduces the units and the fees from which ComputeSale derives the cost.
TEST(Booking, SaleArithmetic) {
    const SaleCase cases[] = {
        // P = 10, G2 = 0.25 throughout.
        {"worked example, default fees", 1.0L, 5, 2, 100, 40, 12.5L, 7, 491.75L, 403.80L, 87.95L,
         60, 3, 1.2L},
        {"foreign currency", 0.5L, 5, 2, 100, 40, 12.5L, 7, 242.38L, 203.30L, 39.08L, 60, 3, 1.2L},
        {"fees typed in the form", 1.0L, 5, 2, 100, 40, 12.5L, 0, 498.75L, 403.80L, 94.95L, 60, 3,
         1.2L},
        {"full sale at a loss", 1.0L, 5, 2, 100, 100, 9, 7, 890.75L, 1009.50L, -118.75L, 0, 0, 0},
        {"scaled fees rounded to cents", 1.0L, 4.9L, 0, 3, 1, 12, 4.9L, 7.07L, 11.66L, -4.59L, 2,
         3.27L, 0},
        // Fractions of a unit: 0.75 of 2.5 carries 0.3 of the fees 1 and 3.
        {"part of a fractional holding", 1.0L, 5, 2, 2.5L, 0.75L, 12, 0, 8.98L, 9.62L, -0.64L,
         1.75L, 3.5L, 1.4L},
        {"all of a savings plan's units", 1.0L, 5, 2, 0.0604L, 0.0604L, 12, 1, -0.28L, 7.61L,
         -7.89L, 0, 0, 0},
    };
    for (const SaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        TAktie a = Example(c.faktor);
        a.Gebuehr1 = c.g1;
        a.Gebuehr3 = c.g3;
        // Replaces the 100 units of Example and splits a fraction off: 0.0604 is stored as 0 whole
        // units and 60400 millionths.
        SetUnits(a, c.held);
        const SaleAmounts s = ComputeSale(a, c.sold, c.price, c.fees);
        EXPECT_DOUBLE_EQ(static_cast<double>(s.erloes), static_cast<double>(c.erloes));
        EXPECT_DOUBLE_EQ(static_cast<double>(s.einstand), static_cast<double>(c.einstand));
        // The gain is the difference of the two rounded amounts, so the journal columns add up.
        // The savings plan case shows it: -0.28 - 7.61 = -7.89, whereas the unrounded amounts
        // would give -7.88.
        EXPECT_DOUBLE_EQ(static_cast<double>(s.gewinn), static_cast<double>(c.gewinn));
        ApplySale(a, c.sold);
        // Compared exactly, since units are kept as whole millionths and not as a rounded real.
        EXPECT_EQ(Units(a), c.rest);
        // Stored as 6-byte reals, which hold about twelve digits.
        EXPECT_NEAR(static_cast<double>(a.Gebuehr1.value()), static_cast<double>(c.rest_g1), 1e-9);
        EXPECT_NEAR(static_cast<double>(a.Gebuehr3.value()), static_cast<double>(c.rest_g3), 1e-9);
    }
}

TEST(Booking, SellingAllAtTheLastPriceRealizesTheShownGain) {
    // Without dividends the sale of everything at Kurs with the holding's own fees is
    // the model of Istwert: the booked gain is the gain the table shows, to the cent.
    ResetDepotStore();
    // The third factor gives amounts with more than two decimals, so the rounding to cents is
    // tested as well: the purchase value is about 932.7646 and must be booked as 932.76.
    for (long double faktor : {1.0L, 0.5L, 0.923456L}) {
        const TAktie a = Example(faktor);
        const int pos = AppendHolding(a);
        // Fees 1 and 3 are passed as the fees of the sale because ComputeSale adds only the
        // percentage fee by itself. At factor 1 this gives 1200 - 3 - 7 = 1190.
        const SaleAmounts s = ComputeSale(a, a.Stueckzahl, a.Kurs, a.Gebuehr1 + a.Gebuehr3);
        EXPECT_EQ(s.einstand, RoundCents(Kaufwert(pos))) << static_cast<double>(faktor);
        EXPECT_EQ(s.erloes, RoundCents(Istwert(pos))) << static_cast<double>(faktor);
    }
    // The holdings are global state, so they are cleared again for whichever test runs next in
    // this process.
    ResetDepotStore();
}

// ApplyDividend spreads the amount over the units and adds it to Dividende: 25 over 100 units
// raises 0.5 to 0.75. The amount is in euros and is not divided by the factor, as the case with
// factor 0.5 shows.
TEST(Booking, DividendRaisesTheDividendPerUnitAndTheValue) {
    ResetDepotStore();
    struct {
        // The expected value is written as the value before, plus the amount, less fee 2 on it.
        // For the first case the value before is 1200 - 3 - 7 + 50 - 0.125 = 1239.875.
        long double faktor, before, amount, per_unit, istwert;
    } cases[] = {
        // D·N enters the value, fee 2 takes 0.25 % of D·N·F.
        {1.0L, 0.5L, 25, 0.75L, 1239.875L + 25 - 0.0625L},
        {0.5L, 0.5L, 25, 0.75L, 641.4375L + 25 - 0.03125L},
        {1.0L, 0, 12.34L, 0.1234L, 1200 - 7 - 3 + 12.34L - 0.03085L},
    };
    for (const auto& c : cases) {
        TAktie a = Example(c.faktor);
        a.Dividende = c.before;
        ApplyDividend(a, c.amount);
        // The dividend goes through a 6-byte real, so 0.1234 comes back only approximately. The
        // tolerance on the value below is wider because this error is multiplied by 100 units.
        EXPECT_NEAR(static_cast<double>(a.Dividende.value()), static_cast<double>(c.per_unit),
                    1e-11);
        const int pos = AppendHolding(a);
        EXPECT_NEAR(static_cast<double>(Istwert(pos)), static_cast<double>(c.istwert), 1e-9);
    }
    ResetDepotStore();
}

// Makes the booking of a sale without changing the holding. The number, the units left and the
// withheld tax keep their defaults; a test that needs them sets them afterwards.
Booking SaleOf(const TAktie& a, BookingDate date, long double n, long double p, long double g,
               const std::string& depot, std::int32_t tage) {
    // The amounts come from ComputeSale rather than from literals, so the journal tests use the
    // same rounding that SaleArithmetic checks.
    const SaleAmounts s = ComputeSale(a, n, p, g);
    Booking b;
    b.date = date;
    b.depot = depot;
    b.wkn = a.WKN;
    b.symbol = a.Symbol;
    b.name = a.Name;
    b.units = n;
    b.kurs = p;
    b.waehrung = a.Waehrung;
    b.faktor = a.Faktor;
    b.erloes = s.erloes;
    b.einstand = s.einstand;
    b.gewinn = s.gewinn;
    b.tage = tage;
    return b;
}

// Makes a dividend booking whose gain is the whole amount, as no cost stands against it. Price,
// factor and symbol stay unset and appear as empty cells in the journal line. The 50 units are
// fixed and have no bearing on the amount.
Booking DividendOf(BookingDate date, long double amount, const std::string& depot,
                   std::int32_t tage) {
    Booking b;
    b.date = date;
    b.kind = BookingKind::kDividend;
    b.depot = depot;
    b.wkn = "DDD444";
    b.name = "Delta AG";
    b.units = 50;
    b.waehrung = "EUR";
    b.erloes = amount;
    b.gewinn = amount;
    b.tage = tage;
    return b;
}

// Runs each journal test in a program directory of its own, reached through dir_, so a
// Buchungen.csv written by one test is not seen by another.
class Journal : public ProgramDirTest {
  protected:
    static std::vector<Booking> Read() {
        std::vector<Booking> out;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(ReadJournal(out), 0);
        return out;
    }
};

// Pins the exact text of the columns: decimal comma, four decimals for the price, six for the
// factor, two for amounts. JournalLine adds no line end.
TEST_F(Journal, LinesOfASaleAndADividend) {
    Booking sale = SaleOf(Example(1.0L), {15, 3, 2026}, 40, 12.5L, 7, "Standard", 400);
    sale.number = 7;
    sale.units_after = 60;
    EXPECT_EQ(JournalLine(sale),
              "15.03.2026;Verkauf;Standard;AAA111;AAA;Alpha AG;40;12,5000;EUR;1,000000;491,75;"
              "403,80;87,95;400;7;60;0,00");
    // The number and the units left were not set here and give empty cells, while a withheld tax
    // of nothing is written as 0,00.
    EXPECT_EQ(JournalLine(DividendOf({2, 5, 2026}, 30, "Zwei", 90)),
              "02.05.2026;Dividende;Zwei;DDD444;;Delta AG;50;;EUR;;30,00;0,00;30,00;90;;;0,00");
    EXPECT_EQ(JournalHeaderLine(),
              "Datum;Art;Depot;WKN;Symbol;Name;Stück;Kurs;Währung;Faktor;Erlös EUR;Einstand EUR;"
              "Gewinn EUR;Tage gehalten;Nr;Stück danach;Steuern EUR");
}

// AppendBooking assigns the running number itself: both bookings are passed without one and come
// back as 1 and 2.
TEST_F(Journal, NewFileStartsWithAByteOrderMarkAndNumbersTheBookings) {
    const TAktie a = Example(1.0L);
    ASSERT_EQ(AppendBooking(SaleOf(a, {15, 3, 2026}, 40, 12.5L, 7, "Standard", 400)), 0);
    ASSERT_EQ(AppendBooking(DividendOf({2, 5, 2026}, 30, "Zwei", 90)), 0);
    const std::string bytes = dir_.Read("Buchungen.csv");
    // rfind from position 0 can match only at the start, so this checks a prefix. The literal is
    // split because the D and a of Datum would otherwise be read as further hex digits of the last
    // escape.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF"
                          "Datum;Art;",
                          0),
              0u);
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF", 1), std::string::npos);  // never in the middle
    const std::vector<Booking> back = Read();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].number, 1);
    EXPECT_EQ(back[1].number, 2);

    // A journal of an older version: no mark, no numbers; one more booking adds no mark
    // and counts on from the lines that have numbers (none: 1).
    const std::string old =
        "Datum;Art;Depot;WKN;Symbol;Name;Stück;Kurs;Währung;Faktor;Erlös EUR;Einstand EUR;"
        "Gewinn EUR;Tage gehalten\r\n"
        "02.05.2026;Dividende;Zwei;DDD444;;Delta AG;50;;EUR;;30,00;0,00;30,00;90\r\n";
    dir_.Write("Buchungen.csv", old);
    // The old header keeps its 14 columns; only a line of 17 cells is added behind it, and the
    // existing bytes stay as they are.
    ASSERT_EQ(AppendBooking(DividendOf({4, 5, 2026}, 1.5L, "Zwei", 92)), 0);
    EXPECT_EQ(
        dir_.Read("Buchungen.csv"),
        old + "04.05.2026;Dividende;Zwei;DDD444;;Delta AG;50;;EUR;;1,50;0,00;1,50;92;1;;0,00\r\n");
    ASSERT_EQ(Read().size(), 2u);
    // A line without a number cell is read with number 0, which is why counting starts at 1 above.
    EXPECT_EQ(Read()[0].number, 0);
    EXPECT_EQ(Read()[0].withheld, 0);  // no tax column: nothing withheld

    // A line of a later version, with a column this one does not know, is read.
    dir_.Write("Buchungen.csv", old +
                                    "03.05.2026;Dividende;Zwei;DDD444;;Delta AG;50;;EUR;;"
                                    "2,00;0,00;2,00;91;4;50;0,30;neu\r\n");
    ASSERT_EQ(Read().size(), 2u);
    EXPECT_EQ(Read()[1].number, 4);
    EXPECT_NEAR(static_cast<double>(Read()[1].withheld), 0.30, 1e-9);
    EXPECT_EQ(Read()[1].units_after, 50);
}

// A fraction of a unit goes into "Stück" and "Stück danach" with a decimal comma; whole
// counts, and so every older line, read as they always did.
TEST_F(Journal, AFractionOfAUnitIsWrittenWithADecimalComma) {
    // Half of the setup is the fractional case of SaleArithmetic: 0.75 of 2.5 units at 12 without
    // fixed fees gives 9 - 0.0225, booked as 8.98.
    TAktie plan = Example(1.0L);
    SetUnits(plan, 2.5L);
    Booking sale = SaleOf(plan, {15, 3, 2026}, 0.75L, 12, 0, "Standard", 30);
    sale.number = 3;
    sale.units_after = 1.75L;
    const std::string line = JournalLine(sale);
    EXPECT_EQ(line,
              "15.03.2026;Verkauf;Standard;AAA111;AAA;Alpha AG;0,75;12,0000;EUR;1,000000;8,98;"
              "9,62;-0,64;30;3;1,75;0,00");

    // A units cell takes at most six decimals, one millionth being the smallest part a record can
    // hold. A sign, a comma with nothing behind it and a decimal point are refused.
    const struct {
        const char* units;
        bool parses;
        long double value;
    } cells[] = {{"0,75", true, 0.75L},   {"0,0604", true, 0.0604L},
                 {"40", true, 40},        {"12,999999", true, 12.999999L},
                 {"0,0000001", false, 0}, {"-0,5", false, 0},
                 {"0,", false, 0},        {"0.75", false, 0}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.units);
        std::string cells_line = line;
        // find returns the first match, which is the units cell; the 1,75 further back does not
        // contain this text and stays unchanged.
        cells_line.replace(cells_line.find("0,75"), 4, c.units);
        Booking back;
        EXPECT_EQ(ParseJournalLine(cells_line, back), c.parses);
        if (c.parses) {
            EXPECT_EQ(back.units, c.value);
            EXPECT_EQ(back.units_after, 1.75L);
        }
    }

    // The account shows the fraction as far as its column of six has room.
    sale.units = 0.0604L;
    // Only the units were changed, so the row still shows the proceeds of 8.98. The text 0.0604
    // fills the column of six exactly.
    ASSERT_EQ(AppendBooking(sale), 0);
    ASSERT_TRUE(ExportAccount(2026, "").Written());
    EXPECT_NE(dir_.Read("Buchungen.2026.txt")
                  .find("15.03.2026 Verkauf   Standard  AAA111 Alp 0.0604       8.98"),
              std::string::npos);
}

// A cell that begins with =, +, - or @ gets an apostrophe in front, so a spreadsheet takes it as
// text and not as a formula. Separators and quotes put the cell in quotes, with inner quotes
// doubled. Control bytes become a question mark, and the rest is converted from CP850 to UTF-8.
TEST_F(Journal, TextCellsAreSafeForSpreadsheets) {
    const struct {
        std::string cp850, cell;
    } cases[] = {
        {"Alpha AG", "Alpha AG"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+49", "'+49"},
        {"-1", "'-1"},
        {"@SUM", "'@SUM"},
        {"A;B", "\"A;B\""},
        {"Tab\there\x7F", "Tab?here?"},
        {Cp("Bär & Söhne"), "Bär & Söhne"},
    };
    for (const auto& c : cases) EXPECT_EQ(JournalTextCell(c.cp850), c.cell) << c.cp850;

    // Read back, each name is what was booked (a control byte stays "?").
    TAktie a = Example(1.0L);
    for (const auto& c : cases) {
        a.Name = c.cp850;
        ASSERT_EQ(AppendBooking(SaleOf(a, {1, 2, 2026}, 1, 12, 0, "Standard", 10)), 0);
    }
    // The bookings come back in the order of the cases, so the indexes below are those of the
    // table. Reading undoes the apostrophe, the quoting and the conversion to UTF-8.
    const std::vector<Booking> back = Read();
    ASSERT_EQ(back.size(), std::size(cases));
    EXPECT_EQ(back[1].name, "=HYPERLINK(\"x\")");
    EXPECT_EQ(back[5].name, "A;B");
    EXPECT_EQ(back[6].name, "Tab?here?");
    EXPECT_EQ(back[7].name, Cp("Bär & Söhne"));
}

// Feeds the same two bookings with different line ends through ParseJournal and ReadJournal, then
// appends one more. A line that cannot be parsed is logged and skipped in reading but stays in the
// file.
TEST_F(Journal, EveryLineEndIsALineEndAndNothingThatParsesIsCut) {
    const std::string header =
        "Datum;Art;Depot;WKN;Symbol;Name;Stück;Kurs;Währung;Faktor;Erlös EUR;Einstand EUR;"
        "Gewinn EUR;Tage gehalten";
    const std::string sale =
        "15.03.2026;Verkauf;Standard;AAA111;AAA;Alpha AG;40;12,5000;EUR;1,000000;491,75;"
        "403,80;87,95;400";
    const std::string dividend =
        "02.05.2026;Dividende;Zwei;DDD444;;Delta AG;50;;EUR;;30,00;0,00;30,00;90";
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string bytes;
        std::size_t bookings;
    } cases[] = {
        {"CR LF", header + "\r\n" + sale + "\r\n" + dividend + "\r\n", 2},
        {"LF", header + "\n" + sale + "\n" + dividend + "\n", 2},
        {"CR only", header + "\r" + sale + "\r" + dividend + "\r", 2},
        {"mixed, blank lines", header + "\r\n\r\n" + sale + "\n\r" + dividend + "\r\n", 2},
        {"last line without line end", header + "\r\n" + sale + "\r\n" + dividend, 2},
        {"CR only, last without end", header + "\r" + sale + "\r" + dividend, 2},
        {"byte-order mark", bom + header + "\r\n" + sale + "\r\n" + dividend, 2},
        // Not the program's own torn line (no booking was under way): kept, not read.
        {"last line that is no booking", header + "\r\n" + sale + "\r\n03.05.2026;Verk", 1},
        {"a date the month does not have",
         header + "\r\n" + sale + "\r\n31.02.2026" + dividend.substr(10) + "\r\n", 1},
    };
    const TAktie a = Example(1.0L);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(dir_.Path("Mardun.Log").c_str());
        // The parser is tested on the bytes alone first, then through the file, and both must find
        // the same number of bookings.
        EXPECT_EQ(ParseJournal(c.bytes).size(), c.bookings);
        dir_.Write("Buchungen.csv", c.bytes);
        ASSERT_EQ(Read().size(), c.bookings);
        // The log was removed at the start of this round, so a message found here belongs to this
        // case.
        if (c.bookings < 2) {
            EXPECT_NE(dir_.Read("Mardun.Log").find("ist keine Buchung"), std::string::npos);
        }
        // The next booking goes behind everything that was there, on a line of its own.
        ASSERT_EQ(AppendBooking(SaleOf(a, {4, 5, 2026}, 1, 12, 0, "Standard", 10)), 0);
        const std::string after = dir_.Read("Buchungen.csv");
        // Appending must not touch what was there, not even an unreadable last line.
        EXPECT_EQ(after.substr(0, c.bytes.size()), c.bytes);
        const std::vector<Booking> back = Read();
        // If the last line had no end, the new booking would run into it unless a line end is put
        // in between; the count would then fall short.
        ASSERT_EQ(back.size(), c.bookings + 1);
        EXPECT_EQ(back.back().date, (BookingDate{4, 5, 2026}));
        // The older lines have no number column, so the new booking gets 1 whatever their count.
        EXPECT_EQ(back.back().number, 1);
    }
    // Leap days are days.
    EXPECT_EQ(ParseJournal(header + "\r\n29.02.2024" + dividend.substr(10)).size(), 1u);
    // 2100 is divisible by 100 but not by 400 and so has no 29 February. substr(10) drops the ten
    // characters of the original date and keeps the rest from the semicolon on.
    EXPECT_EQ(ParseJournal(header + "\r\n29.02.2100" + dividend.substr(10)).size(), 0u);
    EXPECT_NE(dir_.Read("Mardun.Log").find("kein Datum: 29.02.2100"), std::string::npos);
}

// An unreadable journal has to be told apart from a missing one, or the export would report a year
// without bookings.
TEST_F(Journal, AJournalThatCannotBeReadIsNoEmptyYear) {
    // Opening a FIFO for reading normally waits for a writer. ReadJournal has to return an error
    // for it and not hang.
    ASSERT_EQ(::mkfifo(dir_.Path("Buchungen.csv").c_str(), 0644), 0);
    std::vector<Booking> out;
    EXPECT_EQ(ReadJournal(out), EINVAL);
    EXPECT_THROW(ExportAccount(2026, ""), FatalError);
    // The export fails before it leaves a file behind.
    EXPECT_FALSE(dir_.Exists("Buchungen.2026.txt"));
    ::unlink(dir_.Path("Buchungen.csv").c_str());
    std::filesystem::create_directory(dir_.Path("Buchungen.csv"));
    EXPECT_EQ(ReadJournal(out), EISDIR);
    // Missing is empty.
    std::filesystem::remove(dir_.Path("Buchungen.csv"));
    EXPECT_EQ(ReadJournal(out), 0);
    EXPECT_TRUE(out.empty());
}

// Takes six bookings through the file, the year's sums, the printed lines and the text export, so
// each stage is checked against the same figures.
TEST_F(Journal, AccountOfAYearOverTwoDepots) {
    const TAktie a = Example(1.0L);
    TAktie usd = Example(0.5L);
    usd.Stueckpreis = 5.8L;
    usd.Gebuehr1 = 0;
    usd.Gebuehr2 = 0;
    usd.Gebuehr3 = 0;
    // Written out of date order and with a booking of the year before.
    std::vector<Booking> bookings = {
        DividendOf({20, 6, 2026}, 12.34L, "Zwei", 200),
        SaleOf(a, {15, 3, 2026}, 40, 12.5L, 7, "Standard", 400),  // +87.95, tax-free
        SaleOf(usd, {1, 4, 2026}, 100, 5, 10, "Zwei", 100),       // 240.00 - 290.00
        SaleOf(a, {30, 12, 2025}, 10, 20, 0, "Standard", 800),    // the year before
        DividendOf({2, 5, 2026}, 30, "Standard", 90),
        SaleOf(a, {3, 9, 2026}, 10, 10, 5, "Zwei", 366),  // 94.75 - 100.95, tax-free
    };
    // This is the dividend of 12.34. The withheld tax is not taken off the dividends below, which
    // stay at 30 + 12.34; it appears only on the tax page.
    bookings[0].withheld = 3.25L;  // the bank kept tax on the first dividend
    for (const Booking& b : bookings) ASSERT_EQ(AppendBooking(b), 0);

    // The last argument is the limit in days for the tax-free balance. A sale counts only when
    // held longer, so 400 and 366 days count and 100 do not.
    const YearAccount y = ComputeYearAccount(Read(), 2026, 365);
    ASSERT_EQ(y.bookings.size(), 5u);
    // The account is sorted by date although the journal is not: the booking written last but
    // dated in March would otherwise not come first.
    EXPECT_EQ(y.bookings[0].date, (BookingDate{15, 3, 2026}));
    EXPECT_EQ(y.bookings[4].date, (BookingDate{3, 9, 2026}));
    EXPECT_EQ(y.gains, 87.95L);
    EXPECT_EQ(y.losses, RoundCents(-50 - 6.2L));
    EXPECT_EQ(y.balance, RoundCents(87.95L - 56.2L));
    EXPECT_EQ(y.dividends, 42.34L);
    // Kurs·Stück·Faktor − Erlös: 8.25, 10.00 and 5.25.
    EXPECT_EQ(y.fees, 23.5L);
    EXPECT_EQ(y.taxfree_balance, RoundCents(87.95L - 6.2L));

    const std::vector<std::string> sums = AccountSumLines(y, 365);
    ASSERT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums[0], "Gewinne:           87.95    Verluste:                   -56.20");
    EXPECT_EQ(sums[1], "Saldo:            +31.75    davon > 365 Tage:           +81.75");
    EXPECT_EQ(sums[2], Cp("Dividenden:        42.34    Verkaufsgebühren:            23.50"));
    EXPECT_EQ(AccountRow(y.bookings[1], false, "Akt."),
              "01.04.2026 Verkauf   Zwei      AAA111 Alp    100     240.00     -50.00 Akt.");

    // The text export: the same lines in UTF-8, CR LF.
    const ExportResult r = ExportAccount(2026, "");
    ASSERT_TRUE(r.Written());
    EXPECT_EQ(r.file, dir_.Path("Buchungen.2026.txt"));
    const std::string text = dir_.Read("Buchungen.2026.txt");
    EXPECT_EQ(text.rfind("Buchungen 2026\r\n\r\nDatum      Art       Depot     Name", 0), 0u);
    EXPECT_NE(text.find("Verkaufsgebühren:            23.50\r\n"), std::string::npos);
    // Each row names the pot the tax page puts the booking in.
    EXPECT_NE(text.find("240.00     -50.00 Akt.\r\n"), std::string::npos);
    EXPECT_NE(text.find("+30.00 Allg\r\n"), std::string::npos);
    // Then the tax page: 31.75 from shares and 42.34 of dividends stay inside the allowance.
    const std::size_t taxes =
        text.find("\r\n\r\nSteuern 2026: Schätzung, keine Steuerberatung\r\n");
    // Fatal, because the position is the starting point of the searches below.
    ASSERT_NE(taxes, std::string::npos);
    for (const char* line : {
             "Gewinne aus Aktienverkauf                    87.95  Aktien-Topf\r\n",
             "Verluste aus Aktienverkauf                  -56.20  Aktien-Topf\r\n",
             "Dividenden und Ausschüttungen                42.34\r\n",
             "Sparer-Pauschbetrag genutzt                  74.09  von 1000.00\r\n",
             "Bemessungsgrundlage                           0.00\r\n",
             "einbehalten (Banken)                          3.25\r\n",
             "Erstattung (geschätzt)                        3.25\r\n",
         }) {
        // Searching from the tax heading on keeps a similar line in the account part from
        // satisfying the check.
        EXPECT_NE(text.find(line, taxes), std::string::npos) << line;
    }
    EXPECT_EQ(ComputeYearAccount(Read(), 2024, 365).bookings.size(), 0u);
    // Index 3 is the first line behind the title, the blank line and the column heads, where the
    // first booking would otherwise stand.
    EXPECT_EQ(AccountText(ComputeYearAccount(Read(), 2024, 365), 365)[3],
              "Keine Buchungen im Jahr 2024");
}

// Compares DepotOverview, which covers all named depots at once, with the totals of each depot
// loaded singly, and checks that the loaded depot is left as it was.
TEST_F(Journal, OverviewMatchesTheTotalsOfEachDepotAndChangesNothing) {
    TAktie w = Example(1.0L);
    w.Beobachten = true;  // watch-only: in no total
    w.Stueckzahl = 1000;
    TAktie b = Example(0.5L);
    b.WKN = "BBB222";
    b.Kurs = 9.0L;
    b.Depot = 2;
    TAktie c = Example(1.0L);
    c.WKN = "CCC333";
    c.Depot = 3;  // a record of a depot that has no name: not shown
    WriteTwoDepotProgramDir("", {Example(1.0L), w, b, c});
    ReadDepotNames();

    // The expected figures, from the depot totals of each depot loaded on its own.
    std::vector<DepotSummary> expected;
    // The depot totals work on the loaded holdings, so each depot has to be read before its
    // figures are taken.
    for (int d : {1, 2}) {
        ReadAktien(d);
        expected.push_back({d, DepotName(d), DepotKaufwert(), DepotIstwert(), DepotVortagWert()});
    }
    ReadAktien(1);
    // Raises the price only in memory. An overview that took the loaded depot from the file would
    // miss it: a holding like Example(1.0L) is worth 1190 at 12 but 1289.75 at 13. Purchase value
    // and yesterday's value do not depend on the price, so only istwert is taken anew.
    Holding(1).Kurs = 13.0L;  // a change in memory, not saved yet, counts
    expected[0].istwert = DepotIstwert();
    // A full copy, taken after the price change, so that a reload from the file would also be
    // noticed.
    const std::vector<TAktie> before = Holdings;

    const std::vector<DepotSummary> rows = DepotOverview();
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].depot, expected[i].depot);
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].kaufwert, expected[i].kaufwert);
        EXPECT_EQ(rows[i].istwert, expected[i].istwert);
        EXPECT_EQ(rows[i].vortagwert, expected[i].vortagwert);
    }
    EXPECT_EQ(CurrentDepot, 1);
    ASSERT_EQ(Holdings.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Comparing the encoded images covers every stored field in one step.
        EXPECT_EQ(Holdings[i].Encode(), before[i].Encode());
    }

    const DepotSummary total = OverviewTotal(rows);
    // The sums may be added in a different order than here, hence a tolerance, while the single
    // rows above must match exactly.
    EXPECT_NEAR(static_cast<double>(total.kaufwert),
                static_cast<double>(expected[0].kaufwert + expected[1].kaufwert), 1e-6);
    EXPECT_NEAR(static_cast<double>(total.istwert),
                static_cast<double>(expected[0].istwert + expected[1].istwert), 1e-6);
    EXPECT_EQ(total.DayChange(), total.istwert - total.vortagwert);
}

}  // namespace
}  // namespace mardun::testing
