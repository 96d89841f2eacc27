#pragma once
// The answers of the exchange operator's price service ("Kurse/BOERSE/<ISIN>.json"):
// one JSON object with the last price on Xetra, or "{}" for an ISIN it does not list.
#include <cstdint>
#include <string_view>

#include "quotes/source_answer.h"

namespace mardun {

// The answer read; a percent quote (a bond) comes out divided by 100, as a price per
// unit of the nominal value. now and previous_or_0 bound the quote time.
SourceAnswer ParseBoerseAnswer(std::string_view body, std::int64_t now, std::int64_t previous_or_0);

}  // namespace mardun
