#include "app/run.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/grouped_number.h"
#include "core/program_dir.h"
#include "core/sorting.h"
#include "core/version.h"
#include "links/bookmarks.h"
#include "links/url_file.h"
#include "links/wget_cmd.h"
#include "mainscreen/main_loop.h"
#include "platform/console.h"
#include "platform/plain_output.h"
#include "quotes/read_quotes.h"
#include "screen/clipboard.h"
#include "screen/clock.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {

namespace {

constexpr int kMinimumRows = 18;
// The table and the detail panel are laid out for 80 columns.
constexpr int kMinimumCols = 80;

bool HaveTerminal() {
    return ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
}

// Steps before the screen: configuration, depots, the quotes the last download left.
void ConsolePhase() {
    // The locale's thousands separator is read once now: setlocale is not safe once
    // the clock thread runs, and numbers keep "." as decimal point whatever it says.
    ThousandsSeparator();
    CurrentDepot = 1;
    CursorOff();
    InsertMode = true;
    ReadConfigFile();
    RecoverInterruptedSave();
    ReadDepotNames();
    ReadAktien(0);
    ReadQuotes();
    SaveDepot();  // all depots: CurrentDepot is 0 after ReadAktien(0)
}

// The full screen from the frame to Alt-X.
void ScreenPhase() {
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    StartClock();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    ReadAktien(1);
    ApplySortSetting();
    RunMainScreen();
}

// After Alt-X: everything saved, and the command file and the links written for the
// holdings of every depot, not only those of the depot shown last.
void ClosingPhase() {
    SaveDepot();
    ReadAktien(0);
    WriteDepotNames();
    WriteWGetCmd();
    if (!Config.BookmarkFile.empty()) {
        WriteURL();
        WriteBookmark();
    }
    StopClock();
    SetOutputWindow(ScreenRect{1, 1, ScreenCols(), ScreenRows()});
    SetCurrentAttr(0x07);
    ClrScr();
    RestoreConsole();
    PlainLine(std::string("Mardun v") + VersionText + " - Developed and compilied with");
    PlainLine(std::string("GNU C++ ") + __VERSION__ + ", C++20, ncurses");
}

}  // namespace

int RunMardun(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version answer at once, as any program on this system does: no
    // terminal, no configuration, no file touched.
    if (auto exit_code = HandleInformationOptions(args)) return *exit_code;

    // An installed binary keeps its files in the user's own directory, made now.
    if (!PrepareProgramDir()) {
        PlainLine("Mardun: Programmverzeichnis kann nicht angelegt werden: " + ProgramDir());
        return 1;  // as every configuration error
    }

    OpenProgramConsole();

    // A terminal too small for the table; without a terminal there is nothing to measure.
    if (HaveTerminal() && ActiveConsole().Rows() < kMinimumRows) {
        PlainLine("Mardun benoetigt mindestens 18 vio Zeilen!");
        return kTooFewRowsExitCode;
    }
    if (HaveTerminal() && ActiveConsole().Cols() < kMinimumCols) {
        PlainLine("Mardun benoetigt mindestens 80 Spalten!");
        return kTooFewRowsExitCode;
    }
    // A run that ends on the command line (usage text, export) never shows the full
    // screen: the progress window of the quote reading must not switch the terminal
    // to its alternate screen, whose contents vanish at exit together with the lines
    // written there. Those runs draw on cells in memory only.
    if (CommandLineEndsRun(args)) UseHeadlessConsole();
    InitWindows();
    InitCalendar();
    ClipboardInit();

    ConsolePhase();

    SetCurrentAttr(0x07);
    if (auto exit_code = HandleCommandLine(args)) return *exit_code;

    if (!HaveTerminal()) {
        PlainLine("Mardun braucht ein Terminal: Standardeingabe und -ausgabe sind keines.");
        return kNoTerminalExitCode;
    }
    ScreenPhase();
    ClosingPhase();
    return 0;
}

}  // namespace mardun
