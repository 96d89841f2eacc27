#pragma once
// The answers of the chart service ("Kurse/CHART/<symbol>.json") and the central bank's
// daily reference rates ("Kurse/ecb.xml"), read into the holdings the way a CSV quote
// line is: the same high/low bookkeeping and decimal-error rule.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mardun {

// What one chart answer says about its symbol. Prices are in the major unit of
// currency (a London price in pence arrives here in pounds).
struct ChartQuote {
    long double kurs = 0;                 // meta.regularMarketPrice
    std::uint32_t kursdatum = 0;          // meta.regularMarketTime, packed in local time
    std::optional<long double> vortag;    // the close of the last trading day before
    std::optional<long double> hoch;      // meta.regularMarketDayHigh
    std::optional<long double> tief;      // meta.regularMarketDayLow
    std::optional<std::int32_t> volumen;  // meta.regularMarketVolume, capped
    std::string currency;                 // meta.currency in its major unit ("GBp" gives "GBP")
};

// The quote in a chart answer; nothing for a body that is no such answer (not JSON,
// an HTML page, chart.error set, no price or no time).
std::optional<ChartQuote> ParseChartAnswer(std::string_view body);

struct SourceAnswer;

// A chart answer as the source chain sees it: a quote; unknown for the service's
// "Not Found" (HTTP 404, "No data found, symbol may be delisted"); refused for its
// HTTP 429 text "Too Many Requests"; else bad with the reason.
SourceAnswer ChartSourceAnswer(std::string_view body);

// The quote applied to holding pos: price, time, previous close (kept when the answer
// has none), the decimal-error rule, the day's high and low (the price where the answer
// lacks them), the volume (0 where it lacks it), the high/low bookkeeping.
void ApplyChartQuote(int pos, const ChartQuote& quote);

// Every currency of the reference rate file with its rate (units per euro); nothing for
// a body that is no such file.
std::optional<std::map<std::string, long double>> ParseEcbRates(std::string_view body);

}  // namespace mardun
