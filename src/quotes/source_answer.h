#pragma once
// What one answer of a quote source says, whichever service gave it: a quote, "this
// security is unknown here", "go away" (the service refuses this client for now), or
// nothing usable. Every reader of a service returns this, so that the chain treats
// the services alike.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quotes/answer_checks.h"
#include "quotes/chart_quotes.h"

namespace mardun {

enum class AnswerVerdict {
    kQuote,    // quote is set
    kUnknown,  // the service does not know the security
    kRefused,  // the service refuses further requests (HTTP 429)
    kBad,      // no usable answer: why says what was wrong
};

// The identifiers a service tells about the security it answered for.
struct SecurityIds {
    std::string wkn;
    std::string isin;
    std::string symbol;
    std::string name;  // UTF-8
};

struct SourceAnswer {
    AnswerVerdict verdict = AnswerVerdict::kBad;
    ChartQuote quote;  // the quote, prices in the major unit of currency
    SecurityIds ids;
    std::string why;  // a few words for the log when there is no quote
};

// No usable answer, and why in a few words.
SourceAnswer BadAnswer(std::string why);
// The service refuses further requests for now.
SourceAnswer RefusedAnswer(std::string why);

// The largest answer a reader takes; a real one is a few kB.
inline constexpr std::size_t kAnswerFileLimit = kJsonAnswerLimit;

// The refusal of a busy service: its text ("Too Many Requests", "Edge: Too Many
// Requests") as the body of the answer.
bool IsRefusalText(std::string_view body);

// A time like "2025-07-04T17:30:00+0200" or "2026-11-16T19:45:03+01:00" (also with
// fractions of a second, or "Z") as Unix seconds; nothing for any other text.
std::optional<std::int64_t> ParseIsoTime(std::string_view text);

// Unix seconds as the packed local date-time of the depot file; 0 outside 1980..2107.
std::uint32_t PackedQuoteTime(std::int64_t unix_seconds);

// Prices quoted in a hundredth of a currency ("GBp" and its kin): the currency they
// belong to, or nothing for a currency that is its own major unit.
std::optional<std::string> MajorUnitOf(std::string_view currency);

}  // namespace mardun
