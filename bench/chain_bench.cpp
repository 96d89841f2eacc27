// The reading side of an online run over a chain of three sources: 500 holdings, the
// bank answers for two in three (the rest it does not know), the chart service for
// half of what is left, the exchange for the rest. Measured: every answer read, checked
// and applied, and the table of securities filled, as the run does after each stage.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "core/securities.h"
#include "core/source_requests.h"
#include "quotes/source_reading.h"

namespace mardun {
namespace {

constexpr int kChainHoldings = 500;

std::string IsoNow(bool colon) {
    const std::time_t t = std::time(nullptr) - 600;
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &parts);
    return std::string(buf) + (colon ? "+00:00" : "+0000");
}

// A real-sized answer of each service (the bank's is a few kB with all its fields).
std::string ConsorsBody(int i) {
    const std::string wkn = std::to_string(500000 + i);
    std::string body = R"([{"BasicV1":{"NAME_SECURITY":"Aktiengesellschaft )" + wkn +
                       R"(","ID":{"WKN":")" + wkn + R"(","ISIN":"","SYMBOL":"X"}},"QuotesV1":[{)";
    for (int k = 0; k < 40; ++k)
        body += "\"FIELD_" + std::to_string(k) + "\":" + std::to_string(k) + ",";
    return body +
           R"("PRICE":123.45,"PREVIOUS_LAST":122.1,"HIGH":124,"LOW":121.5,"FIRST":122,)"
           R"("TOTAL_VOLUME":123456,"ISO_CURRENCY":"EUR","CONSORS_EXCHANGE_NAME":"Xetra",)"
           R"("DATETIME_PRICE":")" +
           IsoNow(false) + R"("}]}])";
}

std::string ChartBody() {
    const std::time_t now = std::time(nullptr) - 600;
    std::string stamps, closes;
    for (int d = 4; d >= 0; --d) {
        stamps += std::to_string(now - d * 86400) + (d > 0 ? "," : "");
        closes += std::to_string(100 + d) + (d > 0 ? "," : "");
    }
    return R"({"chart":{"result":[{"meta":{"currency":"EUR","symbol":"S","regularMarketPrice":101.5,)"
           R"("regularMarketTime":)" +
           std::to_string(now) +
           R"(,"gmtoffset":3600,"regularMarketDayHigh":102,"regularMarketDayLow":100,)"
           R"("regularMarketVolume":5000,"chartPreviousClose":100},"timestamp":[)" +
           stamps + R"(],"indicators":{"quote":[{"close":[)" + closes + R"(]}]}}],"error":null}})";
}

std::string BoerseBody() {
    return R"({"isin":"DE0007164600","lastPrice":88.8,"closingPricePrevTradingDay":87.5,)"
           R"("dayHigh":89,"dayLow":87,"turnoverInPieces":16000,"timestampLastPrice":")" +
           IsoNow(true) + R"(","currency":{"originalValue":"EUR"},"tradedInPercent":false})";
}

// "DE000" and six digits of n, then the check digit (Luhn over the digits, the
// letters as two digits each), so that the table of securities takes it.
std::string MadeUpIsin(int n) {
    std::string isin = "DE000" + std::to_string(100000 + n);
    std::string digits = "1314";  // D, E
    digits += isin.substr(2);
    int sum = 0;
    bool twice = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
        twice = !twice;
    }
    return isin + std::to_string((10 - sum % 10) % 10);
}

constexpr const char* kUnknown =
    R"([{"Info":{"Errors":[{"ERROR_CODE":"IDMS","ERROR_MESSAGE":"no data"}]}}])";

void BM_ReadAndApplyChainAnswers(benchmark::State& state) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mardun-chain-XXXXXX").string();
    const std::string dir = ::mkdtemp(tmpl.data());
    SetProgramDirForTesting(dir);
    ResetConfig();
    std::vector<TAktie> holdings;
    SecuritiesTable table;
    for (int i = 0; i < kChainHoldings; ++i) {
        TAktie a;
        a.WKN = std::to_string(500000 + i);
        a.Symbol = "S" + std::to_string(i);
        a.Name = "Aktiengesellschaft " + std::to_string(i);
        a.Boerse = "F";
        a.Waehrung = "EUR";
        a.LfdNr = i;
        holdings.push_back(a);
        if (i % 6 == 5) table.Set(table.EnsureWkn(a.WKN), kColumnIsin, MadeUpIsin(i));
    }
    const QuoteSource* chain[] = {FindQuoteSource("CONSORS"), FindQuoteSource("CHART"),
                                  FindQuoteSource("BOERSE")};
    const std::string chart = ChartBody();
    const std::string boerse = BoerseBody();
    std::vector<std::string> consors;
    for (int i = 0; i < kChainHoldings; ++i)
        consors.push_back(i % 3 != 2 ? ConsorsBody(i) : kUnknown);
    const std::int64_t now = std::time(nullptr);
    int priced = 0;
    int requests_asked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Holdings = holdings;
        SecuritiesTable work = table;
        std::set<std::int32_t> pending;
        for (int i = 0; i < kChainHoldings; ++i) pending.insert(i);
        state.ResumeTiming();
        priced = 0;
        requests_asked = 0;
        for (int s = 0; s < 3; ++s) {
            std::vector<std::int32_t> passed_on;
            const std::vector<SourceRequest> requests =
                SourceRequests(*chain[s], pending, work, passed_on);
            requests_asked += static_cast<int>(requests.size());
            for (const SourceRequest& r : requests) {
                const int n = r.holdings.front();
                // Every second holding the bank does not know gets no chart answer.
                const std::string& body = s == 0   ? consors[static_cast<std::size_t>(n)]
                                          : s == 1 ? (n % 2 == 0 ? chart : kUnknown)
                                                   : boerse;
                std::set<std::int32_t> took;
                ApplySourceAnswer(*chain[s], body, r, work, now, took);
                for (const std::int32_t lfd : took) pending.erase(lfd);
                priced += static_cast<int>(took.size());
            }
        }
        benchmark::DoNotOptimize(priced);
    }
    state.counters["priced"] = priced;
    state.counters["requests"] = requests_asked;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadAndApplyChainAnswers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mardun
