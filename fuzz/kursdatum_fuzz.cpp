// The quote services' time texts ("N/A", "1/19/2001 4:00PM", "17:35", "19.01.2001
// 17:35"): any text gives a valid packed date-time, 0, or a ConversionError.
#include <cstddef>
#include <cstdint>

#include "core/packed_time.h"
#include "fuzz_support.h"
#include "quotes/csv_quotes.h"

using namespace mardun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t packed = 0;
    try {
        packed = StrToKursDatum(fuzz::AsText(data, size));
    } catch (const ConversionError&) {
        return 0;
    }
    if (packed == 0) return 0;  // a time of day that has not come yet
    const DateTimeParts p = UnpackDateTime(packed);
    MARDUN_FUZZ_CHECK(p.year >= 1980 && p.year <= 2107);
    MARDUN_FUZZ_CHECK(p.month >= 1 && p.month <= 12);
    MARDUN_FUZZ_CHECK(p.day >= 1 && p.day <= 31);
    MARDUN_FUZZ_CHECK(p.hour <= 23 && p.minute <= 59 && p.second == 0);
    return 0;
}
