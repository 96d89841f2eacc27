// Fund pages and the quote update run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "platform/cp850.h"
#include "quotes/fund_page.h"
#include "quotes/read_quotes.h"
#include "quotes_fixture.h"
#include "quotes_fund_page.h"

namespace mardun::testing {
namespace {

// Follows a saved fund page from single scanner steps up to a full update run, and checks which
// values reach the holding and what becomes of the page. The fund tests write a page named after
// the holding's WKN with the ending .DFK, let ReadKursDB read it, then look at the holding, the
// file on disk and the log. One test hands page text straight to ApplyFundPage, and the run tests
// call ReadQuotes, which works through the quote files before the funds. The depot and Config are
// shared by all of these calls, so looped cases that use the depot empty it before each holding is
// added.
TEST(QuotesPageScanner, PrimitivesStopAtTheEndOfThePage) {
    PageScanner s{"a\nb>c<d\n>e&f", 0};
    EXPECT_TRUE(s.SkipLines(1));
    // Only "<" or "&" ends this cell text; a bare ">" is part of it.
    EXPECT_EQ(s.ReadCellText(), "b>c");
    // The skipped tag runs over a line break: from "<d" the scan goes on to the ">" on the next
    // line and stops before "e".
    EXPECT_TRUE(s.SkipTags(1));
    EXPECT_EQ(s.ReadCellText(), "e");
    EXPECT_EQ(s.ReadCellText(), "");  // stays on the "&"
    EXPECT_FALSE(s.SkipTags(1));
    EXPECT_FALSE(s.SkipLines(1));
    PageScanner t{"x>y>", 0};
    // Two tag ends are there and three are asked for, so running out halfway counts as failure.
    EXPECT_FALSE(t.SkipTags(3));
    PageScanner u{"tail", 4};
    EXPECT_EQ(u.ReadCellText(), "");
}

class QuotesFundTest : public QuotesTest {
  protected:
    int AddFund(const std::string& wkn, const std::string& name = {}) {
        return Add({wkn, "", "DFK", "EUR", name});
    }
};

TEST_F(QuotesFundTest, CompletePageFillsTheHolding) {
    const int i = AddFund("975010");
    dir_.Write("975010.DFK", FundPage({}));
    EXPECT_TRUE(ReadKursDB(i));
    const TAktie& a = Holding(i);
    EXPECT_EQ(a.Name, "DWS Vermoegensbildungsfonds I");
    EXPECT_EQ(static_cast<long double>(a.Kurs), RoundReal48(12.34L));
    EXPECT_EQ(static_cast<long double>(a.Vortag), RoundReal48(12.10L));
    EXPECT_EQ(a.Handelsvol, 1500);
    EXPECT_EQ(static_cast<long double>(a.TagesHoch), RoundReal48(12.50L));
    EXPECT_EQ(static_cast<long double>(a.TagesTief), RoundReal48(11.90L));
    // The page gives only "19.01." without a year, so the current year is filled in.
    const std::uint32_t when = At(19, 1, CurrentYear(), 17, 35);
    EXPECT_EQ(a.Kursdatum, when);
    // A new holding has no high or low yet, so the day's 12,50 and 11,90 become both extremes,
    // stamped with the page's own date and time.
    EXPECT_EQ(static_cast<long double>(a.Hoechstkurs), RoundReal48(12.50L));
    EXPECT_EQ(a.HoechstDatum, when);
    EXPECT_EQ(static_cast<long double>(a.Tiefstkurs), RoundReal48(11.90L));
    EXPECT_EQ(a.TiefstDatum, when);
    EXPECT_TRUE(dir_.Exists("975010.DFK"));  // kept without KURSELOESCHEN
    EXPECT_TRUE(LogMessages().empty());
}

// A cell that is no number as a whole gives 0 and the read still succeeds. "12,34&nbsp;EUR" yields
// 12.34 because the cell text ends at the "&", while "12,34 EUR" keeps its suffix and yields 0.
// Volumes must be whole numbers that fit 32 bits: "1.500" and "99999999999" both become 0.
TEST_F(QuotesFundTest, CellTextsAreReadLeniently) {
    struct Case {
        std::string kurs, vol;
        long double want_kurs;
        std::int32_t want_vol;
    } cases[] = {
        {"12,34&nbsp;EUR", "1500", 12.34L, 1500},
        {" 12.5 ", " 7 ", 12.5L, 7},
        {"n/a", "1.500", 0, 0},
        {"", "", 0, 0},
        {"1e3", "-4", 1000, -4},
        {"12,34 EUR", "99999999999", 0, 0},
    };
    for (const Case& c : cases) {
        ResetDepotStore();
        const int i = AddFund("975010");
        FundPageValues v;
        v.kurs = c.kurs;
        v.vol = c.vol;
        dir_.Write("975010.DFK", FundPage(v));
        EXPECT_TRUE(ReadKursDB(i)) << c.kurs;
        EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), RoundReal48(c.want_kurs)) << c.kurs;
        EXPECT_EQ(Holding(i).Handelsvol, c.want_vol) << c.vol;
    }
}

TEST_F(QuotesFundTest, NamedFundKeepsItsName) {
    const int i = AddFund("975010", "Mein Fonds");
    dir_.Write("975010.DFK", FundPage({}));
    EXPECT_TRUE(ReadKursDB(i));
    EXPECT_EQ(Holding(i).Name, "Mein Fonds");
    ResetDepotStore();
    const int j = AddFund("975010");
    FundPageValues v;
    // The page name fills only an empty one and is cut to 60 characters, so 70 letters leave 60.
    v.name = std::string(70, 'N');
    dir_.Write("975010.DFK", FundPage(v));
    EXPECT_TRUE(ReadKursDB(j));
    EXPECT_EQ(Holding(j).Name, std::string(60, 'N'));
}

// A stored low of 0 counts as no low at all. The first page's 0 is below 5.0 and is taken; the
// second page's 11.90 is higher than 0 and still replaces it, together with its date.
TEST_F(QuotesFundTest, DayLowOfZeroIsTakenAndReplacedByTheNextPage) {
    const int i = AddFund("975010");
    Holding(i).Tiefstkurs = 5.0L;
    FundPageValues v;
    v.tief = "0";
    dir_.Write("975010.DFK", FundPage(v));
    EXPECT_TRUE(ReadKursDB(i));
    EXPECT_EQ(static_cast<long double>(Holding(i).Tiefstkurs), 0.0L);
    EXPECT_EQ(Holding(i).TiefstDatum, At(19, 1, CurrentYear(), 17, 35));
    v.tief = "11,90";
    v.date = "22.01.";
    dir_.Write("975010.DFK", FundPage(v));
    EXPECT_TRUE(ReadKursDB(i));
    EXPECT_EQ(static_cast<long double>(Holding(i).Tiefstkurs), RoundReal48(11.90L));
    EXPECT_EQ(Holding(i).TiefstDatum, At(22, 1, CurrentYear(), 17, 35));
}

TEST_F(QuotesFundTest, ShortAndEmptyPagesAndKurseLoeschen) {
    struct Case {
        const char* name;
        std::string page;
        bool loeschen, result, deleted;
        bool kurs_stored;
    } cases[] = {
        {"complete", FundPage({}), true, true, true, true},
        {"complete kept", FundPage({}), false, true, false, true},
        {"ten lines", std::string(10, '\n'), true, false, false, false},
        {"empty", "", true, false, true, false},
        {"empty kept", "", false, false, false, false},
        // Cut in the last step: the values are stored, the bookkeeping is not done.
        {"cut before end", FundPage({}).substr(0, FundPage({}).rfind("</table>")), true, false,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDepotStore();
        Config.KurseLoeschen = c.loeschen;
        const int i = AddFund("975010");
        // A price no page contains, so an untouched holding can be told from one that was written.
        Holding(i).Kurs = 1.0L;
        dir_.Write("975010.DFK", c.page);
        EXPECT_EQ(ReadKursDB(i), c.result);
        // An empty page is deleted although its read fails; a page that breaks off midway stays,
        // even with KurseLoeschen set.
        EXPECT_EQ(!dir_.Exists("975010.DFK"), c.deleted);
        EXPECT_EQ(static_cast<long double>(Holding(i).Kurs),
                  c.kurs_stored ? RoundReal48(12.34L) : 1.0L);
        // The all-time high is part of the closing bookkeeping, so the page cut before its last
        // tag stores the price but leaves the high at 0.
        EXPECT_EQ(static_cast<long double>(Holding(i).Hoechstkurs),
                  c.result ? RoundReal48(12.5L) : 0.0L);
    }
}

// The date cell comes after the price and the day's range, so those are already stored when
// "gestern" fails. The old quote date and the high stay as they were, and the page is kept despite
// KurseLoeschen.
TEST_F(QuotesFundTest, UnreadableDateIsLoggedAndKeepsTheValuesRead) {
    Config.KurseLoeschen = true;
    const int i = AddFund("975010");
    Holding(i).Kursdatum = At(1, 1, 2000, 10, 0);
    FundPageValues v;
    v.date = "gestern";
    dir_.Write("975010.DFK", FundPage(v));
    EXPECT_FALSE(ReadKursDB(i));
    EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), RoundReal48(12.34L));
    EXPECT_EQ(static_cast<long double>(Holding(i).TagesTief), RoundReal48(11.90L));
    EXPECT_EQ(Holding(i).Kursdatum, At(1, 1, 2000, 10, 0));
    EXPECT_EQ(static_cast<long double>(Holding(i).Hoechstkurs), 0.0L);
    EXPECT_TRUE(dir_.Exists("975010.DFK"));
    EXPECT_EQ(LogMessages(),
              std::vector<std::string>{"ReadKursDB Auswertungsfehler: " + dir_.Path("975010.DFK")});
}

TEST_F(QuotesFundTest, MissingPageIsLoggedAndUnsafeNamesAreRefused) {
    const int i = AddFund("975010");
    Holding(i).Kurs = 3.0L;
    EXPECT_FALSE(ReadKursDB(i));
    EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 3.0L);
    // A WKN from an import file that would lead out of the program directory.
    Config.KurseLoeschen = true;
    const std::string outside = dir_.Path("sub");
    std::filesystem::create_directory(outside);
    dir_.Write("sub/x.DFK", FundPage({}));
    const int j = AddFund("../sub/x");
    EXPECT_FALSE(ReadKursDB(j));
    EXPECT_TRUE(dir_.Exists("sub/x.DFK"));
    EXPECT_EQ(static_cast<long double>(Holding(j).Kurs), 0.0L);
    // The missing page is logged with its full path and error text, the refused one with the bare
    // name built from the WKN.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 dir_.Path("975010.DFK") + " " + ErrorLogText("ReadKursDB", 2),
                                 "ReadKursDB: unzulässiger Dateiname »../sub/x.DFK«"}));
}

TEST_F(QuotesFundTest, EveryTruncationOfAPageIsSafe) {
    const std::string page = FundPage({});
    // The line break after the last tag is not needed, so a page one character short still counts
    // as complete.
    const std::size_t complete_from = page.rfind('>') + 1;  // the last tag end read
    // At exactly this length the tags before the price are whole and the cell is empty, which
    // stores 0 over the 7.5. One character less cuts the second tag, and the price stays.
    const std::size_t kurs_from = page.find("12,34");       // the price cell begins
    for (std::size_t n = 0; n <= page.size(); ++n) {
        TAktie a = MakeHolding({"975010", "", "DFK"});
        a.Kurs = 7.5L;
        // An exact-size copy, so that the sanitizer sees any read past the page.
        const std::string prefix = page.substr(0, n);
        EXPECT_EQ(ApplyFundPage(a, prefix, "x"), n >= complete_from) << n;
        // The price is stored as soon as its line is reached, cut or not.
        EXPECT_EQ(static_cast<long double>(a.Kurs) == 7.5L, n < kurs_from) << n;
    }
}

class QuotesRunTest : public QuotesTest {};

TEST_F(QuotesRunTest, NothingToReadChangesNothingAndClosesTheWindow) {
    Add({"840400", "", "F"});
    Holding(1).Kurs = 2.0L;
    // The whole 80 by 25 screen is saved, to show that the run's window puts back what it covered.
    const auto cells = ActiveConsole().ReadRun(1, 1, 80 * 25);
    EXPECT_TRUE(ReadQuotes());
    EXPECT_EQ(static_cast<long double>(Holding(1).Kurs), 2.0L);
    EXPECT_TRUE(WindowStack().empty());
    EXPECT_EQ(ActiveConsole().ReadRun(1, 1, 80 * 25), cells);
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(QuotesRunTest, ReadsGermanThenUsThenFundsAndDeletesWithKurseLoeschen) {
    Config.KurseLoeschen = true;
    Add({"716460", "SAP", "F", "EUR"});
    Add({"975010", "", "DFK", "EUR"});
    Add({"975010", "", "DFK", "EUR"});
    // The same holding is named by WKN and exchange here and by symbol and exchange in the US
    // file.
    dir_.Write("Quotes.GER", "716460.F,100,N/A,0,99,101,100,1\r\n");
    dir_.Write("Quotes.USA", "SAP.F,200,1/9/2001,1:05PM,0,0,201,199,1\r\n");
    dir_.Write("975010.DFK", FundPage({}));
    EXPECT_TRUE(ReadQuotes());
    int funds_read = 0;
    // Holdings are recognised by their content, because the run may leave them in another order
    // than they were added.
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (a.Boerse == "F") {
            EXPECT_EQ(static_cast<long double>(a.Kurs), 200.0L);  // the US file came last
            // US dates put the month first: 1/9/2001 at 1:05PM is 9 January, 13:05.
            EXPECT_EQ(a.Kursdatum, At(9, 1, 2001, 13, 5));
        } else if (static_cast<long double>(a.Kurs) == RoundReal48(12.34L)) {
            ++funds_read;
        }
    }
    // The first fund's read deleted the page; the second finds none.
    EXPECT_EQ(funds_read, 1);
    EXPECT_FALSE(dir_.Exists("Quotes.GER"));
    EXPECT_FALSE(dir_.Exists("Quotes.USA"));
    EXPECT_FALSE(dir_.Exists("975010.DFK"));
    EXPECT_EQ(LogMessages(), std::vector<std::string>{dir_.Path("975010.DFK") + " " +
                                                      ErrorLogText("ReadKursDB", 2)});
    EXPECT_TRUE(WindowStack().empty());
}

// With the page left in place, both holdings of the same fund get its price from the one file.
TEST_F(QuotesRunTest, SameFundTwiceIsReadTwiceWithoutKurseLoeschen) {
    Add({"975010", "", "DFK", "EUR"});
    Add({"975010", "", "DFK", "EUR"});
    dir_.Write("975010.DFK", FundPage({}));
    EXPECT_TRUE(ReadQuotes());
    for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), RoundReal48(12.34L));
    EXPECT_TRUE(dir_.Exists("975010.DFK"));
}

}  // namespace
}  // namespace mardun::testing
