/*
 * Works out what to ask one quote source for the holdings named as pending, and hands back those
 * it cannot be asked about. Each pending holding gets a key by the source's key type and, together
 * with the exchange code, an answer file name; holdings that share a file name share one request.
 * Holdings are referred to by LfdNr, so these numbers must be distinct beforehand, and PositionOf
 * leads from a number back to a place in the list.
 */
#include "core/source_requests.h"

#include <map>

#include "core/data_file_name.h"
#include "core/depot_store.h"

namespace mardun {
namespace {

// The key a holding offers a source; empty when it has none for it.
std::string KeyFor(const QuoteSource& source, const TAktie& a, const SecuritiesTable& table) {
    switch (source.key) {
        case QuoteKey::kListings:
            return {};
        case QuoteKey::kWknOrIsin: {
            if (a.WKN.empty()) return {};
            const std::string isin = table.GetByWkn(a.WKN, kColumnIsin);
            // The ISIN is preferred; when the table gives none, the WKN itself is the key.
            return isin.empty() ? a.WKN : isin;
        }
        case QuoteKey::kIsin:
            return a.WKN.empty() ? std::string() : table.GetByWkn(a.WKN, kColumnIsin);
        case QuoteKey::kSymbol:
            return !a.Symbol.empty() ? a.Symbol
                   : a.WKN.empty()   ? std::string()
                                     : table.GetByWkn(a.WKN, kColumnSymbol);
    }
    return {};
}

}  // namespace

std::string PrintableId(std::string_view id) {
    std::string shown(id.substr(0, 40));
    for (char& c : shown) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) c = '?';
    }
    return shown;
}

void NumberHoldingsUniquely() {
    std::set<std::int32_t> seen;
    bool unique = true;
    for (int i = 1; i <= HoldingCount() && unique; ++i)
        unique = seen.insert(Holding(i).LfdNr).second;
    if (unique) return;
    // A single duplicate renumbers the whole list, so LfdNr values noted before this call may no
    // longer fit.
    for (int i = 1; i <= HoldingCount(); ++i) Holding(i).LfdNr = i - 1;
}

int PositionOf(std::int32_t lfd_nr) {
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (Holding(i).LfdNr == lfd_nr) return i;
    }
    return 0;
}

std::string HoldingLabel(int pos) {
    const TAktie& a = Holding(pos);
    return !a.Name.empty() ? a.Name : !a.Symbol.empty() ? a.Symbol : a.WKN;
}

std::vector<SourceRequest> SourceRequests(const QuoteSource& source,
                                          const std::set<std::int32_t>& pending,
                                          const SecuritiesTable& table,
                                          std::vector<std::int32_t>& passed_on) {
    std::vector<SourceRequest> requests;
    std::map<std::string, std::size_t> by_file;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (pending.count(a.LfdNr) == 0) continue;
        const std::string key = KeyFor(source, a, table);
        const std::string exchange = SourceExchangeCode(source, a.Boerse);
        const std::string file =
            key.empty() ? std::string()
                        : SourceAnswerFile(exchange.empty() ? key : key + "." + exchange);
        if (file.empty()) {
            // An empty file name with a key present means the name was refused; a holding without
            // a key is passed on silently.
            if (!key.empty()) {
                LogRefusedFileName("Kurse " + std::string(source.name), key + ".json");
            }
            passed_on.push_back(a.LfdNr);
            continue;
        }
        // An index is kept, not a pointer, because push_back may move the requests. Holdings 0 and
        // 3 with the same key and exchange end up in one request listing both.
        const auto [it, fresh] = by_file.try_emplace(file, requests.size());
        if (fresh) requests.push_back(SourceRequest{key, exchange, file, {}});
        requests[it->second].holdings.push_back(a.LfdNr);
    }
    return requests;
}

}  // namespace mardun
