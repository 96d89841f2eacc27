#include "links/wget_cmd.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_file_name.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/listings.h"
#include "core/log.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "core/securities.h"
#include "core/sorting.h"
#include "core/source_requests.h"
#include "core/write_report.h"
#include "links/download_run.h"
#include "links/hosts.h"
#include "links/link_text.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "screen/progress.h"

namespace mardun {

bool NoWGet = false;

namespace {

constexpr const char* kCmdFile = "WGet.Cmd";
constexpr const char* kStatusFile = "wget.status";
constexpr const char* kRatesStageFile = "ecb.xml";

// The downloader as the first word of a line: quoted like every other value, so that a
// path with a blank stays one word; without WGETPATHOS2 the wget found on PATH.
std::string Downloader() {
    if (Config.WGetPath.empty()) return "wget";
    return "\"" + ShellEscape(Config.WGetPath) + "\"";
}

// Where the lines of a text write, and whether they are a run's own: the command file
// the user may run writes into the program directory and keeps the last good answer
// itself; a run's stage writes into the run's download directory, which nobody else
// can have prepared, and notes wget's exit status of every download in kStatusFile,
// so that the run can tell good answers from failed ones and name the failure.
struct LineTarget {
    std::string dir;  // ends with "/"
    bool run = false;
};

// A file in the download directory, quoted for the shell.
std::string QuotedTarget(const LineTarget& t, const std::string& target) {
    return "\"" + ShellEscape(t.dir) + ShellEscape(target) + "\"";
}

// The first words of a download: the downloader, the browser's name where the service
// wants one (before WGETOPTIONS, whose own --user-agent then wins), the options.
// A run keeps the body of an error answer, which tells a refusal from an unknown id.
std::string DownloadStart(bool browser_agent, bool error_body = false) {
    std::string line = Downloader();
    if (browser_agent) line += " --user-agent=\"" + ShellEscape(kBrowserAgent) + "\"";
    if (error_body) line += " --content-on-error";
    return line + " " + Config.WGetOptions + " -O ";
}

// In a run's stage: the download's exit status and target into the status file.
std::string StatusNote(const LineTarget& t, const std::string& target) {
    if (!t.run) return "\n";
    return "; echo \"$? " + ShellEscape(target) + "\" >> " + QuotedTarget(t, kStatusFile) + "\n";
}

// One download: W O -O "D<target>" "<url>". The target is a fixed name or one that
// passed IsSafeDataFileName; the address holds only encoded values. Both are escaped
// anyway, so that the double quotes hold whatever MARDUNPFAD contains.
std::string DownloadLine(const LineTarget& t, const std::string& target, const std::string& url) {
    return DownloadStart(false) + QuotedTarget(t, target) + " \"" +
           ShellEscape(ServedAddress(url)) + "\"" + StatusNote(t, target);
}

// A further part of a list that DownloadLine began: wget writes the answer to its
// standard output, which the shell appends to the same file.
std::string AppendingDownloadLine(const LineTarget& t, const std::string& target,
                                  const std::string& url) {
    return DownloadStart(false) + "- \"" + ShellEscape(ServedAddress(url)) + "\" >> " +
           QuotedTarget(t, target) + StatusNote(t, target);
}

// A download of the command file that keeps the last good file: wget writes a
// temporary file (it creates its -O file even when the answer is refused), which
// replaces the target only when wget succeeded.
std::string KeepingDownloadLine(const LineTarget& t, const std::string& target,
                                const std::string& url) {
    const std::string temp = QuotedTarget(t, target + ".tmp");
    return DownloadStart(true) + temp + " \"" + ShellEscape(ServedAddress(url)) + "\" && mv -f " +
           temp + " " + QuotedTarget(t, target) + "; rm -f " + temp + "\n";
}

// A download of a run's stage for a source that answers one security per request:
// after a refusal (HTTP 429, wget's status 8 with the refusal text as body) the
// source is asked no more in this run.
std::string StageDownloadLine(const LineTarget& t, const std::string& target,
                              const std::string& url) {
    const std::string file = QuotedTarget(t, target);
    return DownloadStart(true, true) + file + " \"" + ShellEscape(ServedAddress(url)) +
           "\"; rc=$?; echo \"$rc " + ShellEscape(target) + "\" >> " +
           QuotedTarget(t, kStatusFile) + "; [ $rc = 8 ] && grep -qs \"Too Many Requests\" " +
           file + " && exit 0\n";
}

// True when a currency of the holdings has no kept rates yet.
bool RateHistoryMissing() {
    std::set<std::string> currencies;
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (Holding(i).Waehrung != "EUR") currencies.insert(Holding(i).Waehrung);
    }
    for (const std::string& currency : currencies) {
        if (!LastHistoryDay(RateHistoryKey(currency))) return true;
    }
    return false;
}

// "sleep 1.5": the pause between two requests of a paced source.
std::string PauseLine(int pause_ms) {
    std::string seconds = std::to_string(pause_ms / 1000);
    if (pause_ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + pause_ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        seconds += "." + fraction;
    }
    return "sleep " + seconds + "\n";
}

// Whether a holding in a foreign currency is among all holdings.
bool AnyForeign() {
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (Holding(i).Waehrung != "EUR") return true;
    }
    return false;
}

// The command file's lines of a source that asks one security per request: every
// holding that has a key for it, one request per key, the last good answer kept.
std::string SavedSourceLines(const QuoteSource& source, const SecuritiesTable& table) {
    NumberHoldingsUniquely();
    std::set<std::int32_t> all;
    for (int i = 1; i <= HoldingCount(); ++i) all.insert(Holding(i).LfdNr);
    // A holding without the key of this source is left to the others of the chain.
    std::vector<std::int32_t> passed_on;
    const std::vector<SourceRequest> requests = SourceRequests(source, all, table, passed_on);
    if (requests.empty()) return {};
    const LineTarget t{Config.MardunPfad, false};
    const std::string dir = SourceAnswerDir(source);
    std::string text = "mkdir -p " + QuotedTarget(t, dir) + "\n";
    bool first = true;
    for (const SourceRequest& r : requests) {
        if (!first && source.pause_ms > 0) text += PauseLine(source.pause_ms);
        first = false;
        text += KeepingDownloadLine(t, dir + r.file, SourceRequestUrl(source, r));
    }
    return text;
}

// WKN.Boerse, or the WKN alone for a listing without exchange code.
std::string ListingEntry(const TAktie& a) {
    std::string entry = UrlValue(a.WKN);
    if (!a.Boerse.empty()) entry += "." + UrlValue(a.Boerse);
    return entry;
}

// The most of a list that one address carries. The system takes at most 128 KiB for
// one argument ("Argument list too long" beyond it), and the services answer a list of
// any length piece by piece just as well.
constexpr std::size_t kListLimit = 100000;

// The download of a list of entries, joined by "+" between head and tail of the
// address: one line while the list fits into one address, else a first line that
// writes the file and further ones that append to it.
std::string ListDownloadLines(const LineTarget& t, const std::string& target,
                              const std::string& head, const std::vector<std::string>& entries,
                              const std::string& tail) {
    std::string text;
    std::size_t k = 0;
    while (k < entries.size()) {
        const bool first = k == 0;
        std::string list = entries[k++];
        while (k < entries.size() && list.size() + 1 + entries[k].size() <= kListLimit) {
            list += '+';
            list += entries[k++];
        }
        const std::string url = head + list + tail;
        text += first ? DownloadLine(t, target, url) : AppendingDownloadLine(t, target, url);
    }
    return text;
}

// German listings in WKN/exchange order, each listing once: the same WKN and
// exchange as the entry before adds nothing.
std::vector<std::string> GermanEntries() {
    std::vector<std::string> entries;
    std::optional<std::string> previous;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (a.Waehrung != "EUR" || a.Boerse == "DFK") continue;
        const std::string key = a.WKN + a.Boerse;
        if (previous && *previous == key) continue;
        previous = key;
        entries.push_back(ListingEntry(a));
    }
    return entries;
}

// All other listings by symbol, each pair of symbol and currency once.
std::vector<std::string> UsEntries() {
    std::vector<std::string> entries;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (a.Waehrung == "EUR" || a.Boerse == "DFK") continue;
        if (IsDuplicateQuote(i)) continue;
        entries.push_back(UrlValue(a.Symbol));
    }
    return entries;
}

// One page per fund holding, in the order the holdings have now; not de-duplicated.
std::string FundLines(const LineTarget& t) {
    std::string text;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (a.Boerse != "DFK") continue;
        const std::string target = a.WKN + "." + a.Boerse;
        if (!IsSafeDataFileName(target)) {
            LogRefusedFileName("WriteWGetCmd", target);
            continue;
        }
        // %E4 is the ä of "Präzise" (exact search) in ISO 8859-1, as the service wants it.
        text += DownloadLine(t, target,
                             std::string(FundHost) + "/deuba/search/searchswitch.html?searchfor=" +
                                 ListingEntry(a) + "&Search_ex=Pr%E4zise");
    }
    return text;
}

}  // namespace

std::string WGetCmdPath() {
    return ProgramDir() + kCmdFile;
}

std::string SourceRequestUrl(const QuoteSource& source, std::string_view key,
                             std::string_view exchange) {
    std::string url(source.url);
    url.replace(url.find("{}"), 2, UrlValue(key));
    if (!exchange.empty()) url += "&rtExchangeCode=" + UrlValue(exchange);
    return url;
}

std::string SourceRequestUrl(const QuoteSource& source, const SourceRequest& request) {
    std::string url = SourceRequestUrl(source, request.key, request.exchange);
    if (source.format != AnswerFormat::kChartJson) return url;
    // The long range fills a missing history once; after that the short one adds the
    // new days. A holding without a symbol of its own keeps its history under its WKN.
    std::string_view range = kShortChartRange;
    for (const std::int32_t lfd : request.holdings) {
        const int pos = PositionOf(lfd);
        if (pos != 0 && ChartRangeFor(HistoryKey(Holding(pos))) == kLongChartRange) {
            range = kLongChartRange;
            break;
        }
    }
    return WithChartRange(url, range);
}

std::string ListSourceLines(const std::string& dir, bool run) {
    const LineTarget t{dir, run};
    std::string text;
    const int n = HoldingCount();
    if (n == 0) return text;
    SortByWknBoerse(1, n);
    if (const auto german = GermanEntries(); !german.empty()) {
        text += ListDownloadLines(t, "Quotes.GER",
                                  std::string(QuoteHostGermany) + "/d/quotes.csv?s=", german,
                                  "&f=s4l1t1c1ghpv&e=.csv");
    }
    ClearMarks(false);
    if (const auto us = UsEntries(); !us.empty()) {
        text +=
            ListDownloadLines(t, "Quotes.USA", std::string(QuoteHostUSA) + "/d/quotes.csv?s=", us,
                              "&f=sl1d1t1c1ohgv&e=.csv");
    }

    SortByWaehrung(1, n);
    for (int i = 1; i <= n; ++i) {
        const std::string& currency = Holding(i).Waehrung;
        if (currency == "EUR" || (i > 1 && currency == Holding(i - 1).Waehrung)) continue;
        const std::string target = currency + ".EUR";
        if (!IsSafeDataFileName(target)) {
            LogRefusedFileName("WriteWGetCmd", target);
            continue;
        }
        text += DownloadLine(t, target,
                             std::string(QuoteHostRates) + "/d/quotes.csv?s=" + UrlValue(currency) +
                                 "EUR=X&f=sl1t1c1ghpv&e=.csv");
    }
    ClearMarks(false);
    text += FundLines(t);
    return text;
}

std::string SourceStageScript(const std::string& dir, const QuoteSource& source,
                              const std::vector<SourceRequest>& requests) {
    const LineTarget t{dir, true};
    std::string text;
    if (!Config.WGetSet.empty()) text += Config.WGetSet + "\n";
    const std::string sub(source.name);
    bool first = true;
    for (const SourceRequest& r : requests) {
        if (!first && source.pause_ms > 0) text += PauseLine(source.pause_ms);
        first = false;
        text += StageDownloadLine(t, sub + "/" + r.file, SourceRequestUrl(source, r));
    }
    return text;
}

std::string ListStageScript(const std::string& dir) {
    std::string text;
    if (!Config.WGetSet.empty()) text += Config.WGetSet + "\n";
    const std::vector<TAktie> shown = Holdings;
    text += ListSourceLines(dir, true);
    Holdings = shown;
    return text;
}

std::string RatesStageScript(const std::string& dir) {
    const LineTarget t{dir, true};
    std::string text;
    if (!Config.WGetSet.empty()) text += Config.WGetSet + "\n";
    text += DownloadStart(true) + QuotedTarget(t, kRatesStageFile) + " \"" +
            ShellEscape(ServedAddress(kReferenceRatesUrl)) + "\"" + StatusNote(t, kRatesStageFile);
    if (RateHistoryMissing()) {
        const std::string full(kEcbHistoryFile);
        text += DownloadStart(true) + QuotedTarget(t, full) + " \"" +
                ShellEscape(ServedAddress(kEcbHistoryUrl)) + "\"" + StatusNote(t, full);
    }
    return text;
}

std::string WGetCmdText() {
    std::string text;
    if (!Config.WGetSet.empty()) text += Config.WGetSet + "\n";
    const std::vector<const QuoteSource*> chain = ActiveQuoteChain();
    bool per_security = false;
    std::optional<SecuritiesTable> table;
    for (const QuoteSource* source : chain) {
        if (source->key == QuoteKey::kListings) {
            text += ListSourceLines(Config.MardunPfad, false);
            continue;
        }
        per_security = true;
        if (!table) table = ReadSecurities().table;
        text += SavedSourceLines(*source, *table);
    }
    if (per_security && AnyForeign()) {
        const LineTarget t{Config.MardunPfad, false};
        text += "mkdir -p " + QuotedTarget(t, "Kurse/") + "\n";
        text += KeepingDownloadLine(t, std::string(kReferenceRatesFile),
                                    std::string(kReferenceRatesUrl));
        if (RateHistoryMissing()) {
            text += KeepingDownloadLine(t, "Kurse/" + std::string(kEcbHistoryFile),
                                        std::string(kEcbHistoryUrl));
        }
    }
    if (Config.WGetLoeschen) {
        text += "rm -f \"" + ShellEscape(Config.MardunPfad) + kCmdFile + "\"\n";
    }
    return text;
}

bool WriteWGetCmdFile() {
    std::optional<AtomicFile> file;
    try {
        file.emplace(WGetCmdPath(), "WriteWGetCmd");
    } catch (const FatalError& e) {
        WriteLog(ErrorLogText("WriteWGetCmd", e.ErrorNumber()));
        ReportWriteFailure(WGetCmdPath(), e.ErrorNumber());
        return false;
    }
    // Saved before the order changes, so that the depot file keeps the user's order.
    SaveDepot();
    // The lines need their own orders; afterwards the list goes back to the order it
    // had. Sorting it by the configured order instead would scramble a depot kept in
    // file order (no SORTIEREN) at the next save, and would move a new holding away
    // from the end of the list where the user just saw it appear.
    const std::vector<TAktie> shown = Holdings;
    const std::string text = WGetCmdText();
    Holdings = shown;
    // No conversion here: everything from a holding is percent-encoded or a checked
    // plain name, so the only bytes above ASCII are those of the configured paths and
    // WGETSET, which name files as the file system spells them and must stay as they are.
    // The file is thus UTF-8 whenever "Mardun.Cfg" is.
    try {
        file->Write(text);
        file->Commit();
    } catch (const FatalError& e) {
        // The old command file is still in place; the next write tries again.
        WriteLog(ErrorLogText("WriteWGetCmd", e.ErrorNumber()));
        ReportWriteFailure(WGetCmdPath(), e.ErrorNumber());
    }
    file.reset();
    return true;
}

void WriteWGetCmd() {
    if (NoWGet) return;
    ProgressWindow window(30, 2, "", "Schreibe WGet.Cmd");
    WriteWGetCmdFile();
}

int RunWGetCmd() {
    return RunDownloadScript(WGetCmdPath()).status;
}

}  // namespace mardun
