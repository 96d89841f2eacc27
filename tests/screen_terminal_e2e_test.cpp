// The terminal back end in a real terminal: this test program starts itself again
// inside tmux, where the disabled test below runs as a small screen program (the
// program's main sequence is not needed for it), and drives it with keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>

#include "core/config.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "screen/clock.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

// --- The screen program (runs only when started by the tests below).

int RunDemo() {
    OpenProgramConsole();
    InitWindows();
    ResetConfig();
    CursorOff();
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    WriteAt(30, 1, " Mardun-Demo ", Config.ColorNormalHi);
    WriteAt(3, 3, Cp("Börse Grüße ÄÖÜ ß é ±"), Config.ColorNormal);
    SetCurrentAttr(Config.ColorNormal);
    DrawFrame(2, 3, 5, 10, 7);
    DrawFrame(4, 12, 5, 19, 7);
    // The arrows are given as their raw cell codes, so they need no Cp conversion. The back end
    // has to turn codes 0x18 to 0x1B into ↑↓→←, which the drawing test looks for.
    WriteAt(3, 9, std::string("Pfeile \x18\x19\x1A\x1B"), Config.ColorPlus);
    WriteAt(2, ScreenRows() - 1, "Ecke unten", Config.ColorNormal);
    // The clock's text starts at column 2 of the top row, over the frame. The test that compares
    // the first three cells of that row therefore starts the program without it.
    if (std::getenv("MARDUN_DEMO_CLOCK")) StartClock();
    for (;;) {
        const int ch = ReadKey();
        // A character of 0 announces an extended key whose scan code comes with the next read.
        // Both reads belong to one pass, or the scan code would be taken for a character. F1 shows
        // as "Taste 0 59 0", a plain a as "Taste 97 -1 0".
        const int scan = ch == 0 ? ReadKey() : -1;
        char line[60];
        // The blanks at the end wipe what a longer line left behind, as when "Taste 8 -1 0"
        // follows "Taste 224 -1 0".
        std::snprintf(line, sizeof line, "Taste %d %d %d    ", ch, scan, ShiftPressed() ? 1 : 0);
        WriteAt(3, 12, line, Config.ColorNormal);
        if (ch == 0 && scan == kKeyAltX) break;
        if (ch == 'e') {
            OpenCenteredWindow(40, 4, 14, Config.ColorKaufen, "[Eingabe]");
            // The editor takes its initial text from the cells on the screen, so writing 1234 here
            // is what fills the field.
            WriteXY(2, 2, "1234", Config.FieldColor);
            const EditResult result = EditField(2, 2, Config.FieldColor, 8, true);
            CloseWindow();
            WriteAt(3, 13, "Ergebnis: " + result.text + "    ", Config.ColorNormal);
        }
        // The exception unwinds to the handler in the test below and ends with code 3. The signal
        // in the next line skips all unwinding, so neither that handler nor the lines after the
        // loop run.
        if (ch == 'f') throw std::runtime_error("fataler Fehler");
        if (ch == 'p') ::raise(SIGSEGV);
    }
    // The clock thread ends before the terminal is given back, so no tick can draw on the restored
    // screen. The closing text comes last because it has to land on the normal screen.
    StopClock();
    RestoreConsole();
    std::printf("Ende der Vorstellung\n");
    return 0;
}

TEST(ScreenTerminalDemo, DISABLED_Program) {
    if (const char* pid_file = std::getenv("MARDUN_DEMO_PID")) {
        // The stream is a temporary that is closed at the end of this statement. The number is
        // thus complete in the file before the program draws the title that Start waits for.
        std::ofstream(pid_file) << ::getpid();
    }
    int code = 0;
    try {
        code = RunDemo();
    } catch (const std::exception& e) {
        // What main does with a fatal error: the terminal first, then the report.
        RestoreConsole();
        std::fprintf(stderr, "Abbruch: %s\n", e.what());
        code = 3;
    }
    // _Exit need not flush stdio buffers, so that is done here. Leaving this way also keeps gtest
    // from printing its summary and from replacing the exit code the tests compare.
    std::fflush(nullptr);
    std::_Exit(code);
}

// --- The tests that drive it.

class ScreenTerminalE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mardun-e2e-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
    }
    void TearDown() override {
        // The session goes before the directory it was given. The error_code overload keeps a
        // failed removal from throwing.
        session_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Starts the screen program. Wrapped, a shell stays behind it that shows the exit
    // code and the terminal's modes once it has ended, so they can be checked.
    TmuxSession& Start(bool clock = false, bool wrapped = false) {
        TmuxOptions o;
        o.dir = dir_;
        o.env["MARDUN_DEMO_PID"] = dir_ + "/pid";
        o.env["ASAN_OPTIONS"] = "detect_leaks=0";
        if (clock) o.env["MARDUN_DEMO_CLOCK"] = "1";
        // The link is resolved here because /proc/self would mean another process once the command
        // runs inside tmux.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::vector<std::string> argv = {self, "--gtest_also_run_disabled_tests",
                                         "--gtest_filter=ScreenTerminalDemo.DISABLED_Program"};
        if (wrapped) {
            // The shell receives the program's path as $0 and its arguments as $@, so nothing
            // needs extra quoting. EXIT= must come directly after the program, since each command
            // overwrites $?. The final read keeps the pane open for the checks.
            argv.insert(
                argv.begin(),
                {"/bin/sh", "-c", "\"$0\" \"$@\"; echo EXIT=$?; stty -a; echo STTY-END; read x"});
        }
        session_ = std::make_unique<TmuxSession>(argv, o);
        EXPECT_TRUE(session_->Started());
        EXPECT_TRUE(session_->WaitForText("Mardun-Demo")) << session_->Capture();
        return *session_;
    }

    pid_t DemoPid() const {
        std::ifstream in(dir_ + "/pid");
        pid_t pid = 0;
        in >> pid;
        return pid;
    }

    std::string dir_;
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(ScreenTerminalE2E, DrawsTheCellsAndDecodesTheKeys) {
    TmuxSession& s = Start();
    EXPECT_EQ(s.Format("#{alternate_on}"), "1");
    EXPECT_EQ(s.Format("#{cursor_flag}"), "0") << "the cursor is hidden";
    const std::string screen = s.Capture();
    EXPECT_EQ(s.Row(1).substr(0, 9), "┌──");
    EXPECT_NE(screen.find("Börse Grüße ÄÖÜ ß é ±"), std::string::npos) << screen;
    // Columns 3 to 10 and 12 to 19 give each frame eight cells, two corners and six line cells,
    // with column 11 blank between them.
    EXPECT_NE(screen.find("╓──────╖ ╒══════╕"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Pfeile ↑↓→←"), std::string::npos) << screen;
    EXPECT_EQ(s.Row(25).substr(0, 9), "└──");
    // Colours: COLORNORMAL 0x1F is white on blue, COLORPLUS 0x1A light green on blue, in
    // the 256-colour palette's entries of the PC values.
    const std::string colours = s.CaptureWithEscapes();
    EXPECT_NE(colours.find("\x1b[38;5;231m\x1b[48;5;19m"), std::string::npos) << colours;
    EXPECT_NE(colours.find("\x1b[38;5;83m"), std::string::npos);

    struct KeyCase {
        std::string tmux_key;
        const char* shown;
    };
    // The numbers shown are character, scan code and Shift. Ins and Shift-Ins share scan code 82
    // and differ only in the last number, while Ctrl-Ins and Ctrl-Del both arrive as character
    // 224.
    const KeyCase keys[] = {
        {"F1", "Taste 0 59 0"},       {"S-IC", "Taste 0 82 1"},     {"IC", "Taste 0 82 0"},
        {"C-IC", "Taste 224 -1 0"},   {"C-DC", "Taste 224 -1 0"},   {"C-Left", "Taste 0 115 0"},
        {"C-Right", "Taste 0 116 0"}, {"Home", "Taste 0 71 0"},     {"End", "Taste 0 79 0"},
        {"BTab", "Taste 0 15 1"},     {"M-BSpace", "Taste 0 14 0"}, {"M-c", "Taste 0 46 0"},
        {"C-t", "Taste 20 -1 0"},     {"C-j", "Taste 10 -1 0"},     {"Escape", "Taste 27 -1 0"},
        {"BSpace", "Taste 8 -1 0"},   {"Enter", "Taste 13 -1 0"},   {"Down", "Taste 0 80 0"},
    };
    for (const KeyCase& k : keys) {
        s.SendKeys({k.tmux_key});
        EXPECT_TRUE(s.WaitForText(k.shown, 2000)) << k.tmux_key << "\n" << s.Row(12);
        s.SendKeys({"a"});  // something else in between, so the next key must show anew
        EXPECT_TRUE(s.WaitForText("Taste 97 -1 0", 2000));
    }
    // The two UTF-8 bytes must arrive as one key with the CP850 code, 132.
    s.SendText("ä");
    EXPECT_TRUE(s.WaitForText("Taste 132 -1 0", 2000)) << s.Row(12);

    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0);
    EXPECT_EQ(s.Format("#{alternate_on}"), "0");
    EXPECT_TRUE(s.WaitForText("Ende der Vorstellung"));
}

TEST_F(ScreenTerminalE2E, TheLineEditorInTheTerminal) {
    TmuxSession& s = Start();
    s.SendKeys({"e"});
    ASSERT_TRUE(s.WaitForText("[Eingabe]"));
    EXPECT_EQ(s.Format("#{cursor_flag}"), "1") << "visible while the editor waits";
    // Right comes first because a character typed as the first key would replace 1234. The 9 then
    // goes in behind the 1, giving 19234. The x below only closes the help, and ö lands at the
    // kept cursor, giving 19ö234.
    s.SendKeys({"Right", "9", "F1"});
    EXPECT_TRUE(s.WaitForText("Alt-BackSpace: Undo")) << s.Capture();
    EXPECT_TRUE(s.WaitForText("Ctrl-→:        Wort rechtst"));
    s.SendKeys({"x"});
    EXPECT_TRUE(s.WaitForTextGone("[Help]"));
    s.SendText("ö");
    s.SendKeys({"Enter"});
    EXPECT_TRUE(s.WaitForText("Ergebnis: 19ö234")) << s.Capture();
    EXPECT_TRUE(s.WaitForTextGone("[Eingabe]"));
    EXPECT_EQ(s.Format("#{cursor_flag}"), "0") << "hidden again";
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0);
}

TEST_F(ScreenTerminalE2E, ATooSmallTerminalSaysSoAndComesBackWhole) {
    TmuxSession& s = Start(true);
    s.Resize(50, 15);
    EXPECT_TRUE(s.WaitForText("Fenster zu klein")) << s.Capture();
    EXPECT_EQ(s.Capture().find("Börse Grüße"), std::string::npos) << "nothing cropped shows";
    // Keys still work while the terminal is too small; what they draw waits in the cells.
    s.SendKeys({"F1"});
    s.Resize(100, 30);
    EXPECT_TRUE(s.WaitForText("Ecke unten")) << s.Capture();
    EXPECT_TRUE(s.WaitForText("Taste 0 59 0")) << s.Capture();
    EXPECT_TRUE(s.WaitForText("Börse Grüße"));
    EXPECT_EQ(s.Capture().find("Fenster zu klein"), std::string::npos);
    EXPECT_EQ(s.Row(25).substr(0, 9), "└──");
    EXPECT_EQ(s.Row(26), "") << "the screen keeps its 25 rows";
    s.Resize(80, 25);
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0);
    EXPECT_EQ(s.Format("#{alternate_on}"), "0");
}

TEST_F(ScreenTerminalE2E, TheTerminalIsRestoredOnEveryWayOut) {
    struct Way {
        const char* name;
        int signal;       // sent from outside, or 0
        const char* key;  // typed, or nullptr
        int exit_code;    // -1: any but 0
    };
    // A shell reports death by signal as 128 plus its number, so SIGTERM, 15, is expected as 143.
    const Way ways[] = {
        {"normal end", 0, "M-x", 0},
        {"SIGTERM", SIGTERM, nullptr, 128 + SIGTERM},
        {"SIGINT", SIGINT, nullptr, 128 + SIGINT},
        {"SIGHUP", SIGHUP, nullptr, 128 + SIGHUP},
        {"fatal error", 0, "f", 3},
        {"crash", 0, "p", -1},  // whatever the sanitizer makes of it
    };
    // The blank or line edge required before each word rejects "-icanon" and "-echo", the
    // switched-off forms. [\s\S] is used because a dot would not cross line breaks. The pattern
    // needs icanon to be printed before echo.
    static const std::regex cooked("(^|\\s)icanon(\\s|$)[\\s\\S]*(^|\\s)echo(\\s|$)");
    for (const Way& w : ways) {
        TmuxSession& s = Start(true, true);
        ASSERT_EQ(s.Format("#{alternate_on}"), "1") << w.name;
        if (w.signal != 0) {
            // The pane's own process is the wrapping shell, so the signal needs the number the
            // program wrote. DemoPid yields 0 if there is none, and kill with 0 would hit the
            // test's own process group.
            const pid_t pid = DemoPid();
            ASSERT_GT(pid, 0);
            ::kill(pid, w.signal);
        } else {
            s.SendKeys({w.key});
        }
        ASSERT_TRUE(s.WaitForText("EXIT=", 10000)) << w.name << "\n" << s.Capture();
        // The terminal's modes are printed after the exit code: wait for all of them.
        ASSERT_TRUE(s.WaitForText("STTY-END", 10000)) << w.name << "\n" << s.Capture();
        const std::string screen = s.Capture();
        // The 5 skips "EXIT=", and atoi stops at the line's end.
        const int code = std::atoi(screen.c_str() + screen.find("EXIT=") + 5);
        if (w.exit_code >= 0) {
            EXPECT_EQ(code, w.exit_code) << w.name;
        } else {
            EXPECT_NE(code, 0) << w.name;
        }
        EXPECT_EQ(s.Format("#{alternate_on}"), "0") << w.name;
        EXPECT_EQ(s.Format("#{cursor_flag}"), "1") << w.name;
        EXPECT_TRUE(std::regex_search(screen, cooked)) << w.name << ": echo and line mode\n"
                                                       << screen;
        // The title was drawn on the alternate screen, so it must vanish with it.
        EXPECT_EQ(screen.find("Mardun-Demo"), std::string::npos) << w.name;
        // Assigning a new session in Start would build it before destroying the old one. The reset
        // ends the old one first, and s is dangling from here on.
        session_.reset();
    }
}

}  // namespace
}  // namespace mardun::testing
