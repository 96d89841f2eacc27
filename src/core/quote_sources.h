#pragma once
// The quote sources a download can use, as one table. KURSQUELLE (Kursquelle: quote
// source) names one or more rows, tried in that order per holding: a holding takes its
// price from the first source that answers for it, and only the holdings left without
// an answer go on to the next. A row says what key a holding needs for the source,
// where its addresses point, how its answers are read and where they are kept. A
// further source is a further row and its reader.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mardun {

// What a source asks by.
enum class QuoteKey {
    kListings,   // lists of WKN.exchange and symbols, built by the command file's own rules
    kWknOrIsin,  // the ISIN where the table of securities has one, else the WKN
    kIsin,       // the ISIN from the table of securities
    kSymbol,     // the holding's symbol, else the one in the table of securities
};

// How a source's answers are read; quotes/ has one reader per value.
enum class AnswerFormat { kCsvLists, kChartJson, kConsorsJson, kBoerseJson };

struct QuoteSource {
    std::string_view name;  // as KURSQUELLE names it
    QuoteKey key;
    // The one address of a request, "{}" where the percent-encoded key goes; empty for
    // the list source. The command file builds every request from it (SourceRequestUrl).
    std::string_view url;
    AnswerFormat format;
    // The service refuses clients that call themselves wget.
    bool browser_agent;
    // Pause between two requests to this source, in milliseconds: one key at a time,
    // so that a service that counts requests per minute is not run into its limit.
    int pause_ms;
};

// Every source; the first is the default when KURSQUELLE is missing.
std::span<const QuoteSource> QuoteSources();

// The row whose name equals name without regard to case; nullptr for none.
const QuoteSource* FindQuoteSource(std::string_view name);

// The rows named by a KURSQUELLE value (names separated by blanks, commas or "+"), in
// order, each once. Nothing when a name is unknown; unknown then holds it.
bool ParseQuoteChain(std::string_view value, std::vector<const QuoteSource*>& chain,
                     std::string& unknown);

// The chain KURSQUELLE chose; never empty.
std::vector<const QuoteSource*> ActiveQuoteChain();

// The first row of the chain.
const QuoteSource& ActiveQuoteSource();

// The code under which source asks for the exchange a holding's Boerse names, where
// the mapping is clear; empty: the service chooses (and always for sources that take
// no exchange).
std::string SourceExchangeCode(const QuoteSource& source, std::string_view boerse);

// Where the good answers of a source are kept, relative to the program directory:
// "Kurse/<source>/", and the file of one key in it ("<key>.json"), or empty when the
// key makes no safe file name.
std::string SourceAnswerDir(const QuoteSource& source);
std::string SourceAnswerFile(std::string_view key);

// The central bank's reference rates of the last 90 days, for every source that quotes
// in foreign currencies by itself (all but the list source), and where they are kept:
// the latest day gives the rates, all of them the kept rate history.
inline constexpr std::string_view kReferenceRatesUrl =
    "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist-90d.xml";
inline constexpr std::string_view kReferenceRatesFile = "Kurse/ecb.xml";

// url with scheme, host and port replaced by KURSSERVER when that is set.
std::string ServedAddress(std::string_view url);

// The user agent the chart and rate downloads name, so that the services answer.
inline constexpr std::string_view kBrowserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";

}  // namespace mardun
