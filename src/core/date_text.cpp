/*
 * Unpacks a packed date-time into its parts, then joins them into text or compares them with those
 * of NowParts().
 */
#include "core/date_text.h"

#include "core/number_text.h"
#include "core/packed_time.h"

namespace mardun {

std::string FormatDateText(std::uint32_t packed) {
    const DateTimeParts p = UnpackDateTime(packed);
    return ZeroPad(p.day, 2) + "." + ZeroPad(p.month, 2) + "." + IntText(p.year);
}

std::string FormatDateTimeText(std::uint32_t packed) {
    const DateTimeParts p = UnpackDateTime(packed);
    return FormatDateText(packed) + " " + ZeroPad(p.hour, 2) + ":" + ZeroPad(p.minute, 2);
}

bool IsToday(std::uint32_t packed) {
    const DateTimeParts p = UnpackDateTime(packed);
    const DateTimeParts now = NowParts();
    // The time of day plays no part: 00:00 and 23:59 of the current date both give true.
    return p.year == now.year && p.month == now.month && p.day == now.day;
}

}  // namespace mardun
