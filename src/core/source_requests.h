#pragma once
// The requests a source of the chain needs for a set of holdings (all sources but the
// CSV lists ask one request per security). Holdings are named by LfdNr (their running
// number), which stays when the list is sorted.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/quote_sources.h"
#include "core/securities.h"

namespace mardun {

// One request to a source and the holdings its answer is for.
struct SourceRequest {
    std::string key;       // the WKN, ISIN or symbol asked for
    std::string exchange;  // the exchange asked for (CONSORS), or empty
    std::string file;      // the answer's file name in the source's directory
    std::vector<std::int32_t> holdings;
};

// The requests of source for the holdings named in pending, one per distinct key and
// exchange, in the order of the holdings. A holding the source cannot ask for (no key,
// or a key that makes no safe file name, which is logged) goes to passed_on.
std::vector<SourceRequest> SourceRequests(const QuoteSource& source,
                                          const std::set<std::int32_t>& pending,
                                          const SecuritiesTable& table,
                                          std::vector<std::int32_t>& passed_on);

// Gives the holdings in memory running numbers 0, 1, ... unless theirs are already
// distinct (as after loading all depots, which numbers them so).
void NumberHoldingsUniquely();

// The holding with running number lfd_nr, as a position; 0 for none.
int PositionOf(std::int32_t lfd_nr);

// "name" of a holding for the log and the window: its name, else symbol, else WKN.
std::string HoldingLabel(int pos);

// An identifier from an answer as the log may show it: printable ASCII, at most 40
// characters.
std::string PrintableId(std::string_view id);

}  // namespace mardun
