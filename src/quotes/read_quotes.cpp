#include "quotes/read_quotes.h"

#include <string>
#include <string_view>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "platform/files.h"
#include "quotes/chart_quotes.h"
#include "quotes/csv_quotes.h"
#include "quotes/fund_page.h"
#include "screen/progress.h"

namespace mardun {
namespace {

void ReadQuoteFile(const char* name) {
    const std::string path = ProgramDir() + name;
    if (!FileExists(path)) return;
    ReadKursYahoo(path);
    if (Config.KurseLoeschen) EraseFile(path);
}

void ReadCsvQuotes() {
    // German quotes first, then the US ones: a holding named in both keeps the later.
    ReadQuoteFile("Quotes.GER");
    ReadQuoteFile("Quotes.USA");
}

// The reader of each row of the quote source table, by the row's name.
struct QuoteReader {
    std::string_view source;
    void (*read)();
};
constexpr QuoteReader kReaders[] = {
    {"CSV", ReadCsvQuotes},
    {"CHART", ReadChartQuotes},
};

}  // namespace

bool ReadQuotes() {
    ProgressWindow window(74, 4, "[Kurse einlesen]");
    const AppliedPriceDays applied;
    const std::string_view source = ActiveQuoteSource().name;
    for (const QuoteReader& reader : kReaders) {
        if (reader.source == source) reader.read();
    }
    const int count = HoldingCount();
    for (int i = 1; i <= count; ++i) {
        if (Holding(i).Boerse == "DFK") ReadKursDB(i);
    }
    applied.Record();
    return true;
}

}  // namespace mardun
