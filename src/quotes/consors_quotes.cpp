#include "quotes/consors_quotes.h"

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

// The first element of the array at key, when it is an object.
const Json* FirstObject(const Json& j, const char* key) {
    const Json* a = Member(j, key);
    if (a == nullptr || !a->is_array() || a->empty() || !(*a)[0].is_object()) return nullptr;
    return &(*a)[0];
}

// A price field: a number that passes the price rule; a text or anything else is none.
std::optional<long double> Price(const Json& j, const char* key) {
    const Json* v = Member(j, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const auto n = v->get<long double>();
    if (!PlausiblePrice(n)) return std::nullopt;
    return n;
}

std::string Text(const Json& j, const char* key) {
    const Json* v = Member(j, key);
    if (v == nullptr || !v->is_string()) return {};
    return v->get<std::string>();
}

SourceAnswer Bad(std::string why) {
    SourceAnswer a;
    a.why = std::move(why);
    return a;
}

}  // namespace

SourceAnswer ParseConsorsAnswer(std::string_view body, std::int64_t now,
                                std::int64_t previous_or_0) {
    if (IsRefusalText(body)) {
        SourceAnswer a;
        a.verdict = AnswerVerdict::kRefused;
        a.why = "abgewiesen";
        return a;
    }
    Json root;
    if (!ParseBoundedJson(body, root)) return Bad("kein JSON, zu groß oder zu tief geschachtelt");
    if (!root.is_array() || root.empty() || !root[0].is_object()) return Bad("keine Kursantwort");
    const Json& item = root[0];

    if (const Json* info = Member(item, "Info")) {
        if (const Json* error = FirstObject(*info, "Errors")) {
            SourceAnswer a;
            a.verdict = Text(*error, "ERROR_CODE") == "IDMS" ? AnswerVerdict::kUnknown
                                                             : AnswerVerdict::kBad;
            a.why = "Fehler " + Text(*error, "ERROR_CODE");
            return a;
        }
    }
    const Json* quote = FirstObject(item, "QuotesV1");
    if (quote == nullptr) return Bad("keine Kurse in der Antwort");

    SourceAnswer a;
    if (const Json* basic = Member(item, "BasicV1")) {
        a.ids.name = Text(*basic, "NAME_SECURITY");
        if (const Json* id = Member(*basic, "ID")) {
            a.ids.wkn = Text(*id, "WKN");
            a.ids.isin = Text(*id, "ISIN");
            a.ids.symbol = Text(*id, "SYMBOL");
        }
    }
    const std::optional<long double> price = Price(*quote, "PRICE");
    if (!price) return Bad("kein gültiger Kurs");
    const std::optional<std::int64_t> time = ParseIsoTime(Text(*quote, "DATETIME_PRICE"));
    if (!time) return Bad("keine gültige Kurszeit");
    if (!PlausibleQuoteTime(*time, now, previous_or_0)) return Bad("Kurszeit unplausibel");
    a.quote.kurs = *price;
    a.quote.kursdatum = PackedQuoteTime(*time);
    a.quote.unix_time = *time;
    if (a.quote.kursdatum == 0) return Bad("Kurszeit unplausibel");
    a.quote.vortag = Price(*quote, "PREVIOUS_LAST");
    a.quote.hoch = Price(*quote, "HIGH");
    a.quote.tief = Price(*quote, "LOW");
    if (const Json* v = Member(*quote, "TOTAL_VOLUME"); v != nullptr && v->is_number()) {
        const auto n = v->get<long double>();
        if (n == n && n >= 0) {
            a.quote.volumen = static_cast<std::int32_t>(
                std::min<long double>(n, std::numeric_limits<std::int32_t>::max()));
        }
    }
    a.quote.currency = Text(*quote, "ISO_CURRENCY");
    // "$$$" is the service's word for a quote without currency (an index in points).
    if (a.quote.currency == "$$$") a.quote.currency.clear();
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
