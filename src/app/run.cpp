#include "app/run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "calendar/calendar.h"
#include "core/booking_commit.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/grouped_number.h"
#include "core/log.h"
#include "core/program_dir.h"
#include "core/sorting.h"
#include "core/version.h"
#include "core/write_report.h"
#include "import/broker_import.h"
#include "links/bookmarks.h"
#include "links/url_file.h"
#include "links/wget_cmd.h"
#include "mainscreen/main_loop.h"
#include "mainscreen/main_view.h"
#include "mainscreen/write_failure.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "platform/fatal_error.h"
#include "platform/plain_output.h"
#include "platform/program_lock.h"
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

// How long a start waits for the program lock: a command-line export holds it for a
// moment, a session for its whole run.
constexpr int kLockWaitMs = 2000;

// Steps before the screen: configuration and depots. may_write is false while another
// process holds the program lock: then "Depot.Dat" is read as saved, nothing is
// imported and nothing written. The quotes the last download left come later
// (ReadQuotesAndSave): before an export of the command line, after the first frame for
// the screen.
void ConsolePhase(bool may_write) {
    // The locale's thousands separator is read once now: setlocale is not safe once
    // the clock thread runs, and numbers keep "." as decimal point whatever it says.
    ThousandsSeparator();
    CursorOff();
    InsertMode = true;
    ReadConfigFile();
    if (may_write) RecoverInterruptedSave();
    ReadDepotNames(may_write);
    ReadAktien(0);
    if (!may_write) return;
    // Under the lock, before anything else changes a holding: a booking that a fault
    // left half done is finished (or its torn line removed) against the saved depot.
    CompleteOpenBooking();
    // The same for an import of a bank's file.
    CompleteOpenImport();
}

// The quotes the last download left, applied to all depots and saved.
void ReadQuotesAndSave() {
    ReadQuotes();
    // All depots: CurrentDepot is 0 after ReadAktien(0). Only quotes are new here;
    // a save that fails keeps the old file, is logged, and stops nobody.
    if (const int err = TrySaveDepot(); err != 0) WriteLog(ErrorLogText("SaveDepot", err));
}

// The first frame shows depot 1 as saved, before any quote file is read or anything
// written: the user sees the screen at once. Then the quotes are applied and saved,
// and depot 1 is loaded again with them; the key loop's frame shows what they changed.
void ShowFirstFrameThenReadQuotes() {
    std::vector<TAktie> all = SetAsideForDepot(1);
    ApplySortSetting();
    InitMainScreen();
    DrawScrollMarkers();
    DrawHoldingDetails(MainView.CurrentIndex);
    MainView.DetailIndex = MainView.CurrentIndex;
    FlushScreen();
    GiveWayToTerminal();
    PutBackAllDepots(std::move(all));
    ReadQuotesAndSave();
    ReadAktienFromSave(1);
}

// The reason the program directory cannot be written, or nothing.
std::optional<std::string> ReadOnlyReason() {
    if (::access(ProgramDir().c_str(), W_OK) == 0) return std::nullopt;
    return SystemErrorText(errno);
}

bool GiveUpSilently(const std::string&, int) {
    return false;
}

// The full screen from the frame to Alt-X. may_write: the quotes the last download
// left are read (after the first frame) and saved.
void ScreenPhase(bool may_write) {
    FollowTerminalWithMainScreen();
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    StartClock();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    if (may_write) {
        ShowFirstFrameThenReadQuotes();
    } else {
        ReadAktien(1);
    }
    ApplySortSetting();
    GuardSavesWithRetryWindow();
    if (const auto reason = ReadOnlyReason()) {
        InitMainScreen();
        ShowReadOnlyNotice(*reason);
    }
    RunMainScreen();
}

// After Alt-X: everything saved, and the command file and the links written for the
// holdings of every depot, not only those of the depot shown last.
void ClosingPhase() {
    // The user agreed at Alt-X to end without the changes that could not be saved:
    // the saves below try once more and ask no more.
    if (UnsavedChanges()) SetSaveFailureHandler(GiveUpSilently);
    SaveDepot();
    ReadAktien(0);
    WriteDepotNames();
    WriteWGetCmd();
    if (!Config.BookmarkFile.empty()) {
        WriteURL();
        WriteBookmark();
    }
    SetSaveFailureHandler(nullptr);
    SetWriteFailureReporter(nullptr);
    StopClock();
    SetOutputWindow(ScreenRect{1, 1, ScreenCols(), ScreenRows()});
    SetCurrentAttr(0x07);
    ClrScr();
    RestoreConsole();
    PlainLine(std::string("Mardun v") + VersionText + " - Developed and compilied with");
    PlainLine(std::string("GNU C++ ") + __VERSION__ + ", C++20, ncurses");
}

// A hang-up, a termination or an interrupt during the screen: everything committed
// is on disk already, unless its save failed; that one is tried once more. A form
// half typed was given back by its dialog. Exit code 128 + the signal, as a shell
// reports a process ended by it.
int EndOnSignal(int sig) {
    SetSaveFailureHandler(GiveUpSilently);
    try {
        if (UnsavedChanges()) {
            SaveDepot();
            WriteDepotNames();
        }
    } catch (const FatalError& e) {
        WriteLog(std::string("EndOnSignal ") + e.what());
    }
    SetSaveFailureHandler(nullptr);
    SetWriteFailureReporter(nullptr);
    DeferQuitSignals(false);
    StopClock();
    RestoreConsole();
    return 128 + sig;
}

}  // namespace

int RunMardun(int argc, char** argv) {
    // A file size limit (ulimit -f) would end the process at the first write beyond it,
    // the terminal left raw and a save half done. Ignored, that write fails with EFBIG
    // and is reported and retried as a full disk is.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version answer at once, as any program on this system does: no
    // terminal, no configuration, no file touched.
    if (auto exit_code = HandleInformationOptions(args)) return *exit_code;

    // An installed binary keeps its files in the user's own directory, made now.
    if (!PrepareProgramDir()) {
        PlainLine("Mardun: Programmverzeichnis kann nicht angelegt werden: " + ProgramDir());
        return 1;  // as every configuration error
    }

    // One session per program directory. A second one ends before it touches a file
    // or the terminal; an export beside a session exports what is saved and writes
    // nothing else.
    const std::string lock_path = ProgramDir() + "Mardun.Lock";
    int lock_error = 0;
    const LockResult lock = TakeProgramLock(lock_path, kLockWaitMs, &lock_error);
    // The online run and the import write: beside a session they wait for the lock as an
    // export does, and then give way instead of running a second writer.
    if (lock == LockResult::kHeld &&
        (!CommandLineEndsRun(args) || CommandLineWrites(args) || CommandLineWantsOnlineRun(args))) {
        PlainLine(Cp("Mardun läuft bereits in diesem Verzeichnis."));
        return kAlreadyRunningExitCode;
    }
    // Without the lock nothing could tell whether a session runs here: no start goes on.
    if (lock == LockResult::kUnavailable) {
        PlainLine(Cp("Mardun: Sperrdatei kann nicht geöffnet werden: ") + lock_path + ": " +
                  SystemErrorText(lock_error));
        return kAlreadyRunningExitCode;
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

    const bool may_write = lock != LockResult::kHeld;
    ConsolePhase(may_write);
    // An export works on the same data as the screen would.
    if (may_write && CommandLineEndsRun(args)) ReadQuotesAndSave();

    SetCurrentAttr(0x07);
    if (auto exit_code = HandleCommandLine(args)) return *exit_code;

    if (!HaveTerminal()) {
        PlainLine("Mardun braucht ein Terminal: Standardeingabe und -ausgabe sind keines.");
        return kNoTerminalExitCode;
    }
    DeferQuitSignals(true);
    try {
        ScreenPhase(may_write);
        ClosingPhase();
    } catch (const QuitRequest& quit) {
        return EndOnSignal(quit.signal);
    } catch (const NoKeyboardError&) {
        return EndOnSignal(SIGHUP);  // the terminal went away: a hang-up by another road
    }
    DeferQuitSignals(false);
    return 0;
}

}  // namespace mardun
