/*
 * Bounds what an answer may cost to parse and which of its values count as plausible. Size,
 * nesting and markup have limits; prices, times and rates must lie in fixed ranges. The JSON
 * lookups report a missing or wrongly typed member through an empty result instead of an
 * exception.
 */
#include "quotes/answer_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/real48.h"

namespace mardun {
namespace {

// 01.01.1980 00:00 UTC.
constexpr std::int64_t kEarliestQuoteTime = 315532800;
constexpr std::int64_t kOneDay = 86400;

// Thrown from the parser's callback to stop a deep answer at once.
struct TooDeep {};

}  // namespace

bool PlausiblePrice(long double v) {
    if (!std::isfinite(v) || v <= 0 || v > Real48::Max()) return false;
    // A positive value that rounds to 0 as a Real48 is refused too.
    return RoundReal48(v) > 0;
}

bool PlausibleQuoteTime(std::int64_t unix_seconds, std::int64_t now,
                        std::int64_t previous_unix_seconds_or_0) {
    if (unix_seconds < kEarliestQuoteTime) return false;
    // now + a day cannot overflow for any clock this side of the year 292 billion.
    if (now > std::numeric_limits<std::int64_t>::max() - kOneDay || unix_seconds > now + kOneDay)
        return false;
    // An equal time passes, so the same quote may come again; a previous time of 0 never refuses
    // anything here.
    return unix_seconds >= previous_unix_seconds_or_0;
}

bool PlausibleRate(long double units_per_eur) {
    return std::isfinite(units_per_eur) && units_per_eur >= kLowestRate &&
           units_per_eur <= kHighestRate;
}

bool ParseBoundedJson(std::string_view body, nlohmann::json& out) {
    if (body.size() > kJsonAnswerLimit) return false;
    // Runs during parsing, so a deep answer stops before its whole tree is built.
    const nlohmann::json::parser_callback_t depth_guard =
        [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            // depth counts the containers around this one: 64 levels reach 63.
            if (depth >= kJsonDepthLimit && (event == nlohmann::json::parse_event_t::object_start ||
                                             event == nlohmann::json::parse_event_t::array_start))
                throw TooDeep{};
            return true;
        };
    try {
        // The final false turns syntax errors into a discarded value instead of an exception;
        // TooDeep still gets through to the catch.
        out = nlohmann::json::parse(body.begin(), body.end(), depth_guard, false);
    } catch (const TooDeep&) {
        out = nlohmann::json();
        return false;
    }
    return !out.is_discarded();
}

bool XmlWithinBounds(std::string_view body) {
    if (body.size() > kXmlAnswerLimit) return false;
    // Each tag, opening or closing, needs a '<', so counting them bounds the markup without
    // parsing: <a>b</a> counts 2.
    return static_cast<std::size_t>(std::count(body.begin(), body.end(), '<')) <= kXmlMarkupLimit;
}

// The result points into j, so it holds only while j lives unchanged. An explicit null counts as
// missing.
const nlohmann::json* JsonMember(const nlohmann::json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

// A number written as a JSON string gives nullopt; nothing is converted from text.
std::optional<long double> JsonNumber(const nlohmann::json& j, const char* key) {
    const nlohmann::json* v = JsonMember(j, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->get<long double>();
}

std::string JsonText(const nlohmann::json& j, const char* key) {
    const nlohmann::json* v = JsonMember(j, key);
    if (v == nullptr || !v->is_string()) return {};
    return v->get<std::string>();
}

}  // namespace mardun
