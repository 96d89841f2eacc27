// The chart service's answers and the central bank's reference rates: what each
// field of an answer becomes in a holding, and what a bad answer leaves alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/real48.h"
#include "quotes/answer_checks.h"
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

// The daily bars of an answer as history points: each on its day in the exchange's
// time, null closes skipped, the later of two bars of one day kept, minor units divided.
TEST_F(ChartQuotesTest, BarsOfAnAnswer) {
    using std::chrono::sys_days;
    auto day = [](int d) {  // June 2024; 0 is 31 May
        return sys_days{std::chrono::year{2024} / std::chrono::June / 1} + std::chrono::days{d - 1};
    };
    struct Case {
        const char* what;
        std::int64_t gmtoffset;
        std::string currency;
        std::vector<ChartBar> bars;
        PriceHistory expected;
    };
    const std::vector<Case> cases = {
        {"null closes are no day",
         7200,
         "EUR",
         {{June2024(0, 7), 228.70}, {June2024(3, 7), std::nullopt}, {June2024(4, 7), 230.0}},
         {{day(0), 228.70L}, {day(4), 230.0L}}},
        {"two bars of one day keep the later",
         7200,
         "EUR",
         {{June2024(3, 7), 229.0}, {June2024(3, 15), 231.45}},
         {{day(3), 231.45L}}},
        // Tokyo (UTC+9): a bar at 0:30 UTC is 9:30 there, 22:00 UTC is the next day.
        {"exchange days across midnight UTC",
         32400,
         "JPY",
         {{June2024(3, 0.5), 2500.0}, {June2024(3, 22), 2510.0}},
         {{day(3), 2500.0L}, {day(4), 2510.0L}}},
        // New York (UTC-4): 2:00 UTC on the 4th is still the 3rd there.
        {"exchange day behind UTC", -14400, "USD", {{June2024(4, 2), 190.5}}, {{day(3), 190.5L}}},
        {"pence become pounds", 3600, "GBp", {{June2024(3, 7), 7250.0}}, {{day(3), 72.5L}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartAnswerFields f;
        f.gmtoffset = c.gmtoffset;
        f.currency = c.currency;
        f.bars = c.bars;
        const PriceHistory got = ParseChartBars(ChartAnswer(f));
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].day, c.expected[i].day) << i;
            EXPECT_NEAR(static_cast<double>(got[i].close), static_cast<double>(c.expected[i].close),
                        1e-9);
        }
    }
    EXPECT_TRUE(ParseChartBars(ChartErrorAnswer()).empty());
    EXPECT_TRUE(ParseChartBars("<html></html>").empty());
}

// A file of many days (the last 90, the whole history): the rates are the latest day's,
// the history has every day as EUR per unit.
TEST_F(ChartQuotesTest, RatesOfManyDays) {
    std::string file = EcbRates({{"USD", "1.0705"}, {"GBP", "0.8523"}});
    const std::string older =
        "\t\t<Cube time='2024-05-31'>\n\t\t\t<Cube currency='USD' rate='1.0800'/>\n\t\t</Cube>\n";
    file.insert(file.find("\t</Cube>\n</gesmes"), older);  // the service lists the newest first
    const auto rates = ParseEcbRates(file);
    ASSERT_TRUE(rates.has_value());
    EXPECT_NEAR(static_cast<double>(rates->at("USD")), 1.0705, 1e-12);
    const std::map<std::string, PriceHistory> history = ParseEcbRateHistory(file);
    ASSERT_EQ(history.count("USD"), 1u);
    const PriceHistory& usd = history.at("USD");
    ASSERT_EQ(usd.size(), 2u);
    EXPECT_EQ(IsoDayText(usd[0].day), "2024-05-31");
    EXPECT_NEAR(static_cast<double>(usd[0].close), 1 / 1.08, 1e-12);
    EXPECT_EQ(IsoDayText(usd[1].day), "2024-06-03");
    EXPECT_EQ(history.at("GBP").size(), 1u);
}

TEST_F(ChartQuotesTest, BoundsOfAPlausibleValue) {
    const long double smallest = std::ldexp(1.0L, -128);  // the 6-byte real's least
    const struct {
        long double v;
        bool price, rate;
    } values[] = {
        {231.45L, true, true},
        {0, false, false},
        {-5, false, false},
        {1e-300L, false, false},  // becomes 0 when stored
        {smallest, true, false},
        {smallest / 2, false, false},
        {Real48::Max(), true, false},
        {Real48::Max() * 2, false, false},
        {std::numeric_limits<long double>::infinity(), false, false},
        {std::numeric_limits<long double>::quiet_NaN(), false, false},
        {0.000001L, true, false},  // a price of a millionth can be meant, a rate not
        {0.33L, true, true},       // Kuwaiti dinar per euro
        {1000000, true, true},     // Iranian rial per euro on the free market
        {1e8L, true, false},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(static_cast<double>(c.v));
        EXPECT_EQ(PlausiblePrice(c.v), c.price);
        EXPECT_EQ(PlausibleRate(c.v), c.rate);
    }

    const std::int64_t now = 1781600000;  // 16.06.2026
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::int64_t t, now, previous;
        bool ok;
    } times[] = {
        {"an hour ago", now - 3600, now, 0, true},
        {"a day ahead", now + 86400, now, 0, true},
        {"more than a day ahead", now + 86401, now, 0, false},
        {"in 2100", 4102444800, now, 0, false},
        {"1.1.1980", 315532800, now, 0, true},
        {"1979", 315532799, now, 0, false},
        {"negative", -1, now, 0, false},
        {"the largest time", max, now, 0, false},
        {"a clock at the end of time", now, max, 0, false},
        {"as old as the holding's quote", now - 60, now, now - 60, true},
        {"older than the holding's quote", 489000000, now, now - 60, false},
    };
    for (const auto& c : times) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlausibleQuoteTime(c.t, c.now, c.previous), c.ok);
    }
}

// Answers that are well formed but cannot be meant: a price or time refused takes the
// whole answer, another value refused is left out; either way the notes say which.
TEST_F(ChartQuotesTest, ValuesThatCannotBeMeant) {
    struct Case {
        const char* name;
        ChartAnswerFields fields;
        bool answer;
        std::optional<long double> vortag = std::nullopt, hoch = std::nullopt, tief = std::nullopt;
    };
    const auto with = [](auto change) {
        ChartAnswerFields f;
        change(f);
        return f;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"price 1e-300", with([](auto& f) { f.price = 1e-300; }), false},
        {"negative price", with([](auto& f) { f.price = -13.5; }), false},
        {"time in 2100", with([](auto& f) { f.time = 4102444800; }), false},
        {"time before 1980", with([](auto& f) { f.time = 300000000; }), false},
        {"previous close 0", with([](auto& f) { f.chart_previous_close = 0; }), true, std::nullopt,
         233.0L, 229.5L},
        {"previous close -5", with([](auto& f) { f.chart_previous_close = -5; }), true,
         std::nullopt, 233.0L, 229.5L},
        {"day range -1 / -1000", with([](auto& f) {
             f.high = -1;
             f.low = -1000;
         }),
         true, 200.0L, std::nullopt, std::nullopt},
        {"a bar at the largest time stamp", with([max](auto& f) {
             f.bars = {{June2024(0, 7), 228.70}, {max, 5.0}};
         }),
         true, 228.70L, 233.0L, 229.5L},
        {"a bar's close of 1e-300", with([](auto& f) {
             f.bars = {{June2024(-1, 7), 227.20}, {June2024(0, 7), 1e-300}};
         }),
         true, 227.20L, 233.0L, 229.5L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notes;
        const std::optional<ChartQuote> q = ParseChartAnswer(ChartAnswer(c.fields), &notes);
        ASSERT_EQ(q.has_value(), c.answer);
        const bool left_out = !c.answer || !c.vortag || !c.hoch || !c.tief;
        // A bar is no field of its own: one left out needs no note.
        EXPECT_EQ(notes.empty(), !left_out) << (notes.empty() ? "" : notes.front());
        if (!q) continue;
        for (auto [got, want] :
             {std::pair{q->vortag, c.vortag}, {q->hoch, c.hoch}, {q->tief, c.tief}}) {
            ASSERT_EQ(got.has_value(), want.has_value());
            if (want) {
                EXPECT_NEAR(static_cast<double>(*got), static_cast<double>(*want), 1e-9);
            }
        }
    }
}

// A holding bought with Einfg has no previous close; an answer without one must not
// have its price taken for one without its decimal point.
TEST_F(ChartQuotesTest, DecimalErrorRuleNeedsAPreviousClose) {
    Config.Kommafehler = 50;
    for (const std::optional<double> previous : {std::optional<double>{}, {0.0}, {-5.0}}) {
        SCOPED_TRACE(previous ? *previous : -1);
        ResetDepotStore();
        const int pos = Add({"716460", "SAP.DE", "F"});
        ChartAnswerFields f;
        f.price = 13.50;
        f.chart_previous_close = previous;
        ASSERT_TRUE(ApplyChartQuote(pos, *ParseChartAnswer(ChartAnswer(f))));
        EXPECT_EQ(static_cast<long double>(Holding(pos).Kurs), RoundReal48(13.50L));
        EXPECT_EQ(static_cast<long double>(Holding(pos).Vortag), 0.0L);
        EXPECT_EQ(Holding(pos).Status & 1u, 0u);
    }
}

// An answer older than the quote the holding has leaves it alone, and the log says so.
TEST_F(ChartQuotesTest, OlderAnswerDoesNotOverwriteANewerQuote) {
    Config.KursQuelle = "CHART";
    std::filesystem::create_directories(dir_.Path("Kurse/CHART"));
    ChartAnswerFields old;
    old.time = 489000000;  // 1985
    old.price = 99;
    dir_.Write("Kurse/CHART/SAP.DE.json", ChartAnswer(old));
    const int held = Add({"716460", "SAP.DE", "F"});
    Holding(held).Kurs = 231.45L;
    Holding(held).Kursdatum = At(3, 6, 2026, 17, 30);
    const int fresh = Add({"716460", "SAP.DE", "F"});  // no quote yet: 1985 is news
    // A stored time still to come is no quote to keep.
    const int future = Add({"716460", "SAP.DE", "F"});
    Holding(future).Kursdatum = At(1, 1, 2100, 12, 0);
    ASSERT_TRUE(ReadQuotes());
    EXPECT_EQ(static_cast<long double>(Holding(held).Kurs), RoundReal48(231.45L));
    EXPECT_EQ(Holding(held).Kursdatum, At(3, 6, 2026, 17, 30));
    EXPECT_EQ(static_cast<long double>(Holding(fresh).Kurs), 99.0L);
    EXPECT_EQ(static_cast<long double>(Holding(future).Kurs), 99.0L);
    const std::vector<std::string> log = LogMessages();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Kurse CHART SAP.DE: Kurszeit"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("nicht uebernommen"), std::string::npos) << log[0];
}

TEST_F(ChartQuotesTest, RateOutsideRealCurrenciesIsNotTaken) {
    Config.KursQuelle = "CHART";
    std::filesystem::create_directories(dir_.Path("Kurse"));
    dir_.Write("Kurse/ecb.xml", EcbRates({{"USD", "0.000001"}, {"GBP", "0.8523"}}));
    const int dollar = Add({"", "", "", "USD"});
    const int pound = Add({"", "", "", "GBP"});
    Holding(dollar).Faktor = 0.9L;
    ASSERT_TRUE(ReadQuotes());
    EXPECT_EQ(static_cast<long double>(Holding(dollar).Faktor), RoundReal48(0.9L));
    EXPECT_EQ(static_cast<long double>(Holding(pound).Faktor), RoundReal48(1.0L / 0.8523L));
    const std::string ecb = dir_.Path("Kurse") + "/ecb.xml";
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{
                  "ReadEcbKurse: " + ecb + ": USD 1e-06 je Euro unplausibel, nicht uebernommen",
                  "ReadEcbKurse: USD fehlt in " + ecb,
              }));
}

// Hostile answers built to cost memory and time are refused before they are parsed:
// larger than a real answer can be, nested deeper, or made of more markup.
TEST_F(ChartQuotesTest, AnswersBeyondTheBoundsAreRefusedAtOnce) {
    const std::string nested(50'000'000, '[');
    // Well-formed JSON within the size bound, but nested too deep.
    const auto levels = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    const std::string deep = levels(kJsonAnswerLimit / 2);
    // A chart answer padded beyond the size bound.
    const std::string padded =
        ChartAnswer({}) + std::string(kJsonAnswerLimit - ChartAnswer({}).size() + 1, ' ');
    // A valid rate file but for a million empty elements in it.
    std::string markup = EcbRates({{"USD", "1.0705"}});
    std::string elements;
    for (std::size_t k = 0; k < kXmlMarkupLimit; ++k) elements += "<a/>";
    markup.insert(markup.rfind("</gesmes:Envelope>"), elements);
    const std::string large_xml = EcbRates({{"USD", "1.0705"}}) + std::string(kXmlAnswerLimit, ' ');

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ParseChartAnswer(nested).has_value());
    nlohmann::json j;
    EXPECT_FALSE(ParseBoundedJson(deep, j));
    EXPECT_FALSE(ParseChartAnswer(padded).has_value());
    EXPECT_FALSE(ParseEcbRates(markup).has_value());
    EXPECT_FALSE(ParseEcbRates(large_xml).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    // Just within the bounds, all is read.
    EXPECT_TRUE(ParseBoundedJson(levels(kJsonDepthLimit), j));
    EXPECT_FALSE(ParseBoundedJson(levels(kJsonDepthLimit + 1), j));
    EXPECT_TRUE(ParseChartAnswer(padded.substr(0, kJsonAnswerLimit)).has_value());
    std::string within = markup;
    within.erase(within.find("<a/>"), 4 * 100);
    EXPECT_TRUE(ParseEcbRates(within).has_value());

    // The reader does not even read a file beyond the bound; the log says why.
    Config.KursQuelle = "CHART";
    std::filesystem::create_directories(dir_.Path("Kurse"));
    std::filesystem::create_directories(dir_.Path("Kurse/CHART"));
    dir_.Write("Kurse/CHART/SAP.DE.json", nested.substr(0, kJsonAnswerLimit + 1));
    Add({"716460", "SAP.DE", "F"});
    ASSERT_TRUE(ReadQuotes());
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{dir_.Path("Kurse") + "/CHART/SAP.DE.json " +
                                                       ErrorLogText("ReadKurse", EFBIG)}));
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
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "Kurse CHART BAD: Symbol unbekannt",
                                 "ReadEcbKurse: CHF fehlt in " + dir_.Path("Kurse") + "/ecb.xml",
                             }));
}

}  // namespace
}  // namespace mardun::testing
