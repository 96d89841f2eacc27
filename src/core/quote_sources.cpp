#include "core/quote_sources.h"

#include <array>

#include "core/config.h"
#include "core/data_file_name.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

constexpr std::array<QuoteSource, 4> kSources = {{
    // The CSV quote service with its rate files and the fund pages; its lines come from
    // the command file's list rules.
    {"CSV", QuoteKey::kListings, "", AnswerFormat::kCsvLists, false, 0},
    // A bank's market data: takes the WKN or the ISIN, answers for German funds and
    // ETFs too, and picks the exchange unless asked for one.
    {"CONSORS", QuoteKey::kWknOrIsin,
     "https://www.consorsbank.de/web-financialinfo-service/api/marketdata/stocks"
     "?id={}&field=QuotesV1&field=BasicV1",
     AnswerFormat::kConsorsJson, true, 0},
    // The chart service per symbol. It answers clients it finds too busy with 429 for
    // hours: one symbol per second.
    {"CHART", QuoteKey::kSymbol,
     "https://query1.finance.yahoo.com/v8/finance/chart/{}?range=5d&interval=1d",
     AnswerFormat::kChartJson, true, 1000},
    // The exchange operator's prices on Xetra, by ISIN.
    {"BOERSE", QuoteKey::kIsin,
     "https://api.live.deutsche-boerse.com/v1/data/price_information/single?isin={}&mic=XETR",
     AnswerFormat::kBoerseJson, true, 0},
}};

// The bank's exchange codes (its list: GER Xetra, GAT Tradegate, TRO gettex, BER
// Berlin) for the codes a holding's Boerse may hold. Xetra and Berlin are the same
// exchanges under both names, and the bank's own codes pass as typed; Frankfurt ("F")
// and the other floors have no code in that list, so the service chooses for them.
struct ExchangeCode {
    std::string_view boerse;
    std::string_view consors;
};
constexpr ExchangeCode kConsorsExchanges[] = {
    {"DE", "GER"},  {"ETR", "GER"}, {"GER", "GER"}, {"BE", "BER"},
    {"BER", "BER"}, {"GAT", "GAT"}, {"TRO", "TRO"},
};

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '+';
}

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

bool ParseQuoteChain(std::string_view value, std::vector<const QuoteSource*>& chain,
                     std::string& unknown) {
    chain.clear();
    std::size_t k = 0;
    while (k < value.size()) {
        while (k < value.size() && IsSeparator(value[k])) ++k;
        std::size_t end = k;
        while (end < value.size() && !IsSeparator(value[end])) ++end;
        if (end == k) break;
        const std::string_view name = value.substr(k, end - k);
        const QuoteSource* source = FindQuoteSource(name);
        if (source == nullptr) {
            unknown = std::string(name);
            chain.clear();
            return false;
        }
        bool twice = false;
        for (const QuoteSource* s : chain) twice |= s == source;
        if (!twice) chain.push_back(source);
        k = end;
    }
    if (chain.empty()) {
        unknown = std::string(value);
        return false;
    }
    return true;
}

std::vector<const QuoteSource*> ActiveQuoteChain() {
    std::vector<const QuoteSource*> chain;
    std::string unknown;
    if (!ParseQuoteChain(Config.KursQuelle, chain, unknown)) chain = {&kSources[0]};
    return chain;
}

const QuoteSource& ActiveQuoteSource() {
    return *ActiveQuoteChain().front();
}

std::string SourceExchangeCode(const QuoteSource& source, std::string_view boerse) {
    if (source.format != AnswerFormat::kConsorsJson) return {};
    const std::string upper = UpperCp850(boerse);
    for (const ExchangeCode& e : kConsorsExchanges) {
        if (upper == e.consors || upper == e.boerse) return std::string(e.consors);
    }
    return {};
}

std::string SourceAnswerDir(const QuoteSource& source) {
    return "Kurse/" + std::string(source.name) + "/";
}

std::string SourceAnswerFile(std::string_view key) {
    std::string name = std::string(key) + ".json";
    if (!IsSafeDataFileName(name)) return {};
    return name;
}

std::string ServedAddress(std::string_view url) {
    if (Config.KursServer.empty()) return std::string(url);
    const std::size_t scheme = url.find("://");
    const std::size_t path = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    if (path == std::string_view::npos) return Config.KursServer;
    return Config.KursServer + std::string(url.substr(path));
}

}  // namespace mardun
