#pragma once
// The quote sources a download can use, as one table: KURSQUELLE (Kursquelle: quote
// source) picks a row. A row says where a source's addresses point and how its files
// are named; the command file builds its lines from the row, and the quote import has
// one reader per row. A further source is a further row and its reader.
#include <span>
#include <string>
#include <string_view>

namespace mardun {

struct QuoteSource {
    std::string_view name;  // the value of KURSQUELLE
    // One download per distinct symbol: the address with "{}" where the percent-encoded
    // symbol goes, and the file suffix behind the symbol. Empty: the source fetches lists
    // of listings (the CSV service), built by the command file's own rules.
    std::string_view symbol_url;
    std::string_view symbol_suffix;
    // One download of every exchange rate at once; empty: one rate file per currency.
    std::string_view rates_url;
    std::string_view rates_file;
    // Subdirectory of the program directory for the downloads of this source, ending
    // with "/"; empty: the program directory itself.
    std::string_view subdir;
    // The service refuses clients that call themselves wget.
    bool browser_agent;
};

// Every source; the first is the default when KURSQUELLE is missing.
std::span<const QuoteSource> QuoteSources();

// The row whose name equals name without regard to case; nullptr for none.
const QuoteSource* FindQuoteSource(std::string_view name);

// The row KURSQUELLE chose.
const QuoteSource& ActiveQuoteSource();

// url with scheme, host and port replaced by KURSSERVER when that is set.
std::string ServedAddress(std::string_view url);

// The user agent the chart and rate downloads name, so that the services answer.
inline constexpr std::string_view kBrowserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";

}  // namespace mardun
