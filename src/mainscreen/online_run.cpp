// Key W: the online run. The downloads run on the plain terminal, so that the
// downloader's progress shows; then every depot takes up the new quotes.
#include "mainscreen/online_run.h"

#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "links/wget_cmd.h"
#include "mainscreen/main_loop.h"
#include "mainscreen/main_view.h"
#include "mainscreen/quote_chain.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "screen/clock.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// The account of the run: the counts, what each source did, and the first of the
// holdings left without a new price by name (all of them are in the log). Waits for
// a key.
void ShowOutcome(const ChainOutcome& outcome) {
    constexpr int kWidth = 72;
    constexpr std::size_t kNamesShown = 4;
    const std::vector<std::string> lines = OutcomeLines(outcome, kNamesShown);
    const int height = 4 + static_cast<int>(lines.size());
    OpenCenteredWindow(kWidth, height, 0, Config.ColorWarn, "[Online]");
    int row = 2;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The counts stand out; the rest is their explanation.
        const bool counts = k == 0 || (outcome.ran && k <= outcome.sources.size());
        WriteXY(3, row++, lines[k].substr(0, kWidth - 6),
                counts ? Config.ColorWarnHi : Config.ColorWarn);
    }
    WriteCentered(height - 1, Cp("Weiter mit beliebiger Taste"), Config.ColorWarn);
    WaitForKey();
    CloseWindow();
}

}  // namespace

bool OnlineRun() {
    // The clock must not write into the shell's screen. It comes back only where it
    // ran (screen tests run without it).
    // What the user changed is on disk before the downloads run: they may hang and
    // the terminal may be closed meanwhile.
    if (!SaveDepot()) return false;
    const int remembered = CurrentDepot;
    // The command file for a run by hand is kept up to date with the holdings of
    // every depot; the run itself builds its requests from the same holdings.
    ReadAktien(0);
    if (!NoWGet) WriteWGetCmdFile();

    const bool clock_was_running = ClockRunning();
    StopClock();
    CursorOn();
    SetOutputWindow(ScreenRect{1, 1, ScreenCols(), ScreenRows()});
    SetCurrentAttr(0x07);
    ClrScr();
    FlushScreen();
    ActiveConsole().Suspend();
    const ChainOutcome outcome = RunQuoteChain();
    // The next flush takes the terminal back and repaints it whole.
    ClrScr();
    LogOutcome(outcome);
    if (outcome.signal != 0) {
        // The answers complete so far are in place for the next start; the holdings
        // in memory go unsaved, as with every signal.
        throw QuitRequest{outcome.signal};
    }
    if (!SaveDepot()) {
        // Only new quotes are lost with the others (they can be read again); the
        // current depot stays with its new quotes, to be saved with its next change.
        KeepOnlyDepot(remembered);
    } else {
        ReadAktien(remembered);
    }
    ApplySortSetting();
    // The main screen comes back whole on a cleared screen of its own colour, as at
    // start. The clock comes last, so that the frame does not cover it.
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    RedrawMainScreen(kRedrawScreen | kRedrawDepot);
    DrawScrollMarkers();  // the key loop draws them only after the window below closes
    if (clock_was_running) StartClock();
    CursorOff();
    ShowOutcome(outcome);
    return outcome.ran;
}

}  // namespace mardun
