/*
 * Turns one JSON object into a SourceAnswer in a single pass. Refusal text, unusable JSON and the
 * empty object leave early with their own verdicts. Price and time must both pass their checks,
 * while the other fields are optional and stay unset when they are missing or fail.
 */
#include "quotes/boerse_quotes.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace mardun {
namespace {

using Json = nlohmann::json;

}  // namespace

SourceAnswer ParseBoerseAnswer(std::string_view body, std::int64_t now,
                               std::int64_t previous_or_0) {
    // Asked before parsing, since a refusal in plain text would otherwise be reported as bad JSON.
    if (IsRefusalText(body)) return RefusedAnswer("abgewiesen");
    Json root;
    if (!ParseBoundedJson(body, root))
        return BadAnswer("kein JSON, zu groß oder zu tief geschachtelt");
    if (!root.is_object()) return BadAnswer("keine Kursantwort");
    if (root.empty()) {
        SourceAnswer a;
        a.verdict = AnswerVerdict::kUnknown;
        a.why = "ISIN nicht gelistet";
        return a;
    }
    const Json* traded = JsonMember(root, "tradedInPercent");
    // A missing or null flag means a price per unit. Any other type rejects the answer, because a
    // wrong guess would put the price off by a factor of 100.
    if (traded != nullptr && !traded->is_boolean()) return BadAnswer("keine Kursantwort");
    // A bond is quoted in percent of its nominal value; the depot holds the price of
    // one unit, so 101.5 % is 1.015 per unit.
    const long double scale = traded != nullptr && traded->get<bool>() ? 100.0L : 1.0L;
    // The check runs on the scaled value, the one the quote carries: 0.5 with the percent flag is
    // tested as 0.005.
    auto price = [&](const char* key) -> std::optional<long double> {
        const std::optional<long double> n = JsonNumber(root, key);
        if (!n || !PlausiblePrice(*n / scale)) return std::nullopt;
        return *n / scale;
    };

    SourceAnswer a;
    const std::optional<long double> last = price("lastPrice");
    if (!last) return BadAnswer("kein gültiger Kurs");
    const Json* stamp = JsonMember(root, "timestampLastPrice");
    const std::optional<std::int64_t> time = stamp != nullptr && stamp->is_string()
                                                 ? ParseIsoTime(stamp->get<std::string>())
                                                 : std::nullopt;
    if (!time) return BadAnswer("keine gültige Kurszeit");
    if (!PlausibleQuoteTime(*time, now, previous_or_0)) return BadAnswer("Kurszeit unplausibel");
    a.quote.kurs = *last;
    a.quote.kursdatum = PackedQuoteTime(*time);
    a.quote.unix_time = *time;
    if (a.quote.kursdatum == 0) return BadAnswer("Kurszeit unplausibel");
    a.quote.vortag = price("closingPricePrevTradingDay");
    a.quote.hoch = price("dayHigh");
    a.quote.tief = price("dayLow");
    // Capped before the cast, because converting a larger floating value to int32 is undefined:
    // 3,000,000,000 becomes 2,147,483,647. A negative turnover leaves the volume unset.
    if (const std::optional<long double> v = JsonNumber(root, "turnoverInPieces"); v && *v >= 0) {
        a.quote.volumen = static_cast<std::int32_t>(
            std::min<long double>(*v, std::numeric_limits<std::int32_t>::max()));
    }
    if (const Json* currency = JsonMember(root, "currency")) {
        if (const Json* original = JsonMember(*currency, "originalValue");
            original != nullptr && original->is_string()) {
            a.quote.currency = original->get<std::string>();
        }
    }
    if (const Json* isin = JsonMember(root, "isin"); isin != nullptr && isin->is_string()) {
        a.ids.isin = isin->get<std::string>();
    }
    a.verdict = AnswerVerdict::kQuote;
    return a;
}

}  // namespace mardun
