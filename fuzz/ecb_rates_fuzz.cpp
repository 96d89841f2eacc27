// Reference rate files ("Kurse/ecb.xml") with any content: nothing, or rates real
// currencies have.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "quotes/answer_checks.h"
#include "quotes/chart_quotes.h"

using namespace mardun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto rates = ParseEcbRates(fuzz::AsText(data, size));
    if (!rates) return 0;
    MARDUN_FUZZ_CHECK(!rates->empty());
    for (const auto& [currency, rate] : *rates) {
        MARDUN_FUZZ_CHECK(!currency.empty());
        MARDUN_FUZZ_CHECK(PlausibleRate(rate));
    }
    return 0;
}
