#include "quotes/boerse_quotes.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace mardun {
namespace {

using Json = nlohmann::json;

const Json* Member(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<long double> Number(const Json& j, const char* key) {
    const Json* v = Member(j, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->get<long double>();
}

SourceAnswer Bad(std::string why) {
    SourceAnswer a;
    a.why = std::move(why);
    return a;
}

}  // namespace

SourceAnswer ParseBoerseAnswer(std::string_view body, std::int64_t now,
                               std::int64_t previous_or_0) {
    if (IsRefusalText(body)) {
        SourceAnswer a;
        a.verdict = AnswerVerdict::kRefused;
        a.why = "abgewiesen";
        return a;
    }
    Json root;
    if (!ParseBoundedJson(body, root)) return Bad("kein JSON, zu groß oder zu tief geschachtelt");
    if (!root.is_object()) return Bad("keine Kursantwort");
    if (root.empty()) {
        SourceAnswer a;
        a.verdict = AnswerVerdict::kUnknown;
        a.why = "ISIN nicht gelistet";
        return a;
    }
    const Json* traded = Member(root, "tradedInPercent");
    if (traded != nullptr && !traded->is_boolean()) return Bad("keine Kursantwort");
    // A bond is quoted in percent of its nominal value; the depot holds the price of
    // one unit, so 101.5 % is 1.015 per unit.
    const long double scale = traded != nullptr && traded->get<bool>() ? 100.0L : 1.0L;
    auto price = [&](const char* key) -> std::optional<long double> {
        const std::optional<long double> n = Number(root, key);
        if (!n || !PlausiblePrice(*n / scale)) return std::nullopt;
        return *n / scale;
    };

    SourceAnswer a;
    const std::optional<long double> last = price("lastPrice");
    if (!last) return Bad("kein gültiger Kurs");
    const Json* stamp = Member(root, "timestampLastPrice");
    const std::optional<std::int64_t> time = stamp != nullptr && stamp->is_string()
                                                 ? ParseIsoTime(stamp->get<std::string>())
                                                 : std::nullopt;
    if (!time) return Bad("keine gültige Kurszeit");
    if (!PlausibleQuoteTime(*time, now, previous_or_0)) return Bad("Kurszeit unplausibel");
    a.quote.kurs = *last;
    a.quote.kursdatum = PackedQuoteTime(*time);
    a.quote.unix_time = *time;
    if (a.quote.kursdatum == 0) return Bad("Kurszeit unplausibel");
    a.quote.vortag = price("closingPricePrevTradingDay");
    a.quote.hoch = price("dayHigh");
    a.quote.tief = price("dayLow");
    if (const std::optional<long double> v = Number(root, "turnoverInPieces"); v && *v >= 0) {
        a.quote.volumen = static_cast<std::int32_t>(
            std::min<long double>(*v, std::numeric_limits<std::int32_t>::max()));
    }
    if (const Json* currency = Member(root, "currency")) {
        if (const Json* original = Member(*currency, "originalValue");
            original != nullptr && original->is_string()) {
            a.quote.currency = original->get<std::string>();
        }
    }
    if (const Json* isin = Member(root, "isin"); isin != nullptr && isin->is_string()) {
        a.ids.isin = isin->get<std::string>();
    }
    a.verdict = AnswerVerdict::kQuote;
    return a;
}

}  // namespace mardun
