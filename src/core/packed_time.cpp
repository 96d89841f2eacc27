/*
 * Turns Unix seconds into local calendar parts through localtime_r, and the current time into the
 * same parts or a packed value.
 */
#include "core/packed_time.h"

#include <ctime>
#include <optional>

namespace mardun {

std::optional<DateTimeParts> LocalParts(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
    DateTimeParts p;
    // tm counts years from 1900 and months from 0: 101 and 0 mean January 2001.
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = tm.tm_sec;
    p.weekday = tm.tm_wday;
    return p;
}

DateTimeParts NowParts() {
    // The present always has a local time.
    return LocalParts(std::time(nullptr)).value_or(DateTimeParts{});
}

std::uint32_t NowPacked() {
    return PackDateTime(NowParts());
}

}  // namespace mardun
