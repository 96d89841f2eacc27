#include "core/quote_sources.h"

#include <array>

#include "core/config.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

constexpr std::array<QuoteSource, 2> kSources = {{
    // The CSV quote service with its rate files and the fund pages; its lines come from
    // the command file's list rules.
    {"CSV", "", "", "", "", "", false},
    // The chart service per symbol and the central bank's reference rates of the last 90
    // days: the latest day gives the rates, all of them the kept rate history.
    {"CHART", "https://query1.finance.yahoo.com/v8/finance/chart/{}?range=5d&interval=1d", ".json",
     "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist-90d.xml", "ecb.xml", "Kurse/", true},
}};

}  // namespace

std::span<const QuoteSource> QuoteSources() {
    return kSources;
}

const QuoteSource* FindQuoteSource(std::string_view name) {
    const std::string upper = UpperCp850(std::string(name));
    for (const QuoteSource& s : kSources) {
        if (upper == s.name) return &s;
    }
    return nullptr;
}

const QuoteSource& ActiveQuoteSource() {
    const QuoteSource* s = FindQuoteSource(Config.KursQuelle);
    return s != nullptr ? *s : kSources[0];
}

std::string ServedAddress(std::string_view url) {
    if (Config.KursServer.empty()) return std::string(url);
    const std::size_t scheme = url.find("://");
    const std::size_t path = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    if (path == std::string_view::npos) return Config.KursServer;
    return Config.KursServer + std::string(url.substr(path));
}

}  // namespace mardun
