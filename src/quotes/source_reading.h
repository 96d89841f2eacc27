#pragma once
// How an answer of a source that asks one request per security (all but the CSV
// lists) reaches the holdings and the table of securities.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/quote_sources.h"
#include "core/securities.h"
#include "core/source_requests.h"
#include "quotes/source_answer.h"

namespace mardun {

// Why an answer went to none of its holdings: each had a newer quote (logged per
// holding already).
inline constexpr const char* kOlderThanHeld = "Kurszeit vor der des Werts, nicht uebernommen";

// The answer body read by the reader of source; nothing applied.
SourceAnswer ReadSourceAnswer(const QuoteSource& source, std::string_view body, std::int64_t now);

// The answer body of a request read by the source's reader. A quote goes to every
// holding of the request whose last quote is not newer (the others are logged);
// the identifiers it names fill empty cells of the table (ISIN, WKN, name). Returns
// what the answer was and fills priced with the holdings that took it.
SourceAnswer ApplySourceAnswer(const QuoteSource& source, std::string_view body,
                               const SourceRequest& request, SecuritiesTable& table,
                               std::int64_t now, std::set<std::int32_t>& priced);

// The holdings the reference rates are for: every one in a foreign currency, unless
// the chain has the CSV source, whose own rate files set the factor of what it priced;
// then only those priced by the other sources (nullptr stands for all).
const std::set<std::int32_t>* ReferenceRateHoldings(const std::vector<const QuoteSource*>& chain,
                                                    const std::set<std::int32_t>& priced);

// The reference rates of kReferenceRatesFile into the Faktor of the holdings in only
// (nullptr: all) whose currency is not the euro. False (logged) when the file is
// missing or no rate file.
bool ApplyReferenceRates(const std::set<std::int32_t>* only);

// At start: the answers the last download left, source by source in the order of
// the chain; a holding takes the first answer that is a quote not older than its own.
// CSV in the chain reads its files as it always did. Answers no longer fit are not
// logged again.
void ReadChainAnswers(const std::vector<const QuoteSource*>& chain);

}  // namespace mardun
