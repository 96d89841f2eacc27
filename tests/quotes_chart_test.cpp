// The chart service's answers and the central bank's reference rates: what each
// field of an answer becomes in a holding, and what a bad answer leaves alone.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/real48.h"
#include "quotes/chart_quotes.h"
#include "quotes/read_quotes.h"
#include "quotes_chart_answers.h"
#include "quotes_fixture.h"

namespace mardun::testing {
namespace {

// The packed local time of Unix seconds, as the table shows quote times.
std::uint32_t LocalPacked(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return PackDateTime(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

// Wed 29.05 to Mon 03.06.2024, bars at the Frankfurt opening (07:00 UTC).
std::vector<ChartBar> FrankfurtWeek() {
    return {{June2024(-2, 7), 226.10},  // Wed 29.05
            {June2024(-1, 7), 227.20},  // Thu 30.05
            {June2024(0, 7), 228.70},   // Fri 31.05
            {June2024(3, 7), 231.45}};  // Mon 03.06, today's bar
}

class ChartQuotesTest : public QuotesTest {};

TEST_F(ChartQuotesTest, FieldsOfAnAnswer) {
    struct Case {
        const char* name;
        ChartAnswerFields fields;
        long double kurs;
        std::optional<long double> vortag;
        std::string currency;
    };
    ChartAnswerFields weekend;
    weekend.bars = FrankfurtWeek();

    ChartAnswerFields null_friday = weekend;
    null_friday.bars[2].close.reset();

    ChartAnswerFields no_bar_before;
    no_bar_before.bars = {{June2024(3, 7), 231.45}};

    ChartAnswerFields nothing_before;
    nothing_before.chart_previous_close.reset();

    // New York, a price time of 20:30 local on Monday (00:30 UTC on Tuesday): in UTC
    // Monday's own bar would lie a day before it.
    ChartAnswerFields new_york;
    new_york.symbol = "AAPL";
    new_york.currency = "USD";
    new_york.gmtoffset = -14400;
    new_york.price = 594.91;
    new_york.time = June2024(4, 0.5);
    new_york.chart_previous_close = 547.10;
    new_york.bars = {{June2024(0, 13.5), 590.0},    // Fri 31.05
                     {June2024(3, 13.5), 594.91}};  // Mon 03.06

    ChartAnswerFields london;
    london.symbol = "VOD.L";
    london.currency = "GBp";
    london.gmtoffset = 3600;
    london.price = 7250;
    london.high = 7300;
    london.low = 7100;
    london.chart_previous_close = 7000;
    london.bars = {{June2024(0, 7), 7150}, {June2024(3, 7), 7250}};

    ChartAnswerFields johannesburg = london;
    johannesburg.currency = "ZAc";
    ChartAnswerFields tel_aviv = london;
    tel_aviv.currency = "ILA";

    const Case cases[] = {
        {"previous close across a weekend is Friday's", weekend, 231.45L, 228.70L, "EUR"},
        {"a null close is skipped", null_friday, 231.45L, 227.20L, "EUR"},
        {"no bar before the price day: the chart's previous close", no_bar_before, 231.45L, 200.0L,
         "EUR"},
        {"neither bars nor previous close", nothing_before, 231.45L, std::nullopt, "EUR"},
        {"days in the exchange's time", new_york, 594.91L, 590.0L, "USD"},
        {"pence become pounds", london, 72.50L, 71.50L, "GBP"},
        {"South African cents become rand", johannesburg, 72.50L, 71.50L, "ZAR"},
        {"agorot become shekels", tel_aviv, 72.50L, 71.50L, "ILS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ChartQuote> q = ParseChartAnswer(ChartAnswer(c.fields));
        ASSERT_TRUE(q.has_value());
        EXPECT_NEAR(static_cast<double>(q->kurs), static_cast<double>(c.kurs), 1e-9);
        ASSERT_EQ(q->vortag.has_value(), c.vortag.has_value());
        if (c.vortag) {
            EXPECT_NEAR(static_cast<double>(*q->vortag), static_cast<double>(*c.vortag), 1e-9);
        }
        EXPECT_EQ(q->kursdatum, LocalPacked(*c.fields.time));
        EXPECT_EQ(q->currency, c.currency);
    }
    const std::optional<ChartQuote> pence = ParseChartAnswer(ChartAnswer(london));
    ASSERT_TRUE(pence);
    EXPECT_NEAR(static_cast<double>(*pence->hoch), 73.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(*pence->tief), 71.0, 1e-9);
}

TEST_F(ChartQuotesTest, AnswersThatAreNoQuote) {
    ChartAnswerFields no_price;
    no_price.price.reset();
    ChartAnswerFields no_time;
    no_time.time.reset();
    ChartAnswerFields zero_price;
    zero_price.price = 0;
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"an HTML page", "<!DOCTYPE html><html><body>Will be right back</body></html>"},
        {"chart.error set", ChartErrorAnswer()},
        {"rate limit", "Too Many Requests\r\n"},
        {"no price", ChartAnswer(no_price)},
        {"no time", ChartAnswer(no_time)},
        {"price 0", ChartAnswer(zero_price)},
        {"empty result", "{\"chart\":{\"result\":[],\"error\":null}}"},
        {"price as text",
         "{\"chart\":{\"result\":[{\"meta\":{\"regularMarketPrice\":\"12\","
         "\"regularMarketTime\":1717426800}}]}}"},
        {"cut off", ChartAnswer({}).substr(0, 120)},
        {"JSON of another shape", "[1,2,3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseChartAnswer(c.body).has_value());
    }
}

TEST_F(ChartQuotesTest, MissingDayFieldsAndTheBookkeeping) {
    const int pos = Add({"716460", "SAP.DE", "F"});
    TAktie& a = Holding(pos);
    // The day's values of an earlier day, far outside the new price.
    a.TagesHoch = 500;
    a.TagesTief = 9;
    a.Handelsvol = 77;
    a.Hoechstkurs = 300;
    a.Tiefstkurs = 200;
    ChartAnswerFields f;
    f.high.reset();
    f.low.reset();
    f.volume.reset();
    f.chart_previous_close.reset();
    a.Vortag = 222;
    ApplyChartQuote(pos, *ParseChartAnswer(ChartAnswer(f)));
    EXPECT_EQ(static_cast<long double>(a.Kurs), RoundReal48(231.45L));
    EXPECT_EQ(static_cast<long double>(a.Vortag), 222.0L);  // none in the answer: kept
    EXPECT_EQ(static_cast<long double>(a.TagesHoch), RoundReal48(231.45L));
    EXPECT_EQ(static_cast<long double>(a.TagesTief), RoundReal48(231.45L));
    EXPECT_EQ(a.Handelsvol, 0);
    EXPECT_EQ(static_cast<long double>(a.Hoechstkurs), 300.0L);
    EXPECT_EQ(static_cast<long double>(a.Tiefstkurs), 200.0L);

    // With the day's values: a new highest and lowest price, the volume capped.
    f.high = 340;
    f.low = 190;
    f.volume = 5000000000;
    ApplyChartQuote(pos, *ParseChartAnswer(ChartAnswer(f)));
    EXPECT_EQ(static_cast<long double>(a.Hoechstkurs), 340.0L);
    EXPECT_EQ(a.HoechstDatum, LocalPacked(*f.time));
    EXPECT_EQ(static_cast<long double>(a.Tiefstkurs), 190.0L);
    EXPECT_EQ(a.TiefstDatum, LocalPacked(*f.time));
    EXPECT_EQ(a.Handelsvol, 2147483647);
}

TEST_F(ChartQuotesTest, DecimalErrorRuleAppliesToChartPrices) {
    Config.Kommafehler = 50;
    const int pos = Add({"716460", "SAP.DE", "F"});
    ChartAnswerFields f;
    f.price = 23145;
    f.bars = FrankfurtWeek();
    ApplyChartQuote(pos, *ParseChartAnswer(ChartAnswer(f)));
    EXPECT_EQ(static_cast<long double>(Holding(pos).Kurs), RoundReal48(231.45L));
    EXPECT_NE(Holding(pos).Status & 1u, 0u);
}

TEST_F(ChartQuotesTest, ReferenceRates) {
    const auto rates = ParseEcbRates(EcbRates({{"USD", "1.0705"}, {"GBP", "0.8523"}}));
    ASSERT_TRUE(rates.has_value());
    EXPECT_EQ(rates->size(), 2u);
    EXPECT_NEAR(static_cast<double>(rates->at("USD")), 1.0705, 1e-12);
    for (const char* bad : {"", "<html><body>Fehler</body></html>", "<Cube currency='USD'/>",
                            "<Cube currency='USD' rate='x'/>", "<Cube currency='USD' rate='1.0"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseEcbRates(bad).has_value());
    }
}

// The whole chart reader over the files a download leaves in "Kurse/CHART".
TEST_F(ChartQuotesTest, ReaderTakesEveryAnswerAndTheRatesAndKeepsWhatFailed) {
    Config.KursQuelle = "CHART";
    std::filesystem::create_directories(dir_.Path("Kurse/CHART"));
    ChartAnswerFields sap;
    sap.bars = FrankfurtWeek();
    dir_.Write("Kurse/CHART/SAP.DE.json", ChartAnswer(sap));
    ChartAnswerFields aapl;
    aapl.symbol = "AAPL";
    aapl.currency = "USD";
    aapl.price = 190.5;
    dir_.Write("Kurse/CHART/AAPL.json", ChartAnswer(aapl));
    dir_.Write("Kurse/CHART/BAD.json", ChartErrorAnswer());
    dir_.Write("Kurse/ecb.xml", EcbRates({{"USD", "1.0705"}}));

    const int sap1 = Add({"716460", "SAP.DE", "F"});
    const int sap2 = Add({"716460", "SAP.DE", "F"});
    const int apple = Add({"", "AAPL", "", "USD"});
    const int bad = Add({"", "BAD", "", "EUR"});
    const int missing = Add({"", "NONE", "", "EUR"});
    const int swiss = Add({"", "", "", "CHF"});
    const int fund = Add({"847652", "", "DFK"});
    for (int i : {bad, missing, swiss}) {
        Holding(i).Kurs = 5;
        Holding(i).Faktor = 0.5L;
    }
    ASSERT_TRUE(ReadQuotes());

    for (int i : {sap1, sap2}) {
        EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), RoundReal48(231.45L));
        EXPECT_EQ(static_cast<long double>(Holding(i).Vortag), RoundReal48(228.70L));
    }
    EXPECT_EQ(static_cast<long double>(Holding(apple).Kurs), RoundReal48(190.5L));
    EXPECT_EQ(static_cast<long double>(Holding(apple).Faktor), RoundReal48(1.0L / 1.0705L));
    for (int i : {bad, missing, swiss}) {
        EXPECT_EQ(static_cast<long double>(Holding(i).Kurs), 5.0L);
        EXPECT_EQ(static_cast<long double>(Holding(i).Faktor), 0.5L);
    }
    EXPECT_EQ(static_cast<long double>(Holding(fund).Kurs), 0.0L);
    // A missing answer is no news at start; an answer that is no quote is.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Kurse CHART BAD: Symbol unbekannt"}));
}

}  // namespace
}  // namespace mardun::testing
