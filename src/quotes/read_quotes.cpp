/*
 * Runs one quote update over the holdings in memory. The listings source is read inside the loop
 * over the chain, while other sources are only noted there and read together afterwards, so their
 * answers are applied last.
 */
#include "quotes/read_quotes.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "platform/files.h"
#include "quotes/csv_quotes.h"
#include "quotes/fund_page.h"
#include "quotes/source_reading.h"
#include "screen/progress.h"

namespace mardun {
namespace {

void ReadQuoteFile(const char* name) {
    const std::string path = ProgramDir() + name;
    // A missing file is skipped quietly; ReadKursYahoo would sort the holdings and log a read
    // error.
    if (!FileExists(path)) return;
    ReadKursYahoo(path);
    if (Config.KurseLoeschen) EraseFile(path);
}

void ReadCsvQuotes() {
    // German quotes first, then the US ones: a holding named in both keeps the later.
    ReadQuoteFile("Quotes.GER");
    ReadQuoteFile("Quotes.USA");
}

}  // namespace

void ReadListQuotes() {
    ReadCsvQuotes();
    // Positions count only from here on, because reading a quote file sorts the holdings.
    const int count = HoldingCount();
    for (int i = 1; i <= count; ++i) {
        if (Holding(i).Boerse == "DFK") ReadKursDB(i);
    }
}

bool ReadQuotes() {
    ProgressWindow window(74, 4, "[Kurse einlesen]");
    const AppliedPriceDays applied;
    const std::vector<const QuoteSource*> chain = ActiveQuoteChain();
    bool per_security = false;
    for (const QuoteSource* source : chain) {
        if (source->key == QuoteKey::kListings) {
            ReadListQuotes();
        } else {
            per_security = true;
        }
    }
    if (per_security) ReadChainAnswers(chain);
    applied.Record();
    return true;
}

}  // namespace mardun
