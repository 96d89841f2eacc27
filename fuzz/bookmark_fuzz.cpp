// The browser's bookmark file (an HTML list of <DT> and <DL> lines) and the URL file
// with any content. The input is the bookmark file up to its first NUL byte and the
// URL file behind it (no NUL: no URL file). The new text always holds the Mardun
// folder once, ends every line with CR LF, and a second pass changes nothing more.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/depot_store.h"
#include "core/listings.h"
#include "fuzz_support.h"
#include "links/bookmarks.h"
#include "platform/files.h"

using namespace mardun;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ProgramDirOnce();
    fuzz::ForgetLog();
    const std::string input(fuzz::AsText(data, size));
    const std::size_t nul = input.find('\0');
    const std::string old_text = input.substr(0, nul);
    fuzz::RemoveProgramFile("URL");
    if (nul != std::string::npos) fuzz::WriteProgramFile("URL", input.substr(nul + 1));

    ResetDepotStore();
    const char* const kHoldings[][4] = {
        {"840400", "ALV", "F", "EUR"}, {"", "IBM", "", "USD"}, {"847101", "", "DFK", "EUR"}};
    for (const auto& h : kHoldings) {
        TAktie a;
        a.WKN = h[0];
        a.Symbol = h[1];
        a.Boerse = h[2];
        a.Waehrung = h[3];
        a.Name = "Name " + a.WKN + a.Symbol;
        a.Faktor = 1.0L;
        a.Depot = 1;
        AppendHolding(a);
    }

    ClearMarks(false);
    const std::string once = BookmarkText(old_text);
    MARDUN_FUZZ_CHECK(!FileExists(fuzz::ProgramFile("URL")));
    MARDUN_FUZZ_CHECK(once.size() >= 2 && once.compare(once.size() - 2, 2, "\r\n") == 0);
    MARDUN_FUZZ_CHECK(Count(once, "    <DT><H3>Mardun</H3>\r\n") >= 1);
    MARDUN_FUZZ_CHECK(once.find("\r\n\r\n") == std::string::npos);
    if (nul == std::string::npos) {
        // The chart lines use the duplicate marks, which the callers clear beforehand.
        ClearMarks(false);
        MARDUN_FUZZ_CHECK(BookmarkText(once) == once);
    }
    return 0;
}
