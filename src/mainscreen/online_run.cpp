// Key W: the online run. The download command file runs on the plain terminal, so
// that the downloader's progress shows; then every depot takes up the new quotes.
#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "links/wget_cmd.h"
#include "mainscreen/main_loop.h"
#include "quotes/read_quotes.h"
#include "screen/windows.h"

namespace mardun {

bool OnlineRun() {
    CursorOn();
    SetOutputWindow(ScreenRect{1, 1, ScreenCols(), ScreenRows()});
    SetCurrentAttr(0x07);
    ClrScr();
    const int remembered = CurrentDepot;

    FlushScreen();
    ActiveConsole().Suspend();
    const bool started = RunWGetCmd() != -1;
    // The next flush takes the terminal back and repaints it whole.
    ClrScr();

    if (started) {
        SaveDepot();
        ReadAktien(0);
        ReadQuotes();
        SaveDepot();
        ReadAktien(remembered);
        ApplySortSetting();
    }
    // The main screen comes back on a cleared screen of its own colour with the outer
    // frame, as at start; the key loop draws the rest.
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    CursorOff();
    return started;
}

}  // namespace mardun
