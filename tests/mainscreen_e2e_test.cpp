// The built program in a real terminal (tmux): start, scrolling, a depot switch,
// discreet mode, the key help, a list export and Alt-X with the banner on the plain
// console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "mainscreen_test_util.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

namespace fs = std::filesystem;

class MainScreenEndToEnd : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
        fs::copy_file(MARDUN_BINARY, dir_.Path("mardun"));
        dir_.Write("Mardun.Cfg", "STEUERFREI 365\r\nSORTIEREN 1\r\n");
        // Depot 1 with more holdings than the list shows, depot 3 with one; no depot 2.
        for (int i = 1; i <= 12; ++i) {
            TAktie a = MakeHolding(std::to_string(100100 + i), "Aktie Nummer " + std::to_string(i));
            AppendHolding(a);
        }
        TAktie third = MakeHolding("333333", "Dritte AG");
        third.Depot = 3;
        AppendHolding(third);
        CurrentDepot = 0;
        SaveDepot();
        DepotName(1) = "Erstes";
        DepotName(3) = "Drittes";
        WriteDepotNames();
    }
};

TEST_F(MainScreenEndToEnd, ScrollSwitchDiscreetHelpExportAndLeave) {
    TmuxOptions options;
    options.dir = dir_.Dir();
    TmuxSession s({dir_.Path("mardun")}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Erstes"));
    EXPECT_TRUE(s.Row(2).starts_with("│WKN Name ")) << s.Row(2);
    EXPECT_TRUE(s.Row(3).starts_with("│100101 Aktie")) << s.Row(3);
    EXPECT_NE(s.Row(4).find("▼"), std::string::npos);

    // Past the tenth row the list scrolls and ▲ shows.
    ASSERT_TRUE(s.PressEach(std::vector<std::string>(10, "Down")));
    ASSERT_TRUE(s.WaitForText("Name: Aktie Nummer 11"));
    EXPECT_TRUE(s.Row(3).starts_with("▲100102 Aktie")) << s.Row(3);
    EXPECT_NE(s.Row(12).find("100111"), std::string::npos);

    // Right skips the missing depot 2.
    s.SendKeys({"Right"});
    ASSERT_TRUE(s.WaitForText("Depot: Drittes"));
    EXPECT_NE(s.Row(3).find("333333 Dritte AG"), std::string::npos);

    // Discreet mode: the units and the holding's value go.
    EXPECT_NE(s.Row(3).find("    10 "), std::string::npos);
    s.SendKeys({"Space"});
    ASSERT_TRUE(s.WaitForTextGone("oder"));
    EXPECT_EQ(s.Row(3).find("    10 "), std::string::npos);

    s.SendKeys({"F1"});
    ASSERT_TRUE(s.WaitForText("[Tastaturbelegung]"));
    EXPECT_TRUE(s.WaitForText("Alt-X  Mardun v0.70 (19.01.2001) beenden"));
    s.SendKeys({"x"});
    ASSERT_TRUE(s.WaitForTextGone("[Tastaturbelegung]"));

    s.SendKeys({"e"});
    ASSERT_TRUE(s.WaitForText("[Kurse exportieren]"));
    s.SendKeys({"l"});
    ASSERT_TRUE(s.WaitForText("d.Drittes.Liste« gespeichert"));
    EXPECT_TRUE(fs::exists(dir_.Path("d.Drittes.Liste")));
    ASSERT_TRUE(s.WaitForTextGone("gespeichert", 6000));

    s.SendKeys({"M-x"});
    // The closing phase saves and writes the command file; under the sanitizers on a
    // busy machine that takes a while.
    EXPECT_EQ(s.WaitForExit(20000), 0) << s.Capture();
    // The banner on the plain console. Only its second line is looked for: the tmux
    // session keeps no history, and tmux then loses the line printed right after the
    // alternate screen ends (a terminal with history shows both).
    EXPECT_TRUE(s.WaitForText("GNU C++")) << s.Capture();
    EXPECT_EQ(s.Format("#{alternate_on}"), "0");
    // Nothing was lost on the way.
    ReadAktien(0);
    EXPECT_EQ(HoldingCount(), 13);
}

}  // namespace

// Pos1/Ende and the page keys move the bar through a list longer than the screen, the
// list scrolled as the arrows leave it.
TEST_F(MainScreenEndToEnd, PagingKeysInALongDepot) {
    TmuxOptions options;
    options.dir = dir_.Dir();
    TmuxSession s({dir_.Path("mardun")}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Erstes"));
    struct Step {
        const char* key;
        const char* detail;
        const char* row3;  // the first list row
    };
    const Step steps[] = {
        {"End", "Name: Aktie Nummer 12", "▲100103 Aktie"},
        {"Home", "Name: Aktie Nummer 1 ", "│100101 Aktie"},
        {"NPage", "Name: Aktie Nummer 11", "▲100102 Aktie"},
        {"NPage", "Name: Aktie Nummer 12", "▲100103 Aktie"},
        {"PPage", "Name: Aktie Nummer 2 ", "▲100102 Aktie"},
        {"PPage", "Name: Aktie Nummer 1 ", "│100101 Aktie"},
    };
    for (const Step& step : steps) {
        s.SendKeys({step.key});
        EXPECT_TRUE(s.WaitForText(step.detail)) << step.key << "\n" << s.Capture();
        EXPECT_TRUE(s.Row(3).starts_with(step.row3)) << step.key << ": " << s.Row(3);
    }
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0);
}

// What the command line prints stays on the normal screen after the program ends, even
// when quote files make the start-up show its progress window.
TEST_F(MainScreenEndToEnd, UsageVersionAndErrorsStayOnTheScreen) {
    dir_.Write("Quotes.GER", "\"100101.F\",110.00,\"1/19/2001\",\"2:05pm\",+5.00\r\n");
    struct Case {
        std::vector<std::string> args;
        int cols;
        int exit_code;
        const char* shown;
    };
    const Case cases[] = {
        {{"/?"}, 80, 0, "/esx  - x = Depot Nummer (1..9) - SMS-Liste mit Depot x schreiben"},
        {{"/h"}, 80, 0, "z.B. mardun /el1"},
        {{"--help"}, 80, 0, "Mardun Parameter:"},
        {{"-V"}, 80, 0, "Mardun v0.70 (19.01.2001)"},
        {{"/elX"}, 80, 0, "Fehler beim Exportieren, Parameter ist: /ELX"},
        {{}, 79, 1010 & 0xFF, "Mardun benoetigt mindestens 80 Spalten!"},  // a shell sees 242
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        TmuxOptions options;
        options.dir = dir_.Dir();
        options.cols = c.cols;
        // The pane is read after the program has ended but while a shell still holds
        // it: tmux scrolls a dead pane by the line of its "Pane is dead" note. The
        // arguments stay arguments, never shell text.
        std::vector<std::string> argv = {"/bin/sh", "-c", "\"$0\" \"$@\"; rc=$?; sleep 2; exit $rc",
                                         dir_.Path("mardun")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        TmuxSession s(argv, options);
        ASSERT_TRUE(s.Started());
        EXPECT_TRUE(s.WaitForText(c.shown, 1500)) << s.Capture();
        EXPECT_EQ(s.Format("#{alternate_on}"), "0");
        EXPECT_EQ(s.WaitForExit(), c.exit_code);
    }
}

}  // namespace mardun::testing
