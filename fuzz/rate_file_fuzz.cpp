// Exchange-rate files ("USD.EUR") with any content: the first line's rate, or the
// holding's factor left usable.
#include <cstddef>
#include <cstdint>

#include "core/depot_store.h"
#include "fuzz_support.h"
#include "quotes/csv_quotes.h"

using namespace mardun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ProgramDirOnce();
    fuzz::ForgetLog();
    ResetDepotStore();
    TAktie a;
    a.Symbol = "IBM";
    a.Waehrung = "USD";
    a.Faktor = 0.0L;  // as a record of an old file may have it
    a.Depot = 1;
    const int pos = AppendHolding(a);
    fuzz::WriteProgramFile("USD.EUR", fuzz::AsText(data, size));
    const bool stored = ReadKursEUR(pos);
    // Without a readable rate the factor must not stay 0: every EUR value would be 0.
    if (!stored) MARDUN_FUZZ_CHECK(Holding(pos).Faktor.value() == 1.0L);
    return 0;
}
