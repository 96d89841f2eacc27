#pragma once
// Texts of packed date-times (see packed_time.h).
#include <cstdint>
#include <string>

namespace mardun {

// "dd.mm.yyyy hh:mm" and "dd.mm.yyyy" of a packed date-time.
std::string FormatDateTimeText(std::uint32_t packed);
std::string FormatDateText(std::uint32_t packed);
// True when the packed date is today's date.
bool IsToday(std::uint32_t packed);

}  // namespace mardun
