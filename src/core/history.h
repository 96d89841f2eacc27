#pragma once
// The kept price history: one file per security under "Kurse/Verlauf/" (Verlauf: course
// over time) in the program directory, one line per trading day, "yyyy-mm-dd;close",
// ascending, the close in the quote currency with a decimal point. Exchange rates are
// kept the same way ("USD.csv": EUR per unit, as Faktor). The files are read on demand
// only: the chart window, the HTML export and the range choice of a download.
//
// Days are std::chrono::sys_days: the calendar's day numbers live above this layer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/aktie.h"

namespace mardun {

struct HistoryPoint {
    std::chrono::sys_days day;
    long double close = 0;
    friend bool operator==(const HistoryPoint&, const HistoryPoint&) = default;
};
// Ascending by day, one point per day.
using PriceHistory = std::vector<HistoryPoint>;

// The directory of the history files, relative to the program directory.
inline constexpr std::string_view kHistoryDir = "Kurse/Verlauf/";
// The most a history file may hold: a century of trading days is under 1 MB.
inline constexpr std::size_t kHistoryFileLimit = std::size_t{4} << 20;

// The file key of a holding's security: its symbol (upper-cased) where it has one, else
// its WKN with the exchange ("840400.DFK"). Nothing of the holding's place (depot,
// sequence number) enters it, so a copied or moved holding keeps its history. A byte
// outside A-Z a-z 0-9 . - (and "_" itself, and a leading "." or "-") is written as "_"
// and two hex digits, so every key passes the safe data-file-name rule and two
// different securities never share a file. Empty when the holding names no security.
std::string HistoryKey(const TAktie& a);
// The key of a chart symbol's history, the same as HistoryKey of a holding with it.
std::string SymbolHistoryKey(std::string_view symbol);
// The key of an exchange rate's history: the currency code upper-cased ("USD").
std::string RateHistoryKey(std::string_view currency);
// "<program dir>Kurse/Verlauf/<key>.csv".
std::string HistoryPath(std::string_view key);

// The history of key; empty when the file is missing or unreadable (anything but a
// regular file, beyond kHistoryFileLimit). Damaged lines (no date, a wrong separator, a
// close that is no positive number, a day in the future) are skipped with one log line
// for the file; a day given twice keeps its later line.
PriceHistory ReadHistory(std::string_view key);
// The same from the bytes of a file; label names the file in the log.
PriceHistory ParseHistory(std::string_view bytes, std::string_view label);
// The file's text for a history.
std::string HistoryText(const PriceHistory& h);
// "yyyy-mm-dd;close" of one point, without line end.
std::string HistoryLine(const HistoryPoint& p);

// True when a point may be kept: a positive finite close below 1e15, a day from 1900 on
// and not after tomorrow (an exchange east of here may already be a day ahead).
bool IsValidHistoryPoint(const HistoryPoint& p);

// The close of the last day at or before day; nothing before the first day.
std::optional<long double> CloseOnOrBefore(const PriceHistory& h, std::chrono::sys_days day);

// Merges points (in any order; a later one for the same day wins, invalid ones are
// dropped) into the history of key, each replacing what the file had for its day, and
// rewrites the file atomically when anything changed. Damaged lines of the old file are
// dropped by the rewrite. Returns false when the file could not be written (logged).
bool MergeHistory(std::string_view key, const PriceHistory& points);

// The day of one applied price, added cheaply: only the end of the file is read. A day
// after the file's last one is appended as one whole line; the last day's close is
// replaced by cutting that line off and appending the new one (a crash in between loses
// only this day's close, which the next run adds again). Anything else (an older day, a
// file without a clean last line) goes through MergeHistory.
bool AddHistoryDay(std::string_view key, HistoryPoint point);

// The prices a quote run applies, each added to its security's history as the day of
// its quote time: made before the run, it notes every holding's price and time; Record
// after the run adds the day of each holding whose price or time is new. The holdings
// may be reordered in between.
class AppliedPriceDays {
  public:
    AppliedPriceDays();
    void Record() const;

  private:
    struct Seen {
        std::string key;
        std::uint32_t kursdatum;
        long double kurs;
        friend auto operator<=>(const Seen&, const Seen&) = default;
    };
    std::vector<Seen> before_;  // sorted
};

// The last day of the history of key, from the end of its file only; nothing when there
// is none.
std::optional<std::chrono::sys_days> LastHistoryDay(std::string_view key);

// The range a chart download asks for: the long one (five years) while the history of
// key is missing or ends further back than the short one reaches, the short one after.
inline constexpr std::string_view kShortChartRange = "5d";
inline constexpr std::string_view kLongChartRange = "5y";
std::string_view ChartRangeFor(std::string_view key);
// url with the value of its "range=" parameter replaced; unchanged without one.
std::string WithChartRange(std::string url, std::string_view range);

// The central bank's whole rate history, fetched once where a held currency has no kept
// rates yet, into this file beside the daily rates; the reader takes it in and removes it.
inline constexpr std::string_view kEcbHistoryUrl =
    "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist.xml";
inline constexpr std::string_view kEcbHistoryFile = "ecb-hist.xml";

// The day of a packed quote time (Kursdatum); nothing for 0 or an impossible date.
std::optional<std::chrono::sys_days> PackedDay(std::uint32_t packed);

// The day as the files write it: "2026-12-16".
std::string IsoDayText(std::chrono::sys_days day);

}  // namespace mardun
