// The CSV quote files, rate files and quote time texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/date_text.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "quotes/csv_quotes.h"
#include "quotes_fixture.h"

namespace mardun::testing {
namespace {

// Checks how a line of a quote file becomes values in the holdings: splitting fields, finding
// holdings by key, reading time texts, then whole files through ReadKursYahoo and the steps it
// leads to. Most tests add holdings to the shared depot store, write files into the fixture's
// directory, run one reader and compare the holdings and the log afterwards. Holdings and rate
// files must be in place before the reader runs. The reader also sorts the holdings, so tests with
// several different ones look them up again by symbol or number instead of trusting the position
// Add returned.
TEST(QuotesNextField, SplitsAtEveryCommaAndStripsOneQuoteEachEnd) {
    struct Case {
        std::string line, field, rest;
    } cases[] = {
        {"a,b,c", "a", "b,c"},
        {"\"840400.F\",210.5", "840400.F", "210.5"},
        {",x", "", "x"},
        {"abc", "abc", ""},
        {"\"a,b\",c", "a", "b\",c"},  // quotes do not protect commas
        {"\"\"a\"\",1", "\"a\"", "1"},
        {"\",1", "", "1"},
        {"a\",", "a", ""},
        {"", "", ""},
        {"x.HTML,1,2", "", "x.HTML,1,2"},  // error pages yield nothing and stay
        {"<A HREF=a.HTML>,1", "", "<A HREF=a.HTML>,1"},
        {"x.html,1", "x.html", "1"},  // only the upper-case mark counts
    };
    for (const Case& c : cases) {
        // NextField shortens the string it is given, so it works on a copy and the failure message
        // can still show the whole line. For "a,b" in quotes followed by ,c it cuts at the first
        // comma, strips the leading quote to get a, and leaves b",c behind.
        std::string line = c.line;
        EXPECT_EQ(NextField(line), c.field) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
    }
}

class QuotesCsvTest : public QuotesTest {
  protected:
    // Returns the full path because ReadKursYahoo takes one and repeats it in its log messages.
    // The file name matters: Quotes.GER lines hold key, price, time, change, low, high, previous
    // close, volume; Quotes.USA lines hold key, price, date, time, change, one field no test looks
    // at, high, low, volume.
    std::string Quotes(const std::string& name, const std::string& text) {
        dir_.Write(name, text);
        return dir_.Path(name);
    }
};

// A key is the number or symbol, plus a dot and the exchange when the holding has one. So 840400
// alone misses the holding on F, and "BMW." misses the one without an exchange. The result is a
// position counted from 1, with 0 for not found.
TEST_F(QuotesCsvTest, FindComparesKeyWithExchangeWithoutRegardToCase) {
    Add({"840400", "ALV", "F"});
    Add({"519000", "BMW", ""});
    Add({"716460", "SAP", "F"});
    Add({"716460", "SAP", "F"});
    struct Case {
        std::string key;
        // The search begins at start itself: sap.F gives 3 from 1, 4 from 4 and 0 from 5, past the
        // last holding. A start of 0 acts like 1. The last two numbers are what the number search
        // and the symbol search should return.
        int start, wkn, symbol;
    } cases[] = {
        {"840400.F", 1, 1, 0}, {"840400.f", 1, 1, 0}, {"840400", 1, 0, 0},    {"ALV.F", 1, 0, 1},
        {"alv.f", 1, 0, 1},    {"ALV", 1, 0, 0},      {"519000", 1, 2, 0},    {"bmw", 1, 0, 2},
        {"BMW.", 1, 0, 0},     {"sap.F", 1, 0, 3},    {"sap.F", 4, 0, 4},     {"sap.F", 5, 0, 0},
        {"716460.F", 2, 3, 0}, {"716460.F", 0, 3, 0}, {"840400.FX", 1, 0, 0}, {"", 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAktieWKN(c.key, c.start), c.wkn) << c.key << " from " << c.start;
        EXPECT_EQ(FindAktieSymbol(c.key, c.start), c.symbol) << c.key << " from " << c.start;
    }
    // An empty key names the holdings without number and exchange.
    Add({"", "", ""});
    // The same empty key gave 0 in the table above, when each holding still had a number and a
    // symbol; only the fifth holding makes it match.
    EXPECT_EQ(FindAktieWKN("", 1), 5);
    EXPECT_EQ(FindAktieSymbol("", 1), 5);
}

// Slashes mean month first, dots mean day first. PM adds 12 except to hour 12, so 1:05PM is 13:05
// and 12:05PM stays 12:05. A text without a time gets 23:00, and whatever follows the minutes is
// ignored.
TEST_F(QuotesCsvTest, StrToKursDatumReadsTheServicesTimeTexts) {
    struct Case {
        std::string text;
        std::uint32_t want;
    } cases[] = {
        {"N/A", Today(23, 0)},
        {"n/a", Today(23, 0)},
        {"1/9/2001 12:05PM", At(9, 1, 2001, 12, 5)},
        {"1/9/2001 1:05PM", At(9, 1, 2001, 13, 5)},
        {"1/9/2001 9:30AM", At(9, 1, 2001, 9, 30)},
        {"1/19/2001 4:00PM", At(19, 1, 2001, 16, 0)},
        {"12/31/2000 11:59pm", At(31, 12, 2000, 23, 59)},
        {"1/19/2001 12:30AM", At(19, 1, 2001, 12, 30)},  // AM leaves the hour alone
        {"1/19/2001 PM", At(19, 1, 2001, 23, 0)},        // no time: 23:00
        {"19.01.2001 17:35", At(19, 1, 2001, 17, 35)},
        {"19.01.2001 9:35", At(19, 1, 2001, 9, 35)},
        {"19.01.2001", At(19, 1, 2001, 23, 0)},
        {"19.01.2001 ", At(19, 1, 2001, 23, 0)},
        {"19.01.200117:35", At(19, 1, 2001, 17, 35)},
        {"19.01.2001 17:35:59 MEZ", At(19, 1, 2001, 17, 35)},
        {"0:00", Today(0, 0)},
        {"00:00", Today(0, 0)},
    };
    for (const Case& c : cases) {
        // Both sides are compared as formatted text, so a failure shows two readable times and not
        // two packed numbers.
        EXPECT_EQ(FormatDateTimeText(StrToKursDatum(c.text)), FormatDateTimeText(c.want)) << c.text;
    }
    // Near misses of the accepted forms: years need four digits and 1979 is too early, minutes
    // need two digits, and a PM time needs its full date although a bare 24-hour time does not.
    const char* errors[] = {"",
                            "abc",
                            "17",
                            "1735",
                            "25:00",
                            "9:5",
                            "32.01.2001 10:00",
                            "19.13.2001",
                            "00.01.2001",
                            "19.01.01 17:35",
                            "19.01.1979",
                            "19.01.2001 x",
                            "19.01.2001 17:3",
                            "19.01.2001 24:00",
                            "1/9/01 4:00PM",
                            "4:00PM",
                            "1/9 4:00PM",
                            "a/b/2001 4:00PM",
                            "1/9/2001 x:00PM",
                            "N/A N/A"};
    for (const char* text : errors) {
        EXPECT_THROW(StrToKursDatum(text), ConversionError) << text;
    }
}

// A time without a date can only mean today. If it still lies ahead, the result is 0, which
// callers must treat as no time known.
TEST_F(QuotesCsvTest, BareTimeIsTodayOnlyWhenItHasCome) {
    const DateTimeParts now = NowParts();
    const int minutes = now.hour * 60 + now.minute;
    auto text = [](int m) { return ZeroPad(m / 60, 2) + ":" + ZeroPad(m % 60, 2); };
    // At 0:00 there is no earlier minute of the same day to test with.
    if (minutes >= 1) {
        const int m = minutes - 1;
        EXPECT_EQ(StrToKursDatum(text(m)), Today(m / 60, m % 60));
    }
    // The limit keeps the text within the day: 23:57 plus two minutes is 23:59, the last valid
    // time.
    if (minutes <= 23 * 60 + 57) {
        // Two minutes ahead, so that a minute passing during the test changes nothing.
        EXPECT_EQ(StrToKursDatum(text(minutes + 2)), 0u);
    }
    // ZeroPad writes two-digit hours, so the one-digit form needs its own check, and only from
    // 10:00 on is 9:35 certain to have passed.
    if (now.hour >= 10) {
        EXPECT_EQ(StrToKursDatum("9:35"), Today(9, 35));
    }
}

TEST_F(QuotesCsvTest, GermanLineFillsEveryFieldOfTheLayout) {
    const int i = Add({"840400", "ALV", "F"});
    // An old date is set first, so that today's 23:00 below proves the N/A time was really stored.
    Holding(i).Kursdatum = At(1, 1, 2000, 10, 0);
    ReadKursYahoo(
        Quotes("Quotes.GER", "\"840400.F\",210.50,N/A,+1.50,205.25,212.75,209.00,12345\r\n"));
    const TAktie& a = Holding(i);
    EXPECT_EQ(static_cast<long double>(a.Kurs), 210.5L);
    EXPECT_EQ(static_cast<long double>(a.TagesTief), 205.25L);
    EXPECT_EQ(static_cast<long double>(a.TagesHoch), 212.75L);
    EXPECT_EQ(static_cast<long double>(a.Vortag), 209.0L);
    EXPECT_EQ(a.Handelsvol, 12345);
    EXPECT_EQ(a.Kursdatum, Today(23, 0));
    // The new holding had no highest or lowest price, so the day's high and low become both, dated
    // with the quote's own time.
    EXPECT_EQ(static_cast<long double>(a.Hoechstkurs), 212.75L);
    EXPECT_EQ(a.HoechstDatum, Today(23, 0));
    EXPECT_EQ(static_cast<long double>(a.Tiefstkurs), 205.25L);
    EXPECT_EQ(a.TiefstDatum, Today(23, 0));
    EXPECT_EQ(static_cast<long double>(a.Faktor), 1.0L);
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(QuotesCsvTest, GermanQuoteTimeNotYetComeKeepsTheOldDate) {
    const DateTimeParts now = NowParts();
    // Two minutes ahead must still be today, or the text would name a time that has already
    // passed.
    if (now.hour * 60 + now.minute > 23 * 60 + 57) GTEST_SKIP() << "too close to midnight";
    const int ahead = now.hour * 60 + now.minute + 2;
    const std::string time = ZeroPad(ahead / 60, 2) + ":" + ZeroPad(ahead % 60, 2);
    const int i = Add({"840400", "", "F"});
    Holding(i).Kursdatum = At(1, 1, 2000, 10, 0);
    ReadKursYahoo(Quotes("Quotes.GER", "840400.F,10," + time + ",0,9,11,10,5\r\n"));
    // StrToKursDatum gives 0 for this time. The reader must not store that 0 over the old date,
    // yet it still takes the price and does not drop the line.
    EXPECT_EQ(Holding(i).Kursdatum, At(1, 1, 2000, 10, 0));
    EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 10.0L);
}

TEST_F(QuotesCsvTest, UsLineFillsFieldsAndReadsTheRateFile) {
    const int i = Add({"", "IBM", "", "USD"});
    // The rate file is named after the holding's currency with .EUR added. Its second field
    // becomes Faktor, so it has to exist before the quotes are read.
    dir_.Write("USD.EUR", "\"USDEUR=X\",1.0712,\"1/19/2001\",\"4:00PM\"\r\n");
    ReadKursYahoo(Quotes("Quotes.USA",
                         "\"IBM\",112.5,\"1/19/2001\",\"4:00PM\",-1.25,113,114,111,500000\r\n"));
    const TAktie& a = Holding(i);
    EXPECT_EQ(static_cast<long double>(a.Kurs), 112.5L);
    EXPECT_EQ(a.Kursdatum, At(19, 1, 2001, 16, 0));
    // The US line has no previous close; it is price minus change: 112.5 - (-1.25) = 113.75.
    EXPECT_EQ(static_cast<long double>(a.Vortag), 113.75L);
    EXPECT_EQ(static_cast<long double>(a.TagesHoch), 114.0L);
    EXPECT_EQ(static_cast<long double>(a.TagesTief), 111.0L);
    EXPECT_EQ(a.Handelsvol, 500000);
    // 1.0712 has no exact binary form, so the expected value is rounded to the stored 6-byte
    // format first. Values such as 112.5 are exact and need no rounding.
    EXPECT_EQ(static_cast<long double>(a.Faktor), RoundReal48(1.0712L));
}

// The same share may lie in several depots, so one line has to reach each of its holdings, not
// just the first. MSFTX is there to catch a match on the beginning of a symbol.
TEST_F(QuotesCsvTest, OneLineUpdatesEveryHoldingOfTheSymbol) {
    for (int d = 1; d <= 3; ++d) {
        Add({"", "MSFT", "", "USD"});
        Holding(d).Depot = d;
    }
    Add({"", "MSFTX", "", "USD"});
    ReadKursYahoo(Quotes("Quotes.USA", "MSFT,56.25,1/9/2001,9:30AM,0.5,55,57,54,100\r\n"));
    int updated = 0;
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (Holding(i).Symbol != "MSFT") {
            EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 0.0L);
            continue;
        }
        // Counting makes sure the loop really met three holdings; without it, a lost holding would
        // pass unnoticed.
        ++updated;
        EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 56.25L);
        EXPECT_EQ(Holding(i).Kursdatum, At(9, 1, 2001, 9, 30));
        EXPECT_EQ(static_cast<long double>(Holding(i).Hoechstkurs), 57.0L);
        EXPECT_EQ(static_cast<long double>(Holding(i).Tiefstkurs), 54.0L);
    }
    EXPECT_EQ(updated, 3);
}

TEST_F(QuotesCsvTest, UsKeysMatchWithExchangeOnlyAndWithoutRegardToCase) {
    Add({"", "SAP", "F", "EUR"});
    Add({"", "SAPX", "", "USD"});
    // The second line must match nothing, as the holding's key is SAP.F. If it did match, its 99
    // would overwrite the 50 of the line before.
    ReadKursYahoo(Quotes("Quotes.USA",
                         "sap.f,50,1/9/2001,1:05PM,1,0,52,49,1\r\n"
                         "SAP,99,1/9/2001,1:05PM,1,0,99,99,1\r\n"
                         "sapx,7,1/9/2001,1:05PM,1,0,8,6,1\r\n"));
    // The reader sorted the holdings; find them again by symbol.
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (Holding(i).Symbol == "SAP") {
            EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 50.0L);
            EXPECT_EQ(Holding(i).Kursdatum, At(9, 1, 2001, 13, 5));
        } else {
            EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 7.0L);
        }
    }
}

// Fields are stored one by one as they are read, and the first unreadable one ends the line for
// that holding. What was stored before it stays, so a failed line can leave a new price beside an
// old previous close.
TEST_F(QuotesCsvTest, UnreadableFieldIsLoggedPerHoldingAndKeepsEarlierFields) {
    struct Case {
        const char* name;
        std::string file, line;
        long double kurs;  // expected after the failure
        // One bad line is logged once for each holding it matches, hence 3 entries for three
        // holdings.
        int logs;
    } cases[] = {
        // The price itself fails: nothing changes.
        {"us price", "Quotes.USA", "IBM,N/A,1/9/2001,1:05PM,1,2,3,4,5", 7.0L, 3},
        // The change fails after price and date were stored.
        {"us change", "Quotes.USA", "IBM,20,1/9/2001,1:05PM,N/A,2,3,4,5", 20.0L, 3},
        {"us empty", "Quotes.USA", "IBM,20,1/9/2001,1:05PM,,2,3,4,5", 20.0L, 3},
        {"us short", "Quotes.USA", "IBM,20", 20.0L, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting each case from an empty store and an empty log keeps positions 1 to 3 valid and
        // the log count free of earlier cases.
        ResetDepotStore();
        for (int k = 0; k < 3; ++k) {
            const int i = Add({"", "IBM", "", "USD"});
            Holding(i).Kurs = 7.0L;
            Holding(i).Vortag = 6.0L;
        }
        dir_.Write("Mardun.Log", "");
        const std::string path = Quotes(c.file, c.line + "\r\n");
        ReadKursYahoo(path);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), c.kurs);
            // The previous close is worked out from the change, which none of these lines
            // delivers, so the old 6 must remain in each case.
            EXPECT_EQ(static_cast<long double>(Holding(i).Vortag), 6.0L);
        }
        const auto logs = LogMessages();
        ASSERT_EQ(static_cast<int>(logs.size()), c.logs);
        for (const auto& l : logs)
            EXPECT_EQ(l, "ReadKursYahoo Auswertungsfehler: " + path + ": Zeile 1");
    }
}

// NextField gives an empty key for a line with .HTML in it, and so does an empty line. An empty
// key matches the holding without number and exchange, where the price then fails to read: one log
// entry per line and no changed price.
TEST_F(QuotesCsvTest, ErrorPageLinesMatchOnlyHoldingsWithoutKey) {
    const int keyless = Add({"", "", "", "EUR"});
    Holding(keyless).Kurs = 3.0L;
    const int other = Add({"840400", "", "F"});
    Holding(other).Kurs = 4.0L;
    const std::string path = Quotes("Quotes.GER",
                                    "<HTML><A HREF=x.HTML>,1,2,3\r\n"
                                    "\r\n"
                                    "840400.F,5,N/A,0,5,5,5,1\r\n");
    ReadKursYahoo(path);
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{"ReadKursYahoo Auswertungsfehler: " + path + ": Zeile 1",
                                        "ReadKursYahoo Auswertungsfehler: " + path + ": Zeile 2"}));
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), Holding(i).WKN.empty() ? 3.0L : 5.0L);
    }
}

// The price is divided by 100 when it exceeds Kommafehler times the previous close. With 10 and
// 12.30 the limit is 123: 122 stays, 123.01 becomes 1.2301. A setting of 0 or less turns the rule
// off, and so does a previous close of 0.
TEST_F(QuotesCsvTest, DecimalErrorRuleDividesOnlyThePrice) {
    struct Case {
        int n;
        long double kurs, vortag, want_kurs;
        bool bit;
    } cases[] = {
        {10, 1234, 12.30L, 12.34L, true},
        {10, 12.40L, 12.30L, 12.40L, false},
        {0, 1234, 12.30L, 1234, false},
        {-5, 1234, 12.30L, 1234, false},
        {10, 122, 12.30L, 122, false},
        {10, 123.01L, 12.30L, 1.2301L, true},
        {2, 10, 0, 10, false},  // no previous close: nothing to compare with
    };
    for (const Case& c : cases) {
        ResetDepotStore();
        Config.Kommafehler = c.n;
        const int i = Add({"1", "", ""});
        // With the bit already set, the cases expecting false also prove that a plausible price
        // clears it.
        Holding(i).Status = 1u << kStatusKommaFehler;  // set by an earlier quote
        Holding(i).Kurs = c.kurs;
        Holding(i).Vortag = c.vortag;
        CheckKommaFehler(i);
        // A Real48 fits a double exactly; the expected values are written to 10 places.
        EXPECT_NEAR(static_cast<double>(Holding(i).Kurs), static_cast<double>(c.want_kurs), 1e-9)
            << c.n << " " << c.kurs;
        EXPECT_EQ(HasStatus(i, kStatusKommaFehler), c.bit) << c.n << " " << c.kurs;
        EXPECT_EQ(static_cast<long double>(Holding(i).Vortag), RoundReal48(c.vortag));
    }
}

TEST_F(QuotesCsvTest, DecimalErrorFromTheFileAndClearedByThePlausibleNextQuote) {
    Config.Kommafehler = 10;
    const int i = Add({"840400", "", "F"});
    // The previous close stands after the price on the line, so the check can only run once the
    // line is read. 1234 is above 10 * 12.30 and becomes 12.34, while the day's high stays at 1250
    // as read.
    ReadKursYahoo(Quotes("Quotes.GER", "840400.F,1234,N/A,0,12.1,1250,12.30,7\r\n"));
    EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), RoundReal48(12.34L));
    EXPECT_TRUE(HasStatus(i, kStatusKommaFehler));
    EXPECT_EQ(static_cast<long double>(Holding(i).TagesHoch), 1250.0L);
    EXPECT_EQ(static_cast<long double>(Holding(i).Vortag), RoundReal48(12.30L));
    // 12.50 is below the limit of 123, so it is kept as it is and the mark of the quote before
    // goes away.
    ReadKursYahoo(Quotes("Quotes.GER", "840400.F,12.50,N/A,0,12.1,12.6,12.30,7\r\n"));
    EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 12.5L);
    EXPECT_FALSE(HasStatus(i, kStatusKommaFehler));
}

// The day's high replaces the highest price when it is at least equal; the day's low must be truly
// lower. A low of 0 or less counts as none, in the day's values as well as in the stored ones.
TEST_F(QuotesCsvTest, HighLowBookkeeping) {
    const std::uint32_t old_date = At(1, 1, 2000, 10, 0);
    const std::uint32_t new_date = At(2, 2, 2001, 11, 0);
    struct Case {
        // The day's high and low come first, then the highest and lowest price held so far. With
        // 49, 30, 50, 0 the missing lowest price first becomes 50, then 30 is below it and is
        // taken with its date.
        long double hoch, tief, hoechst, tiefst;
        long double want_hoechst, want_tiefst;
        bool hoechst_moves, tiefst_moves;
    } cases[] = {
        {60, 40, 50, 45, 60, 40, true, true},
        {50, 46, 50, 45, 50, 45, true, false},   // equal high moves the date
        {49, 45, 50, 45, 50, 45, false, false},  // equal low does not
        {49, 0, 50, 0, 50, 50, false, false},    // no low yet: the highest stands in
        {49, 30, 50, 0, 50, 30, false, true},
        {0, 0, 0, 0, 0, 0, true, false},
        {49, 0, 50, -3, 50, 50, false, false},
    };
    for (const Case& c : cases) {
        ResetDepotStore();
        const int i = Add({"1", "", ""});
        TAktie& a = Holding(i);
        a.TagesHoch = c.hoch;
        a.TagesTief = c.tief;
        a.Hoechstkurs = c.hoechst;
        a.Tiefstkurs = c.tiefst;
        // Both dates start old and the quote's date is new, so each one shows by itself whether it
        // moved.
        a.HoechstDatum = a.TiefstDatum = old_date;
        a.Kursdatum = new_date;
        UpdateHochTief(i);
        SCOPED_TRACE(::testing::Message()
                     << c.hoch << "/" << c.tief << " " << c.hoechst << "/" << c.tiefst);
        EXPECT_EQ(static_cast<long double>(a.Hoechstkurs), c.want_hoechst);
        EXPECT_EQ(static_cast<long double>(a.Tiefstkurs), c.want_tiefst);
        EXPECT_EQ(a.HoechstDatum, c.hoechst_moves ? new_date : old_date);
        EXPECT_EQ(a.TiefstDatum, c.tiefst_moves ? new_date : old_date);
    }
}

// The rate is the second field of the first line, or the whole line if it has no comma. When no
// rate can be read the result is false and Faktor stays, except that a 0 becomes 1, so that
// amounts are not multiplied away.
TEST_F(QuotesCsvTest, RateFiles) {
    struct Case {
        const char* content;  // nullptr: no file
        long double faktor_before, faktor_after;
        bool stored;
    } cases[] = {
        {nullptr, 0.9L, 0.9L, false},
        {"\"USDEUR=X\",1.0712,\"1/19/2001\"\r\n", 0.9L, 1.0712L, true},
        {"\"USDEUR=X\",N/A,\"1/19/2001\"\r\n", 0, 1, false},
        {"\"USDEUR=X\",N/A,\"1/19/2001\"\r\n", 0.9L, 0.9L, false},
        {"\"USDEUR=X\", 1.25 \r\n2,3\r\n", 0.9L, 1.25L, true},
        {"\"USDEUR=X\",0.95", 0.9L, 0.95L, true},  // no second comma: to the line's end
        {"1.5\n", 0.9L, 1.5L, true},               // no comma: the whole line
        {"", 0, 1, false},
        {"\nUSDEUR=X,2,3\n", 0.9L, 0.9L, false},  // only the first line counts
    };
    for (const Case& c : cases) {
        ResetDepotStore();
        // The case without a file needs the file gone, whatever ran before it; removing one that
        // does not exist is no error.
        std::filesystem::remove(dir_.Path("USD.EUR"));
        if (c.content != nullptr) dir_.Write("USD.EUR", c.content);
        const int i = Add({"", "IBM", "", "USD"});
        Holding(i).Faktor = c.faktor_before;
        EXPECT_EQ(ReadKursEUR(i), c.stored) << (c.content ? c.content : "(none)");
        EXPECT_EQ(static_cast<long double>(Holding(i).Faktor), RoundReal48(c.faktor_after))
            << (c.content ? c.content : "(none)");
    }
    EXPECT_TRUE(dir_.Exists("USD.EUR"));  // never deleted here
}

TEST_F(QuotesCsvTest, EurHoldingInUsFileReadsNoRateButLowerCaseEurDoes) {
    // This file exists only to be left alone: if the reader took it, holding A would show a factor
    // of 2 and not 1. The comparison with EUR is by exact case, so eur is treated as a foreign
    // currency with its own rate file.
    dir_.Write("EUR.EUR", "x,2.0\r\n");
    dir_.Write("eur.EUR", "x,3.0\r\n");
    Add({"", "A", "", "EUR"});
    Add({"", "B", "", "eur"});
    ReadKursYahoo(
        Quotes("Quotes.USA", "A,1,1/9/2001,1:05PM,0,0,1,1,1\r\nB,1,1/9/2001,1:05PM,0,0,1,1,1\r\n"));
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(static_cast<long double>(Holding(i).Faktor),
                  Holding(i).Symbol == "A" ? 1.0L : 3.0L);
    }
}

// LF, CR and CR LF each count as one break, but LF CR counts as two. So the CR, CR LF, LF after b
// makes three breaks. A last line without a break gets none added.
TEST_F(QuotesCsvTest, LineBreaksAreRewrittenToCrLf) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\rb\r\r\n\n", "a\r\n\r\nb\r\n\r\n\r\n"},
        {"", ""},
        {"no break", "no break"},
        {std::string("x\0\n", 3), std::string("x\0\r\n", 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeLineBreaks(c.in), c.out);
        dir_.Write("f", c.in);
        AdjustFileLineBreaks(dir_.Path("f"));
        EXPECT_EQ(dir_.Read("f"), c.out);
    }
    AdjustFileLineBreaks(dir_.Path("missing"));  // silent
    EXPECT_FALSE(dir_.Exists("missing"));
}

// ReadKursYahoo rewrites the file on disk before it reads it, so the quote file itself is changed.
// The unknown key on the first line shows that the second one is found as a line of its own.
TEST_F(QuotesCsvTest, LfFileIsReadLikeCrLfFile) {
    const int i = Add({"840400", "", "F"});
    const std::string path = Quotes("Quotes.GER", "x,1\n840400.F,5,N/A,0,4,6,5,1\n");
    ReadKursYahoo(path);
    EXPECT_EQ(dir_.Read("Quotes.GER"), "x,1\r\n840400.F,5,N/A,0,4,6,5,1\r\n");
    EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 5.0L);
}

TEST_F(QuotesCsvTest, MissingFileIsLoggedAndHoldingsAreLeftInWknOrder) {
    Add({"9", "", ""});
    Add({"1", "", ""});
    const std::string path = dir_.Path("Quotes.GER");
    ReadKursYahoo(path);
    EXPECT_EQ(LogMessages(),
              std::vector<std::string>{path + " " + ErrorLogText("ReadKursYahoo", 2)});
    // Number 9 was added first; the sorting by number takes place even though there was no file to
    // read.
    EXPECT_EQ(Holding(1).WKN, "1");
}

TEST_F(QuotesCsvTest, UsFileShowsKeyAndLineInTheProgressWindow) {
    Add({"", "IBM", "", "USD"});
    // The window has to be open before the reader runs, since the progress text goes into it.
    OpenCenteredWindow(74, 4, 0, Config.ColorWarn, "[Kurse einlesen]");
    const ScreenRect w = OutputWindow();
    const int room = w.Width() - 1;
    const std::string path = Quotes("Quotes.USA", "\"IBM\",1,1/9/2001,1:05PM,0,0,1,1,1\r\n");
    ReadKursYahoo(path);
    // The expected text is filled with blanks to the full room, so leftovers of a longer earlier
    // text would show up as well.
    EXPECT_EQ(ReadScreenText(2, 1, room), (path + ": IBM").append(room, ' ').substr(0, room));
    EXPECT_EQ(ReadScreenText(2, 2, 8), "Zeile 1 ");
    // ReadScreenText counts from 1 inside the window, CellAt takes screen positions. Both point at
    // the second column here: the line with the key is highlighted, the line with the number is
    // not.
    EXPECT_EQ(ActiveConsole().CellAt(w.left + 1, w.top).attr, Config.ColorWarnHi);
    EXPECT_EQ(ActiveConsole().CellAt(w.left + 1, w.top + 1).attr, Config.ColorWarn);

    // A key of any length stays inside the window.
    const std::string long_key(200, 'X');
    ReadKursYahoo(Quotes("Quotes.USA", "A,1\r\nB,2\r\n" + long_key + ",1\r\n"));
    EXPECT_EQ(ReadScreenText(2, 1, room), (path + ": " + long_key).substr(0, room));
    EXPECT_EQ(ReadScreenText(2, 2, 8), "Zeile 3 ");
    EXPECT_EQ(ActiveConsole().CellAt(w.right + 1, w.top).ch, 0xBA);  // the frame
    EXPECT_EQ(ActiveConsole().CellAt(w.left, w.top + 2).ch, ' ');    // nothing wrapped
    CloseWindow();
}

}  // namespace
}  // namespace mardun::testing
