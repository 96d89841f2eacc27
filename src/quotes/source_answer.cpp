/*
 * Turns pieces of a quote source's answer into plain values: a failure with its reason, a time
 * text as Unix seconds, those seconds as packed local time, a minor currency code as its major
 * one. Unreadable or out-of-range input comes back as an empty optional or 0, so callers must test
 * for that.
 */
#include "quotes/source_answer.h"

#include "core/packed_time.h"

namespace mardun {
namespace {

bool Digits(std::string_view s, std::size_t from, std::size_t count, int& out) {
    if (from + count > s.size()) return false;
    out = 0;
    for (std::size_t k = from; k < from + count; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        out = out * 10 + (s[k] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a civil date (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last: 1970-01-01 becomes year 1969,
    // day 306, and the final subtraction brings it to 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr std::int64_t k1980 = 315532800;  // 1980-01-01 00:00 UTC

}  // namespace

SourceAnswer BadAnswer(std::string why) {
    SourceAnswer a;
    a.why = std::move(why);
    return a;
}

SourceAnswer RefusedAnswer(std::string why) {
    SourceAnswer a;
    a.verdict = AnswerVerdict::kRefused;
    a.why = std::move(why);
    return a;
}

bool IsRefusalText(std::string_view body) {
    // A long body that merely contains the phrase does not count as a refusal.
    return body.size() < 4096 && body.find("Too Many Requests") != std::string_view::npos;
}

std::optional<std::int64_t> ParseIsoTime(std::string_view t) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test must come before the first t[...], since Digits has only vouched for four
    // characters.
    if (!Digits(t, 0, 4, year) || t.size() < 19 || t[4] != '-' || !Digits(t, 5, 2, month) ||
        t[7] != '-' || !Digits(t, 8, 2, day) || t[10] != 'T' || !Digits(t, 11, 2, hour) ||
        t[13] != ':' || !Digits(t, 14, 2, minute) || t[16] != ':' || !Digits(t, 17, 2, second)) {
        return std::nullopt;
    }
    // Second 60 is let through for leap seconds and runs into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t k = 19;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
    }
    std::int64_t offset = 0;
    const std::string_view zone = t.substr(k);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() >= 5 && (zone[0] == '+' || zone[0] == '-')) {
        int oh = 0, om = 0;
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if (zone.size() != (colon ? 6u : 5u) || !Digits(zone, 1, 2, oh) ||
            !Digits(zone, colon ? 4 : 3, 2, om) || oh > 14 || om > 59) {
            return std::nullopt;
        }
        // Local time minus offset is UTC: "+01:30" gives 5400, so 01:30 there is 00:00 UTC.
        offset = (oh * 3600 + om * 60) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

std::uint32_t PackedQuoteTime(std::int64_t unix_seconds) {
    // Years 1980..2107 lie well inside these bounds; beyond them localtime may fail.
    if (unix_seconds < k1980 || unix_seconds > 4354819199) return 0;
    const std::optional<DateTimeParts> p = LocalParts(unix_seconds);
    // Checked again in local time: west of UTC, the first second of 1980 still falls in 1979.
    if (!p || p->year < 1980 || p->year > 2107) return 0;
    return PackDateTime(*p);
}

std::optional<std::string> MajorUnitOf(std::string_view currency) {
    struct MinorUnit {
        std::string_view code;
        std::string_view major;
    };
    static constexpr MinorUnit kMinorUnits[] = {
        {"GBp", "GBP"}, {"GBX", "GBP"}, {"ZAc", "ZAR"}, {"ILA", "ILS"}};
    // The comparison must respect case, as "GBp" and "GBP" differ in nothing else.
    for (const MinorUnit& unit : kMinorUnits) {
        if (currency == unit.code) return std::string(unit.major);
    }
    return std::nullopt;
}

}  // namespace mardun
