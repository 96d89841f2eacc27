// Chart answers ("Kurse/<symbol>.json") with any content: a quote or nothing, and a
// quote that a holding can take without breaking its invariants.
#include <cstddef>
#include <cstdint>

#include "core/depot_store.h"
#include "fuzz_support.h"
#include "quotes/answer_checks.h"
#include "quotes/chart_quotes.h"

using namespace mardun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ProgramDirOnce();
    fuzz::ForgetLog();
    const std::optional<ChartQuote> quote = ParseChartAnswer(fuzz::AsText(data, size));
    if (!quote) return 0;
    // Only a price the depot file can store with a time the packed form holds counts
    // as a quote, and every other price in it is one the depot file can store too.
    MARDUN_FUZZ_CHECK(PlausiblePrice(quote->kurs));
    MARDUN_FUZZ_CHECK(quote->kursdatum != 0);
    for (const auto& v : {quote->vortag, quote->hoch, quote->tief}) {
        MARDUN_FUZZ_CHECK(!v || PlausiblePrice(*v));
    }
    ResetDepotStore();
    TAktie a;
    a.Symbol = "SAP.DE";
    a.Waehrung = "EUR";
    a.Faktor = 1.0L;
    a.Depot = 1;
    const int pos = AppendHolding(a);
    // A holding without a quote takes any quote.
    MARDUN_FUZZ_CHECK(ApplyChartQuote(pos, *quote));
    MARDUN_FUZZ_CHECK(Holding(pos).Kursdatum == quote->kursdatum);
    MARDUN_FUZZ_CHECK(Holding(pos).Hoechstkurs.value() >= Holding(pos).TagesHoch.value());
    return 0;
}
