#include "links/url_file.h"

#include <optional>
#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/log.h"
#include "core/program_dir.h"
#include "core/sorting.h"
#include "core/strings.h"
#include "core/write_report.h"
#include "links/hosts.h"
#include "links/link_text.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "screen/progress.h"

namespace mardun {
namespace {

// Walks the holdings in their current order and collects one entry per listing. A
// holding whose duplicate key equals the key of the entry before it adds nothing.
template <typename Qualifies, typename KeyOf, typename EntryOf>
std::string Entries(Qualifies qualifies, KeyOf key_of, EntryOf entry_of, const char* after,
                    const char* between) {
    std::string out;
    std::optional<std::string> previous;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (!qualifies(a)) continue;
        std::string key = key_of(a);
        if (previous && *previous == key) continue;
        if (previous) out += between;
        previous = std::move(key);
        out += entry_of(a);
        out += after;
    }
    return out;
}

bool IsEuro(const TAktie& a) {
    return a.Waehrung == "EUR";
}
bool IsForeign(const TAktie& a) {
    return a.Waehrung != "EUR";
}

}  // namespace

std::string URLText() {
    const int n = HoldingCount();
    if (n == 0) return {};
    std::string text;
    SortByWknBoerse(1, n);
    // Quote pages of the German listings; "%2B" is the services' "+" list separator.
    text += std::string(QuoteHostGermany) + "/quotes/de/quote?symbols=" +
            Entries(
                IsEuro, [](const TAktie& a) { return UpperCp850(a.WKN + a.Boerse); },
                [](const TAktie& a) {
                    return a.Boerse.empty() ? UrlValue(a.WKN)
                                            : UrlValue(a.WKN) + "." + UrlValue(a.Boerse);
                },
                "%2B", "") +
            "&detailed=t\r\n";
    // The exchange's search by WKN: the same WKN on two exchanges is searched twice.
    text += std::string(ExchangeHost) + "/cgi-bin/such.cgi?such=" +
            Entries(
                IsEuro, [](const TAktie& a) { return a.WKN + a.Boerse; },
                [](const TAktie& a) { return UrlValue(a.WKN); }, "", "+") +
            "\r\n";
    SortBySymbol(1, n);
    text += std::string(QuoteHostUSA) + "/q?s=" +
            Entries(
                IsForeign, [](const TAktie& a) { return UpperCp850(a.Symbol + a.Waehrung); },
                [](const TAktie& a) {
                    std::string s = UrlValue(a.Symbol);
                    ReplaceAll(s, "^", "%5E");
                    return s;
                },
                "%2B", "") +
            "&d=t\r\n";
    SortByWknBoerse(1, n);
    return text;
}

bool WriteURLFile() {
    std::optional<AtomicFile> file;
    try {
        file.emplace(ProgramDir() + "URL", "WriteURL");
    } catch (const FatalError& e) {
        WriteLog(ErrorLogText("WriteURL", e.ErrorNumber()));
        ReportWriteFailure(ProgramDir() + "URL", e.ErrorNumber());
        return false;
    }
    SaveDepot();
    const std::string text = URLText();
    try {
        // Addresses are percent-encoded and thus plain ASCII; the conversion keeps the
        // file right should a text ever be added to it.
        file->Write(FileText(text));
        file->Commit();
    } catch (const FatalError& e) {
        WriteLog(ErrorLogText("WriteURL", e.ErrorNumber()));
        ReportWriteFailure(ProgramDir() + "URL", e.ErrorNumber());
    }
    return true;
}

void WriteURL() {
    WriteURLFile();
}

}  // namespace mardun
