// Key W: the online run. The download command file runs on the plain terminal, so
// that the downloader's progress shows; then every depot takes up the new quotes.
#include "mainscreen/online_run.h"

#include <csignal>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/sorting.h"
#include "links/wget_cmd.h"
#include "mainscreen/main_loop.h"
#include "mainscreen/main_view.h"
#include "platform/cp850.h"
#include "quotes/read_quotes.h"
#include "screen/clock.h"
#include "screen/windows.h"

namespace mardun {
namespace {

void IgnoreWhileWaiting(int) {}

// Ctrl-C on the plain terminal is meant for a download that hangs. It reaches this
// program too, which has not saved yet; while the shell runs, the signal only wakes
// the wait. A handler (unlike ignoring the signal) falls back to the default in the
// shell it starts, so the shell and wget still stop.
class InterruptsWakeOnly {
  public:
    InterruptsWakeOnly() {
        struct sigaction quiet {};
        quiet.sa_handler = IgnoreWhileWaiting;
        sigemptyset(&quiet.sa_mask);
        sigaction(SIGINT, &quiet, &old_int_);
        sigaction(SIGQUIT, &quiet, &old_quit_);
    }
    ~InterruptsWakeOnly() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
    }
    InterruptsWakeOnly(const InterruptsWakeOnly&) = delete;
    InterruptsWakeOnly& operator=(const InterruptsWakeOnly&) = delete;

  private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
};

// What a holding's quote was before the readers ran: a holding whose price, previous
// close or quote time differs afterwards got a new price, whichever source brought it.
using QuoteState = std::tuple<long double, long double, std::uint32_t>;

QuoteState StateOf(const TAktie& a) {
    return {a.Kurs, a.Vortag, a.Kursdatum};
}

// The holdings of all depots are loaded: LfdNr tells them apart, whatever order the
// readers leave them in.
std::map<std::int32_t, QuoteState> Snapshot() {
    std::map<std::int32_t, QuoteState> states;
    for (int i = 1; i <= HoldingCount(); ++i) states[Holding(i).LfdNr] = StateOf(Holding(i));
    return states;
}

struct OnlineOutcome {
    int renewed = 0;
    std::vector<std::string> kept;  // names of the holdings that kept their price
};

OnlineOutcome Compare(const std::map<std::int32_t, QuoteState>& before) {
    OnlineOutcome outcome;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        const auto it = before.find(a.LfdNr);
        if (it != before.end() && it->second == StateOf(a)) {
            std::string name = !a.Name.empty() ? a.Name : !a.Symbol.empty() ? a.Symbol : a.WKN;
            outcome.kept.push_back(name);
        } else {
            ++outcome.renewed;
        }
    }
    return outcome;
}

void LogOutcome(const OnlineOutcome& outcome) {
    WriteLog("Online: " + IntText(outcome.renewed) + " neue Kurse, " +
             IntText(static_cast<std::int64_t>(outcome.kept.size())) + " alte Kurse");
    for (const std::string& name : outcome.kept) WriteLog("Online: alter Kurs: " + name);
}

// The account of the run: how many holdings got a new price, how many kept the old one
// and the first of those by name (all of them are in the log). Waits for a key.
void ShowOutcome(const OnlineOutcome& outcome) {
    constexpr int kWidth = 64;
    constexpr std::size_t kNamesShown = 4;
    const std::size_t shown = std::min(outcome.kept.size(), kNamesShown);
    const int height = 6 + static_cast<int>(shown) + (outcome.kept.size() > shown ? 1 : 0);
    OpenCenteredWindow(kWidth, height, 0, Config.ColorWarn, "[Online]");
    int row = 2;
    WriteXY(3, row++, Cp("Neuer Kurs:  ") + IntText(outcome.renewed), Config.ColorWarnHi);
    WriteXY(3, row++, Cp("Alter Kurs:  ") + IntText(static_cast<std::int64_t>(outcome.kept.size())),
            Config.ColorWarnHi);
    for (std::size_t k = 0; k < shown; ++k) {
        WriteXY(5, row++, outcome.kept[k].substr(0, kWidth - 8), Config.ColorWarn);
    }
    if (outcome.kept.size() > shown) {
        WriteXY(5, row++,
                Cp("... und ") + IntText(static_cast<std::int64_t>(outcome.kept.size() - shown)) +
                    Cp(" weitere (siehe Mardun.Log)"),
                Config.ColorWarn);
    }
    WriteCentered(height - 1, Cp("Weiter mit beliebiger Taste"), Config.ColorWarn);
    WaitForKey();
    CloseWindow();
}

}  // namespace

bool OnlineRun() {
    // The clock must not write into the shell's screen. It comes back only where it
    // ran (screen tests run without it).
    // What the user changed is on disk before the shell runs: the download may hang
    // and be killed with the terminal.
    if (!SaveDepot()) return false;
    const bool clock_was_running = ClockRunning();
    StopClock();
    CursorOn();
    SetOutputWindow(ScreenRect{1, 1, ScreenCols(), ScreenRows()});
    SetCurrentAttr(0x07);
    ClrScr();
    const int remembered = CurrentDepot;

    FlushScreen();
    ActiveConsole().Suspend();
    bool started = false;
    {
        const InterruptsWakeOnly wake_only;
        started = RunWGetCmd() != -1;
    }
    // The next flush takes the terminal back and repaints it whole.
    ClrScr();

    OnlineOutcome outcome;
    if (started) {
        ReadAktien(0);
        const auto before = Snapshot();
        ReadQuotes();
        outcome = Compare(before);
        LogOutcome(outcome);
        if (!SaveDepot()) {
            // Only new quotes are lost with the others (they can be read again); the
            // current depot stays with its new quotes, to be saved with its next change.
            KeepOnlyDepot(remembered);
        } else {
            ReadAktien(remembered);
        }
        ApplySortSetting();
    }
    // The main screen comes back whole on a cleared screen of its own colour, as at
    // start; also when the shell could not be started, since an empty screen with no
    // hint is worse than the old prices drawn again. The clock comes last, so that
    // the frame does not cover it.
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    RedrawMainScreen(kRedrawScreen | kRedrawDepot);
    DrawScrollMarkers();  // the key loop draws them only after the window below closes
    if (clock_was_running) StartClock();
    CursorOff();
    if (started) ShowOutcome(outcome);
    return started;
}

}  // namespace mardun
