#include "quotes/read_quotes.h"

#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/program_dir.h"
#include "platform/files.h"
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

}  // namespace

bool ReadQuotes() {
    ProgressWindow window(74, 4, "[Kurse einlesen]");
    // German quotes first, then the US ones: a holding named in both keeps the later.
    ReadQuoteFile("Quotes.GER");
    ReadQuoteFile("Quotes.USA");
    const int count = HoldingCount();
    for (int i = 1; i <= count; ++i) {
        if (Holding(i).Boerse == "DFK") ReadKursDB(i);
    }
    return true;
}

}  // namespace mardun
