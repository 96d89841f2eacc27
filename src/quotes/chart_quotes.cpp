#include "quotes/chart_quotes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <vector>

#include "core/config.h"
#include "core/data_file_name.h"
#include "core/date_text.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "platform/cp850.h"
#include "platform/files.h"
#include "quotes/answer_checks.h"
#include "quotes/csv_quotes.h"
#include "quotes/source_answer.h"

namespace mardun {
namespace {

using Json = nlohmann::json;

std::string NumberText(long double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%Lg", v);
    return buf;
}

// A whole number as a signed 64-bit value; nothing for anything else or a larger one.
std::optional<std::int64_t> WholeValue(const Json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    return v.get<std::int64_t>();
}

std::optional<std::int64_t> WholeNumber(const Json& j, const char* key) {
    const Json* v = JsonMember(j, key);
    if (v == nullptr) return std::nullopt;
    return WholeValue(*v);
}

// The day of a Unix time in a zone offset by seconds from UTC, as a day count.
std::int64_t ExchangeDay(std::int64_t unix_seconds, std::int64_t offset) {
    const std::int64_t t = unix_seconds + offset;
    return t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
}

// Unix seconds as a packed local date-time; 0 outside what the packed form holds.
std::uint32_t PackedLocalTime(std::int64_t unix_seconds) {
    // Years 1980..2107 lie well inside these bounds; beyond them localtime may fail.
    if (unix_seconds < 315532800 || unix_seconds > 4354819199) return 0;
    const std::optional<DateTimeParts> p = LocalParts(unix_seconds);
    if (!p) return 0;
    if (p->year < 1980 || p->year > 2107) return 0;
    return PackDateTime(*p);
}

// Prices quoted in a hundredth of a currency, and the currency they belong to.
struct MinorUnit {
    const char* code;
    const char* major;
};
constexpr MinorUnit kMinorUnits[] = {
    {"GBp", "GBP"}, {"GBX", "GBP"}, {"ZAc", "ZAR"}, {"ILA", "ILS"}};

// Calls fn(time, close) for each daily bar of a chart result whose time and close (divided
// by scale) are plausible, in the answer's order; the others, and a result without bars,
// call nothing.
template <typename Fn>
void ForEachBar(const Json& result, std::int64_t now, long double scale, Fn&& fn) {
    const Json* stamps = JsonMember(result, "timestamp");
    const Json* indicators = JsonMember(result, "indicators");
    const Json* quotes = indicators != nullptr ? JsonMember(*indicators, "quote") : nullptr;
    if (stamps == nullptr || !stamps->is_array() || quotes == nullptr || !quotes->is_array() ||
        quotes->empty()) {
        return;
    }
    const Json* closes = JsonMember((*quotes)[0], "close");
    if (closes == nullptr || !closes->is_array()) return;
    const std::size_t n = std::min(stamps->size(), closes->size());
    for (std::size_t k = 0; k < n; ++k) {
        const Json& stamp = (*stamps)[k];
        const Json& close = (*closes)[k];
        const std::optional<std::int64_t> t = WholeValue(stamp);
        // A time far outside any quote's would also overflow the day computation.
        if (!t || !close.is_number() || !PlausibleQuoteTime(*t, now, 0)) continue;
        const long double c = close.get<long double>() / scale;
        if (!PlausiblePrice(c)) continue;
        fn(*t, c);
    }
}

// The close of the last daily bar before the day of the price, both days in the
// exchange's time, divided by scale; bars without a plausible time or close are skipped.
std::optional<long double> PreviousClose(const Json& result, std::int64_t price_time,
                                         std::int64_t offset, std::int64_t now, long double scale) {
    const std::int64_t price_day = ExchangeDay(price_time, offset);
    std::optional<long double> found;
    std::int64_t found_time = std::numeric_limits<std::int64_t>::min();
    ForEachBar(result, now, scale, [&](std::int64_t t, long double c) {
        if (ExchangeDay(t, offset) < price_day && t >= found_time) {
            found = c;
            found_time = t;
        }
    });
    return found;
}

// Unix seconds of a packed local time; 0 for none or one the system cannot place.
std::int64_t UnixOfPacked(std::uint32_t packed) {
    if (packed == 0) return 0;
    const DateTimeParts p = UnpackDateTime(packed);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

}  // namespace

std::optional<ChartQuote> ParseChartAnswer(std::string_view body, std::vector<std::string>* notes) {
    const auto refuse = [notes](const std::string& why) -> std::optional<ChartQuote> {
        if (notes != nullptr) notes->push_back(why);
        return std::nullopt;
    };
    Json root;
    if (!ParseBoundedJson(body, root)) return std::nullopt;
    const Json* chart = JsonMember(root, "chart");
    if (chart == nullptr || JsonMember(*chart, "error") != nullptr) return std::nullopt;
    const Json* results = JsonMember(*chart, "result");
    if (results == nullptr || !results->is_array() || results->empty()) return std::nullopt;
    const Json& result = (*results)[0];
    const Json* meta = JsonMember(result, "meta");
    if (meta == nullptr) return std::nullopt;

    const std::optional<long double> price = JsonNumber(*meta, "regularMarketPrice");
    const std::optional<std::int64_t> time = WholeNumber(*meta, "regularMarketTime");
    if (!price || !time) return std::nullopt;
    ChartQuote q;
    if (const Json* currency = JsonMember(*meta, "currency"); currency && currency->is_string()) {
        q.currency = currency->get<std::string>();
    }
    long double scale = 1;
    for (const MinorUnit& unit : kMinorUnits) {
        if (q.currency != unit.code) continue;
        q.currency = unit.major;
        scale = 100;
    }
    q.kurs = *price / scale;
    if (!PlausiblePrice(q.kurs)) return refuse("Kurs " + NumberText(*price) + " unplausibel");
    const std::int64_t now = std::time(nullptr);
    if (!PlausibleQuoteTime(*time, now, 0)) {
        return refuse("Kurszeit " + std::to_string(*time) + " unplausibel");
    }
    q.unix_time = *time;
    q.kursdatum = PackedLocalTime(*time);
    if (q.kursdatum == 0) return refuse("Kurszeit " + std::to_string(*time) + " unplausibel");
    const std::int64_t offset = WholeNumber(*meta, "gmtoffset").value_or(0);
    // gmtoffset is a zone's offset; anything beyond a day is no offset.
    if (offset < -86400 || offset > 86400) return std::nullopt;

    // The other prices are taken where plausible and left out with a note where not:
    // the holding keeps its previous close, and its day's range becomes the price.
    const auto plausible = [&](const char* key) -> std::optional<long double> {
        const std::optional<long double> v = JsonNumber(*meta, key);
        if (!v) return std::nullopt;
        if (PlausiblePrice(*v / scale)) return *v / scale;
        if (notes != nullptr)
            notes->push_back(std::string(key) + " " + NumberText(*v) +
                             " unplausibel, nicht uebernommen");
        return std::nullopt;
    };
    q.vortag = PreviousClose(result, *time, offset, now, scale);
    if (!q.vortag) q.vortag = plausible("chartPreviousClose");
    q.hoch = plausible("regularMarketDayHigh");
    q.tief = plausible("regularMarketDayLow");
    if (const std::optional<std::int64_t> v = WholeNumber(*meta, "regularMarketVolume")) {
        q.volumen = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(*v, 0, std::numeric_limits<std::int32_t>::max()));
    }
    return q;
}

PriceHistory ParseChartBars(std::string_view body) {
    Json root;
    if (!ParseBoundedJson(body, root)) return {};
    const Json* chart = JsonMember(root, "chart");
    const Json* results = chart != nullptr ? JsonMember(*chart, "result") : nullptr;
    if (results == nullptr || !results->is_array() || results->empty()) return {};
    const Json& result = (*results)[0];
    const Json* meta = JsonMember(result, "meta");
    if (meta == nullptr) return {};
    const std::int64_t offset = WholeNumber(*meta, "gmtoffset").value_or(0);
    if (offset < -86400 || offset > 86400) return {};
    long double divisor = 1;
    if (const Json* currency = JsonMember(*meta, "currency"); currency && currency->is_string()) {
        for (const MinorUnit& unit : kMinorUnits) {
            if (currency->get<std::string>() == unit.code) divisor = 100;
        }
    }
    PriceHistory bars;
    const std::int64_t now = std::time(nullptr);
    ForEachBar(result, now, divisor, [&bars, offset](std::int64_t t, long double c) {
        const std::chrono::sys_days day{std::chrono::days{ExchangeDay(t, offset)}};
        const HistoryPoint p{day, c};
        if (!IsValidHistoryPoint(p)) return;
        // The bars come in time order; a second bar of a day (the running day's bar
        // beside the last price) replaces the first.
        if (!bars.empty() && bars.back().day == day) {
            bars.back() = p;
        } else {
            bars.push_back(p);
        }
    });
    return bars;
}

std::map<std::string, PriceHistory> ParseEcbRateHistory(std::string_view body) {
    std::map<std::string, PriceHistory> rates;
    if (!XmlWithinBounds(body)) return rates;
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size())) return rates;
    for (const pugi::xpath_node& node : doc.select_nodes("//*[local-name()='Cube'][@time]")) {
        const std::string time = node.node().attribute("time").as_string();
        // "2024-06-03", read by the history's own line rule.
        const PriceHistory parsed = ParseHistory(time + ";1\n", "ReadEcbKurse");
        if (parsed.empty()) continue;
        for (const pugi::xml_node cube : node.node().children()) {
            const std::string currency = cube.attribute("currency").as_string();
            const std::optional<long double> rate = ValReal(cube.attribute("rate").as_string());
            if (currency.empty() || !rate || !PlausibleRate(*rate)) continue;
            rates[currency].push_back({parsed.front().day, 1.0L / *rate});
        }
    }
    for (auto& [currency, h] : rates) {
        std::sort(h.begin(), h.end(),
                  [](const HistoryPoint& a, const HistoryPoint& b) { return a.day < b.day; });
    }
    return rates;
}

bool ApplyChartQuote(int pos, const ChartQuote& quote) {
    TAktie& a = Holding(pos);
    // An answer older than the quote the holding has (a stale copy, a wrong symbol's
    // history) must not take its place. A stored time that is itself still to come (a
    // clock set wrong once) would block every answer: it counts as none.
    const std::int64_t now = std::time(nullptr);
    std::int64_t previous = UnixOfPacked(a.Kursdatum);
    if (!PlausibleQuoteTime(previous, now, 0)) previous = 0;
    if (!PlausibleQuoteTime(quote.unix_time, now, previous)) return false;
    a.Kurs = quote.kurs;
    a.Kursdatum = quote.kursdatum;
    if (quote.vortag) a.Vortag = *quote.vortag;
    CheckKommaFehler(pos);
    // An answer without the day's range still tells one price of the day; the values of
    // an earlier day must not reach the highest and lowest price.
    a.TagesHoch = quote.hoch.value_or(quote.kurs);
    a.TagesTief = quote.tief.value_or(quote.kurs);
    a.Handelsvol = quote.volumen.value_or(0);
    UpdateHochTief(pos);
    return true;
}

std::optional<std::map<std::string, long double>> ParseEcbRates(std::string_view body,
                                                                std::vector<std::string>* notes) {
    if (!XmlWithinBounds(body)) return std::nullopt;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(body.data(), body.size());
    if (!parsed) return std::nullopt;
    std::map<std::string, long double> rates;
    // <Cube currency='USD' rate='1.0705'/> at any depth, whatever prefix the file uses.
    // A file of many days (<Cube time='...'> each) gives the latest day's rates; the
    // times are ISO dates, so the greatest text is the latest day.
    std::string latest;
    for (const pugi::xpath_node& node : doc.select_nodes("//*[local-name()='Cube'][@time]")) {
        latest = std::max(latest, std::string(node.node().attribute("time").as_string()));
    }
    for (const pugi::xpath_node& node : doc.select_nodes("//*[local-name()='Cube'][@currency]")) {
        const pugi::xml_node cube = node.node();
        const pugi::xml_attribute time = cube.parent().attribute("time");
        if (!latest.empty() && time && latest != time.as_string()) continue;
        const std::string currency = cube.attribute("currency").as_string();
        const std::optional<long double> rate = ValReal(cube.attribute("rate").as_string());
        if (currency.empty() || !rate) continue;
        if (!PlausibleRate(*rate)) {
            if (notes != nullptr) {
                notes->push_back(currency + " " + NumberText(*rate) +
                                 " je Euro unplausibel, nicht uebernommen");
            }
            continue;
        }
        rates[currency] = *rate;
    }
    if (rates.empty()) return std::nullopt;
    return rates;
}

void AddRateHistory(const std::map<std::string, PriceHistory>& rates) {
    std::set<std::string> held;
    for (int i = 1; i <= HoldingCount(); ++i) held.insert(UpperCp850(Holding(i).Waehrung));
    for (const auto& [currency, h] : rates) {
        if (held.count(UpperCp850(currency)) != 0) MergeHistory(RateHistoryKey(currency), h);
    }
}

SourceAnswer ChartSourceAnswer(std::string_view body) {
    SourceAnswer a;
    if (IsRefusalText(body)) {
        a.verdict = AnswerVerdict::kRefused;
        a.why = "abgewiesen (Too Many Requests)";
        return a;
    }
    std::vector<std::string> notes;
    if (std::optional<ChartQuote> q = ParseChartAnswer(body, &notes)) {
        a.verdict = AnswerVerdict::kQuote;
        a.quote = std::move(*q);
        return a;
    }
    Json root;
    const bool parsed = ParseBoundedJson(body, root);
    const Json* chart = parsed ? JsonMember(root, "chart") : nullptr;
    const Json* error = chart != nullptr ? JsonMember(*chart, "error") : nullptr;
    const Json* code = error != nullptr ? JsonMember(*error, "code") : nullptr;
    if (code != nullptr && code->is_string() && code->get<std::string>() == "Not Found") {
        a.verdict = AnswerVerdict::kUnknown;
        a.why = "Symbol unbekannt";
        return a;
    }
    a.why = !notes.empty() ? notes.front() : parsed ? "keine Kursantwort" : "kein JSON";
    return a;
}

}  // namespace mardun
