// Key W: the online run. The download command file runs on the plain terminal, so
// that the downloader's progress shows; then every depot takes up the new quotes.
#include "mainscreen/online_run.h"

#include <csignal>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "links/wget_cmd.h"
#include "mainscreen/main_loop.h"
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

    if (started) {
        ReadAktien(0);
        ReadQuotes();
        if (!SaveDepot()) {
            // Only new quotes are lost with the others (they can be read again); the
            // current depot stays with its new quotes, to be saved with its next change.
            std::erase_if(Holdings,
                          [remembered](const TAktie& a) { return a.Depot != remembered; });
            CurrentDepot = remembered;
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
    if (clock_was_running) StartClock();
    CursorOff();
    return started;
}

}  // namespace mardun
