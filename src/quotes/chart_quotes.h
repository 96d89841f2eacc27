#pragma once
// The answers of the chart service ("Kurse/CHART/<symbol>.json", with their daily bars
// for the kept history) and the central bank's reference rates ("Kurse/ecb.xml", the
// last 90 days), read into the holdings the way a CSV quote line is: the same high/low
// bookkeeping and decimal-error rule.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history.h"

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
    std::int64_t unix_time = 0;           // meta.regularMarketTime as sent
};

// The quote in a chart answer; nothing for a body that is no such answer (not JSON,
// larger or deeper than an answer can be, an HTML page, chart.error set, no price or no
// time, a price or time that cannot be meant). A previous close or day's high or low
// that cannot be meant is left out. notes, where given, gets a line for each value
// refused (the reason of a refused answer first).
std::optional<ChartQuote> ParseChartAnswer(std::string_view body,
                                           std::vector<std::string>* notes = nullptr);

// The daily closes of a chart answer (timestamp[] with indicators.quote[0].close[]), each
// on its day in the exchange's time (gmtoffset), in the major unit of currency: bars
// without a close are skipped, of two bars on one day the later is kept. Empty for a
// body that is no chart answer.
PriceHistory ParseChartBars(std::string_view body);

struct SourceAnswer;

// A chart answer as the source chain sees it: a quote; unknown for the service's
// "Not Found" (HTTP 404, "No data found, symbol may be delisted"); refused for its
// HTTP 429 text "Too Many Requests"; else bad with the reason.
SourceAnswer ChartSourceAnswer(std::string_view body);

// The quote applied to holding pos: price, time, previous close (kept when the answer
// has none), the decimal-error rule, the day's high and low (the price where the answer
// lacks them), the volume (0 where it lacks it), the high/low bookkeeping. False, and
// the holding untouched, for a quote older than the one the holding has.
bool ApplyChartQuote(int pos, const ChartQuote& quote);

// Every currency of the reference rate file with a rate real currencies have (units
// per euro) on the file's latest day; nothing for a body that is no such file or too
// large to be one. notes, where given, gets a line for each rate refused.
std::optional<std::map<std::string, long double>> ParseEcbRates(
    std::string_view body, std::vector<std::string>* notes = nullptr);

// The rates of every day of a reference rate file (the daily file, the last 90 days, the
// whole history): for each currency, EUR per unit (1 / rate) by day.
std::map<std::string, PriceHistory> ParseEcbRateHistory(std::string_view body);

// Merges the rate histories of the currencies the holdings are in into their kept files.
void AddRateHistory(const std::map<std::string, PriceHistory>& rates);

}  // namespace mardun
