// The readers of the per-security sources (the bank's market data, the exchange's
// prices, the chart service's refusals) and the requests a chain asks of each.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "core/securities.h"
#include "core/source_requests.h"
#include "links/wget_cmd.h"
#include "quotes/boerse_quotes.h"
#include "quotes/chart_quotes.h"
#include "quotes/consors_quotes.h"
#include "quotes/source_answer.h"
#include "quotes_chart_answers.h"
#include "quotes_fixture.h"

namespace mardun::testing {
namespace {

// Read once, so that all cases are judged against the same clock. The dates of the valid answers
// must lie before it and the year 2099 after it.
const std::int64_t kNow = std::time(nullptr);

// price goes into the JSON as it stands, while time and currency are put between quotes. A caller
// can thus turn the price into text by passing "\"231.45\"". The other numbers are fixed, and
// tests below compare against them.
std::string ConsorsAnswer(const std::string& price, const std::string& time,
                          const std::string& currency = "EUR") {
    return R"([{"BasicV1":{"NAME_SECURITY":"SAP SE","ID":{"WKN":"716460","ISIN":"DE0007164600",)"
           R"("SYMBOL":"SAP"}},"QuotesV1":[{"PRICE":)" +
           price +
           R"(,"PREVIOUS_LAST":228.7,"HIGH":232.5,"LOW":229.1,"FIRST":229.5,)"
           R"("TOTAL_VOLUME":12345,"ISO_CURRENCY":")" +
           currency + R"(","CONSORS_EXCHANGE_NAME":"Xetra","DATETIME_PRICE":")" + time + R"("}]}])";
}

// percent, like price, is pasted in unquoted: "true" makes a JSON flag, "\"true\"" a string.
std::string BoerseAnswer(const std::string& price, const std::string& time,
                         const std::string& percent = "false") {
    return R"({"isin":"DE0007164600","lastPrice":)" + price +
           R"(,"closingPricePrevTradingDay":228.7,"dayHigh":232.5,"dayLow":229.1,)"
           R"("turnoverInPieces":16000,"timestampLastPrice":")" +
           time + R"(","currency":{"originalValue":"EUR"},"tradedInPercent":)" + percent + "}";
}

struct ReaderCase {
    const char* what;
    std::string body;
    AnswerVerdict verdict;
    long double kurs;  // for a quote
};

// parse is a plain function pointer, so a lambda passed here must not capture anything. The ones
// below can still use kNow because it is a variable at namespace scope.
void CheckCases(const char* reader, SourceAnswer (*parse)(std::string_view),
                const std::vector<ReaderCase>& cases) {
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(std::string(reader) + ": " + c.what);
        const SourceAnswer a = parse(c.body);
        EXPECT_EQ(a.verdict, c.verdict) << a.why;
        // kurs counts only for a quote; the other rows put 0 there. For every other verdict the
        // reader must give a reason in why.
        if (c.verdict == AnswerVerdict::kQuote) {
            EXPECT_NEAR(static_cast<double>(a.quote.kurs), static_cast<double>(c.kurs), 1e-9);
        } else {
            EXPECT_FALSE(a.why.empty());
        }
    }
}

// What every reader must survive: the service's error shapes and what a broken proxy,
// a captive portal or a hostile server sends instead of an answer.
std::vector<ReaderCase> HostileBodies() {
    std::string deep(2000, '[');
    // The verdicts must fit all three readers, since each test appends this list. In the UTF-8
    // row, C3 opens a two-byte character that "(" cannot continue. 50u << 20 is 52,428,800 spaces;
    // the exchange's reader takes a bare "{}" as unknown, so kBad there shows that the padding
    // alone changes the verdict.
    return {
        {"HTML at HTTP 200", "<html><body>Wartungsarbeiten</body></html>", AnswerVerdict::kBad, 0},
        {"empty body", "", AnswerVerdict::kBad, 0},
        {"invalid UTF-8", "[{\"BasicV1\":{\"NAME_SECURITY\":\"S\xC3(P\"}}]", AnswerVerdict::kBad,
         0},
        {"deep nesting", deep, AnswerVerdict::kBad, 0},
        {"50 MB", std::string(50u << 20, ' ') + "{}", AnswerVerdict::kBad, 0},
        {"refusal", "Too Many Requests", AnswerVerdict::kRefused, 0},
    };
}

TEST(ConsorsAnswerTest, ShapesAndErrors) {
    const std::string today = "2025-07-04T17:30:00+0200";
    // GBp is a hundredth of a pound, so 7250 becomes 72.5. 1e-300 is above 0 and still bad: the
    // check on the price is more than one of its sign. An error entry from the service gives
    // kUnknown, a wrong shape kBad.
    std::vector<ReaderCase> cases = {
        {"quote", ConsorsAnswer("231.45", today), AnswerVerdict::kQuote, 231.45L},
        {"pence become pounds", ConsorsAnswer("7250", today, "GBp"), AnswerVerdict::kQuote, 72.5L},
        {"unknown id", R"([{"Info":{"Errors":[{"ERROR_CODE":"IDMS","ERROR_MESSAGE":"no data"}]}}])",
         AnswerVerdict::kUnknown, 0},
        {"object where the array belongs", R"({"QuotesV1":[{"PRICE":1}]})", AnswerVerdict::kBad, 0},
        {"array where the quote object belongs", R"([{"QuotesV1":[[231.45]]}])",
         AnswerVerdict::kBad, 0},
        {"price as text", ConsorsAnswer("\"231.45\"", today), AnswerVerdict::kBad, 0},
        {"price 0", ConsorsAnswer("0", today), AnswerVerdict::kBad, 0},
        {"price below 0", ConsorsAnswer("-5", today), AnswerVerdict::kBad, 0},
        {"price 1e-300", ConsorsAnswer("1e-300", today), AnswerVerdict::kBad, 0},
        {"date in the future", ConsorsAnswer("1", "2099-07-04T17:30:00+0200"), AnswerVerdict::kBad,
         0},
        {"date before 1980", ConsorsAnswer("1", "1975-07-04T17:30:00+0200"), AnswerVerdict::kBad,
         0},
        {"no date", ConsorsAnswer("1", "gestern"), AnswerVerdict::kBad, 0},
    };
    // HostileBodies returns a new list at each call, and the loop keeps it alive, so its bodies,
    // the 50 MB one among them, can be moved instead of copied.
    for (ReaderCase& c : HostileBodies()) cases.push_back(std::move(c));
    CheckCases(
        "CONSORS", [](std::string_view b) { return ParseConsorsAnswer(b, kNow, 0); }, cases);

    // Everything the answer tells, in the major unit of its currency.
    const SourceAnswer a = ParseConsorsAnswer(ConsorsAnswer("7250", today, "GBp"), kNow, 0);
    EXPECT_EQ(a.quote.currency, "GBP");
    // The previous close and the high are scaled like the price, 228.7 to 2.287 and 232.5 to
    // 2.325; the volume counts pieces and stays 12345.
    EXPECT_NEAR(static_cast<double>(*a.quote.vortag), 2.287, 1e-9);
    EXPECT_NEAR(static_cast<double>(*a.quote.hoch), 2.325, 1e-9);
    EXPECT_EQ(a.quote.volumen, 12345);
    EXPECT_EQ(a.ids.isin, "DE0007164600");
    EXPECT_EQ(a.ids.wkn, "716460");
    EXPECT_EQ(a.ids.name, "SAP SE");
    // 17:30 at +02:00 is 15:30 UTC, whatever zone this machine is in.
    EXPECT_EQ(ParseIsoTime(today), 1751643000);
    EXPECT_EQ(a.quote.unix_time, 1751643000);
}

TEST(BoerseAnswerTest, ShapesAndErrors) {
    const std::string today = "2025-11-14T19:45:03+01:00";
    // A percent quote comes back as a fraction: 101.5 / 100 = 1.015. The flag must be a JSON
    // boolean, as the text "true" makes the answer bad. An empty object means an unknown ISIN, but
    // an array around a valid object is bad.
    std::vector<ReaderCase> cases = {
        {"quote", BoerseAnswer("231.45", today), AnswerVerdict::kQuote, 231.45L},
        {"percent quote of a bond", BoerseAnswer("101.5", today, "true"), AnswerVerdict::kQuote,
         1.015L},
        {"ISIN not listed", "{}", AnswerVerdict::kUnknown, 0},
        {"array where the object belongs", "[" + BoerseAnswer("1", today) + "]",
         AnswerVerdict::kBad, 0},
        {"price as text", BoerseAnswer("\"231.45\"", today), AnswerVerdict::kBad, 0},
        {"price 0", BoerseAnswer("0", today), AnswerVerdict::kBad, 0},
        {"date in the future", BoerseAnswer("1", "2099-11-16T19:45:03+01:00"), AnswerVerdict::kBad,
         0},
        {"date before 1980", BoerseAnswer("1", "1979-12-31T19:45:03+01:00"), AnswerVerdict::kBad,
         0},
        {"percent flag as text", BoerseAnswer("1", today, "\"true\""), AnswerVerdict::kBad, 0},
    };
    for (ReaderCase& c : HostileBodies()) cases.push_back(std::move(c));
    CheckCases(
        "BOERSE", [](std::string_view b) { return ParseBoerseAnswer(b, kNow, 0); }, cases);
    EXPECT_EQ(ParseBoerseAnswer(BoerseAnswer("231.45", today), kNow, 0).quote.volumen, 16000);
}

TEST(ChartSourceAnswerTest, NotFoundAndRefusals) {
    ChartAnswerFields good;
    std::vector<ReaderCase> cases = {
        {"quote", ChartAnswer(good), AnswerVerdict::kQuote, static_cast<long double>(*good.price)},
        {"404 Not Found", ChartErrorAnswer(), AnswerVerdict::kUnknown, 0},
        {"429 Edge", "Edge: Too Many Requests", AnswerVerdict::kRefused, 0},
    };
    for (ReaderCase& c : HostileBodies()) cases.push_back(std::move(c));
    CheckCases(
        "CHART", [](std::string_view b) { return ChartSourceAnswer(b); }, cases);
}

// Which requests a chain asks of each source, by the keys the holdings and the table
// of securities give.
class SourceRequestsTest : public QuotesTest {
  protected:
    void SetUp() override {
        QuotesTest::SetUp();
        SetProgramDirForTesting(dir_.Dir() + "/");
    }
    // Each request is shown as its file name and the number of holdings it serves, "716460.json=2"
    // for example. passed, when given, receives the numbers of the holdings for which the source
    // got no request.
    std::vector<std::string> Files(const char* source,
                                   std::vector<std::int32_t>* passed = nullptr) {
        // The set holds LfdNr values, so holdings need distinct numbers or they would collapse
        // into one. The test below sets them by hand.
        std::set<std::int32_t> all;
        for (int i = 1; i <= HoldingCount(); ++i) all.insert(Holding(i).LfdNr);
        std::vector<std::int32_t> passed_on;
        std::vector<std::string> files;
        for (const SourceRequest& r :
             SourceRequests(*FindQuoteSource(source), all, table_, passed_on)) {
            files.push_back(r.file + "=" + std::to_string(r.holdings.size()));
        }
        if (passed != nullptr) *passed = passed_on;
        return files;
    }
    SecuritiesTable table_;
};

TEST_F(SourceRequestsTest, KeysComeFromTheHoldingOrTheTable) {
    Add({"716460", "", "F", "EUR", "SAP"});
    Add({"716460", "", "F", "EUR", "SAP zweimal"});
    Add({"519000", "", "BE", "EUR", "BMW"});
    Add({"840400", "", "DE", "EUR", "Allianz"});
    Add({"", "AAPL", "", "USD", "Apple"});
    Add({"", "A/B", "", "USD", "Schraeg"});
    // With LfdNr equal to the position, the numbers in passed can be read off the list above: 5 is
    // Apple and 6 is Schraeg.
    for (int i = 1; i <= HoldingCount(); ++i) Holding(i).LfdNr = i;
    // In the table BMW gets only an ISIN and SAP only a symbol, so each source finds its key for
    // one of them and has to fall back or pass on the other.
    table_.Set(table_.EnsureWkn("519000"), kColumnIsin, "DE0005190003");
    table_.Set(table_.EnsureWkn("716460"), kColumnSymbol, "SAP.DE");

    // The bank: the ISIN where the table has one, else the WKN; Berlin and Xetra asked
    // for by the bank's codes; without WKN nothing to ask.
    std::vector<std::int32_t> passed;
    // The two SAP holdings share WKN and exchange and so one request. F adds no code to the name,
    // BE adds BER and DE adds GER.
    EXPECT_EQ(Files("CONSORS", &passed),
              (std::vector<std::string>{"716460.json=2", "DE0005190003.BER.json=1",
                                        "840400.GER.json=1"}));
    EXPECT_EQ(passed, (std::vector<std::int32_t>{5, 6}));
    // The exchange: the ISIN from the table only.
    EXPECT_EQ(Files("BOERSE"), (std::vector<std::string>{"DE0005190003.json=1"}));
    // The chart service: the holding's symbol, else the table's; a symbol that makes no
    // safe file name is passed on and logged.
    EXPECT_EQ(Files("CHART", &passed), (std::vector<std::string>{"SAP.DE.json=2", "AAPL.json=1"}));
    // Holdings 3 and 4 have no symbol of their own and none in the table; 6 has one, but its slash
    // would turn the file name into a path.
    EXPECT_EQ(passed, (std::vector<std::int32_t>{3, 4, 6}));
    // A single message after all three calls: a holding without a key is passed on silently, and
    // only the unusable name is logged.
    EXPECT_EQ(LogMessages(),
              std::vector<std::string>{"Kurse CHART: unzulässiger Dateiname »A/B.json«"});

    // A key enters the address only percent-encoded, the exchange the same way.
    EXPECT_EQ(SourceRequestUrl(*FindQuoteSource("CONSORS"), "A&B C", "BER"),
              "https://www.consorsbank.de/web-financialinfo-service/api/marketdata/stocks"
              "?id=A%26B%20C&field=QuotesV1&field=BasicV1&rtExchangeCode=BER");
}

}  // namespace
}  // namespace mardun::testing
