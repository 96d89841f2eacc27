/*
 * Reads the first element of a JSON array into a SourceAnswer. An error entry decides the verdict
 * before quotes are looked at; otherwise ids, price, time and the optional fields are collected in
 * that order. Prices stay in the unit sent until the currency is known, and only then are those in
 * hundredths converted together.
 */
#include "quotes/consors_quotes.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace mardun {
namespace {

using Json = nlohmann::json;

// The first element of the array at key, when it is an object.
const Json* FirstObject(const Json& j, const char* key) {
    // The pointer returned points into j's tree, so it is valid only while the parsed root lives
    // unchanged.
    const Json* a = JsonMember(j, key);
    if (a == nullptr || !a->is_array() || a->empty() || !(*a)[0].is_object()) return nullptr;
    return &(*a)[0];
}

// A price field: a number that passes the price rule; a text or anything else is none.
std::optional<long double> Price(const Json& j, const char* key) {
    const Json* v = JsonMember(j, key);
    // A number sent as text, such as "12.5", counts as no price, so a main price in that form
    // makes the whole answer bad.
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const auto n = v->get<long double>();
    if (!PlausiblePrice(n)) return std::nullopt;
    return n;
}

}  // namespace

SourceAnswer ParseConsorsAnswer(std::string_view body, std::int64_t now,
                                std::int64_t previous_or_0) {
    if (IsRefusalText(body)) return RefusedAnswer("abgewiesen");
    Json root;
    if (!ParseBoundedJson(body, root))
        return BadAnswer("kein JSON, zu groß oder zu tief geschachtelt");
    if (!root.is_array() || root.empty() || !root[0].is_object())
        return BadAnswer("keine Kursantwort");
    const Json& item = root[0];

    if (const Json* info = JsonMember(item, "Info")) {
        // An answer with an error entry never yields a quote, even if it carries QuotesV1 as well.
        // A missing ERROR_CODE reads as empty text and so gives the bad verdict.
        if (const Json* error = FirstObject(*info, "Errors")) {
            SourceAnswer a;
            a.verdict = JsonText(*error, "ERROR_CODE") == "IDMS" ? AnswerVerdict::kUnknown
                                                                 : AnswerVerdict::kBad;
            a.why = "Fehler " + JsonText(*error, "ERROR_CODE");
            return a;
        }
    }
    const Json* quote = FirstObject(item, "QuotesV1");
    if (quote == nullptr) return BadAnswer("keine Kurse in der Antwort");

    SourceAnswer a;
    // Ids are optional and do not affect the verdict. If price or time fails below, they are
    // dropped along with a.
    if (const Json* basic = JsonMember(item, "BasicV1")) {
        a.ids.name = JsonText(*basic, "NAME_SECURITY");
        if (const Json* id = JsonMember(*basic, "ID")) {
            a.ids.wkn = JsonText(*id, "WKN");
            a.ids.isin = JsonText(*id, "ISIN");
            a.ids.symbol = JsonText(*id, "SYMBOL");
        }
    }
    const std::optional<long double> price = Price(*quote, "PRICE");
    if (!price) return BadAnswer("kein gültiger Kurs");
    const std::optional<std::int64_t> time = ParseIsoTime(JsonText(*quote, "DATETIME_PRICE"));
    if (!time) return BadAnswer("keine gültige Kurszeit");
    if (!PlausibleQuoteTime(*time, now, previous_or_0)) return BadAnswer("Kurszeit unplausibel");
    a.quote.kurs = *price;
    a.quote.kursdatum = PackedQuoteTime(*time);
    a.quote.unix_time = *time;
    if (a.quote.kursdatum == 0) return BadAnswer("Kurszeit unplausibel");
    a.quote.vortag = Price(*quote, "PREVIOUS_LAST");
    a.quote.hoch = Price(*quote, "HIGH");
    a.quote.tief = Price(*quote, "LOW");
    if (const Json* v = JsonMember(*quote, "TOTAL_VOLUME"); v != nullptr && v->is_number()) {
        const auto n = v->get<long double>();
        // n == n is false only for NaN, which must not reach the integer cast. Larger volumes are
        // capped at 2,147,483,647 first, since the cast is undefined beyond that.
        if (n == n && n >= 0) {
            a.quote.volumen = static_cast<std::int32_t>(
                std::min<long double>(n, std::numeric_limits<std::int32_t>::max()));
        }
    }
    a.quote.currency = JsonText(*quote, "ISO_CURRENCY");
    // "$$$" is the service's word for a quote without currency (an index in points).
    if (a.quote.currency == "$$$") a.quote.currency.clear();
    // All four prices must be divided together, or the previous close and the day's range would be
    // 100 times the price: 250 in hundredths becomes 2.5 of the major unit. Absent optional prices
    // stay absent.
    if (const std::optional<std::string> major = MajorUnitOf(a.quote.currency)) {
        a.quote.currency = *major;
        a.quote.kurs /= 100;
        for (std::optional<long double>* v : {&a.quote.vortag, &a.quote.hoch, &a.quote.tief}) {
            if (*v) **v /= 100;
        }
    }
    a.verdict = AnswerVerdict::kQuote;
    return a;
}

}  // namespace mardun
