#include "core/packed_time.h"

#include <ctime>

namespace mardun {

DateTimeParts NowParts() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTimeParts p;
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = tm.tm_sec;
    p.weekday = tm.tm_wday;
    return p;
}

std::uint32_t NowPacked() {
    return PackDateTime(NowParts());
}

}  // namespace mardun
