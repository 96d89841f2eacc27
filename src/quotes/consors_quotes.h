#pragma once
// The answers of the bank's market-data service ("Kurse/CONSORS/<id>.json"): a JSON
// array whose first element holds the quote (QuotesV1) and the security's names and
// numbers (BasicV1), or the service's error for an id it does not know.
#include <cstdint>
#include <string_view>

#include "quotes/source_answer.h"

namespace mardun {

// The answer read: a quote with the ids, "unknown" for the service's IDMS error, or
// bad with the reason. now and previous_or_0 (the holding's last quote time, Unix
// seconds) bound the quote time.
SourceAnswer ParseConsorsAnswer(std::string_view body, std::int64_t now,
                                std::int64_t previous_or_0);

}  // namespace mardun
