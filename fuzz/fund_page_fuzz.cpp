// Fund pages ("<WKN>.DFK", the fund service's HTML result page, read by counting lines
// and tag ends) with any content: the reader stays inside the page and stores only
// what fits the record.
#include <cstddef>
#include <cstdint>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/packed_time.h"
#include "fuzz_support.h"
#include "quotes/fund_page.h"

using namespace mardun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ProgramDirOnce();
    fuzz::ForgetLog();
    ResetDepotStore();
    ResetConfig();
    TAktie a;
    a.WKN = "847101";
    a.Boerse = "DFK";
    a.Waehrung = "EUR";
    a.Faktor = 1.0L;
    a.Depot = 1;
    const int pos = AppendHolding(a);
    const std::uint32_t old_time = 0x2A330000;  // 19.01.2001 00:00
    Holding(pos).Kursdatum = old_time;
    fuzz::WriteProgramFile("847101.DFK", fuzz::AsText(data, size));

    ReadKursDB(pos);
    const TAktie& b = Holding(pos);
    MARDUN_FUZZ_CHECK(b.Name.size() <= 60);
    if (b.Kursdatum != old_time && b.Kursdatum != 0) {
        const DateTimeParts p = UnpackDateTime(b.Kursdatum);
        MARDUN_FUZZ_CHECK(p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= 31);
    }
    // The scanner primitives on their own, from every start the page offers.
    PageScanner s{fuzz::AsText(data, size), 0};
    while (s.SkipTags(1)) {
        const std::size_t before = s.pos;
        (void)s.ReadCellText();
        MARDUN_FUZZ_CHECK(s.pos >= before && s.pos <= s.page.size());
        if (!s.SkipLines(1)) break;
    }
    return 0;
}
