#pragma once
// Packed date-time of quotes: high word the date (bits 25..31 year - 1980, 21..24
// month, 16..20 day), low word the time (11..15 hour, 5..10 minute, 0..4 seconds / 2).
// 0 means no date.
#include <cstdint>
#include <optional>

namespace mardun {

struct DateTimeParts {
    int year = 1980;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 0 = Sunday; set by LocalParts and NowParts only, not packed
};

constexpr std::uint32_t PackDateTime(const DateTimeParts& p) {
    return (static_cast<std::uint32_t>(p.year - 1980) & 0x7F) << 25 |
           (static_cast<std::uint32_t>(p.month) & 0x0F) << 21 |
           (static_cast<std::uint32_t>(p.day) & 0x1F) << 16 |
           (static_cast<std::uint32_t>(p.hour) & 0x1F) << 11 |
           (static_cast<std::uint32_t>(p.minute) & 0x3F) << 5 |
           (static_cast<std::uint32_t>(p.second / 2) & 0x1F);
}

constexpr DateTimeParts UnpackDateTime(std::uint32_t v) {
    DateTimeParts p;
    p.year = static_cast<int>(v >> 25) + 1980;
    p.month = static_cast<int>((v >> 21) & 0x0F);
    p.day = static_cast<int>((v >> 16) & 0x1F);
    p.hour = static_cast<int>((v >> 11) & 0x1F);
    p.minute = static_cast<int>((v >> 5) & 0x3F);
    p.second = static_cast<int>(v & 0x1F) * 2;
    return p;
}

// The local date and time of a moment in Unix seconds; nothing where the system has
// none for it.
std::optional<DateTimeParts> LocalParts(std::int64_t unix_seconds);
// The local date and time now, and as a packed value.
DateTimeParts NowParts();
std::uint32_t NowPacked();

}  // namespace mardun
