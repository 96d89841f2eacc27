// Chart answers ("Kurse/<symbol>.json") with any content: a quote or nothing, and a
// quote that a holding can take without breaking its invariants.
#include <cstddef>
#include <cstdint>

#include "core/depot_store.h"
#include "fuzz_support.h"
#include "quotes/chart_quotes.h"

using namespace mardun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ProgramDirOnce();
    fuzz::ForgetLog();
    const std::optional<ChartQuote> quote = ParseChartAnswer(fuzz::AsText(data, size));
    if (!quote) return 0;
    // Only a positive price with a time the packed form holds counts as a quote.
    MARDUN_FUZZ_CHECK(quote->kurs > 0);
    MARDUN_FUZZ_CHECK(quote->kursdatum != 0);
    ResetDepotStore();
    TAktie a;
    a.Symbol = "SAP.DE";
    a.Waehrung = "EUR";
    a.Faktor = 1.0L;
    a.Depot = 1;
    const int pos = AppendHolding(a);
    ApplyChartQuote(pos, *quote);
    MARDUN_FUZZ_CHECK(Holding(pos).Kursdatum == quote->kursdatum);
    MARDUN_FUZZ_CHECK(Holding(pos).Hoechstkurs.value() >= Holding(pos).TagesHoch.value());
    return 0;
}
