#include "links/wget_cmd.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
#include "core/sorting.h"
#include "core/write_report.h"
#include "links/hosts.h"
#include "links/link_text.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "screen/progress.h"

namespace mardun {

bool NoWGet = false;

namespace {

constexpr const char* kCmdFile = "WGet.Cmd";

// The downloader as the first word of a line: quoted like every other value, so that a
// path with a blank stays one word; without WGETPATHOS2 the wget found on PATH.
std::string Downloader() {
    if (Config.WGetPath.empty()) return "wget";
    return "\"" + ShellEscape(Config.WGetPath) + "\"";
}

// A file in the download directory, quoted for the shell.
std::string QuotedTarget(const std::string& target) {
    return "\"" + ShellEscape(Config.MardunPfad) + ShellEscape(target) + "\"";
}

// The first words of a download: the downloader, the browser's name where the service
// wants one (before WGETOPTIONS, whose own --user-agent then wins), the options.
std::string DownloadStart(bool browser_agent) {
    std::string line = Downloader();
    if (browser_agent) line += " --user-agent=\"" + ShellEscape(kBrowserAgent) + "\"";
    return line + " " + Config.WGetOptions + " -O ";
}

// One download: W O -O "D<target>" "<url>". The target is a fixed name or one that
// passed IsSafeDataFileName; the address holds only encoded values. Both are escaped
// anyway, so that the double quotes hold whatever MARDUNPFAD contains.
std::string DownloadLine(const std::string& target, const std::string& url) {
    return DownloadStart(false) + QuotedTarget(target) + " \"" + ShellEscape(ServedAddress(url)) +
           "\"\n";
}

// A further part of a list that DownloadLine began: wget writes the answer to its
// standard output, which the shell appends to the same file.
std::string AppendingDownloadLine(const std::string& target, const std::string& url) {
    return DownloadStart(false) + "- \"" + ShellEscape(ServedAddress(url)) + "\" >> " +
           QuotedTarget(target) + "\n";
}

// A download that keeps the last good file: wget writes a temporary file (it creates
// its -O file even when the answer is refused), which replaces the target only when
// wget succeeded.
std::string KeepingDownloadLine(const std::string& target, const std::string& url) {
    const std::string temp = QuotedTarget(target + ".tmp");
    return DownloadStart(true) + temp + " \"" + ShellEscape(ServedAddress(url)) + "\" && mv -f " +
           temp + " " + QuotedTarget(target) + "; rm -f " + temp + "\n";
}

// "<name>" of a holding for the log: its name, else its WKN.
std::string HoldingLabel(const TAktie& a) {
    return a.Name.empty() ? a.WKN : a.Name;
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

// The lines of a source that fetches one answer per symbol and one file of all rates.
std::string SymbolSourceLines(const QuoteSource& source) {
    std::set<std::string> symbols;
    bool foreign = false;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (a.Waehrung != "EUR") foreign = true;
        if (a.Boerse == "DFK") continue;  // funds keep their pages
        if (a.Symbol.empty()) {
            WriteLog("WriteWGetCmd: kein Symbol: " + HoldingLabel(a));
            continue;
        }
        if (!IsSafeDataFileName(a.Symbol + std::string(source.symbol_suffix))) {
            LogRefusedFileName("WriteWGetCmd", a.Symbol + std::string(source.symbol_suffix));
            continue;
        }
        symbols.insert(a.Symbol);
    }
    const std::string dir(source.subdir);
    std::string text;
    if (!symbols.empty() || foreign) text += "mkdir -p " + QuotedTarget(dir) + "\n";
    for (const std::string& symbol : symbols) {
        std::string url(source.symbol_url);
        url.replace(url.find("{}"), 2, UrlValue(symbol));
        // The long range fills a missing history once; after that the short one adds
        // the new days.
        url = WithChartRange(url, ChartRangeFor(SymbolHistoryKey(symbol)));
        text += KeepingDownloadLine(dir + symbol + std::string(source.symbol_suffix), url);
    }
    if (foreign) {
        text += KeepingDownloadLine(dir + std::string(source.rates_file),
                                    std::string(source.rates_url));
        if (RateHistoryMissing()) {
            text += KeepingDownloadLine(dir + std::string(kEcbHistoryFile),
                                        std::string(kEcbHistoryUrl));
        }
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
std::string ListDownloadLines(const std::string& target, const std::string& head,
                              const std::vector<std::string>& entries, const std::string& tail) {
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
        text += first ? DownloadLine(target, url) : AppendingDownloadLine(target, url);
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
std::string FundLines() {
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
        text += DownloadLine(target, std::string(FundHost) +
                                         "/deuba/search/searchswitch.html?searchfor=" +
                                         ListingEntry(a) + "&Search_ex=Pr%E4zise");
    }
    return text;
}

}  // namespace

std::string WGetCmdPath() {
    return ProgramDir() + kCmdFile;
}

std::string WGetCmdText() {
    std::string text;
    if (!Config.WGetSet.empty()) text += Config.WGetSet + "\n";
    const int n = HoldingCount();
    const QuoteSource& source = ActiveQuoteSource();
    if (n > 0 && !source.symbol_url.empty()) {
        text += SymbolSourceLines(source);
        SortByWaehrung(1, n);  // the fund lines in the order the CSV source gives them
    } else if (n > 0) {
        SortByWknBoerse(1, n);
        if (const auto german = GermanEntries(); !german.empty()) {
            text += ListDownloadLines("Quotes.GER",
                                      std::string(QuoteHostGermany) + "/d/quotes.csv?s=", german,
                                      "&f=s4l1t1c1ghpv&e=.csv");
        }
        ClearMarks(false);
        if (const auto us = UsEntries(); !us.empty()) {
            text +=
                ListDownloadLines("Quotes.USA", std::string(QuoteHostUSA) + "/d/quotes.csv?s=", us,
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
            text += DownloadLine(target, std::string(QuoteHostRates) + "/d/quotes.csv?s=" +
                                             UrlValue(currency) + "EUR=X&f=sl1t1c1ghpv&e=.csv");
        }
    }
    if (n > 0) {
        ClearMarks(false);
        text += FundLines();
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
    const std::string path = WGetCmdPath();
    // The child reports a failed exec through this pipe; a successful exec closes it.
    // An exit status alone cannot tell "no shell" from a script that ended with 127.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(report[0]);
        const char* argv[] = {"sh", path.c_str(), nullptr};
        ::execv("/bin/sh", const_cast<char* const*>(argv));
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int exec_error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (got > 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mardun
