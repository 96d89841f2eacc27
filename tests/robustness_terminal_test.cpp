// A save that fails while the full screen is open: the program in a real terminal
// (tmux), its closing save made to fail by the fault shim. The user gets a window
// with a retry instead of the end of the program, the depot file stays as the last
// good save left it until the retry, and the terminal is usable afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "core/aktie.h"
#include "core/depot_store.h"
#include "core_test_util.h"
#include "platform/error_text.h"
#include "tmux_session.h"

namespace mardun {
namespace {

namespace fs = std::filesystem;
using testing::TmuxOptions;
using testing::TmuxSession;

std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

class RobustnessTerminal : public testing::ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
        // Depot 2's holding between depot 1's: the closing save of depot 1 puts it
        // first, so that save would write a file different from the start-up save's.
        std::vector<TAktie> holdings;
        for (auto [wkn, depot] : {std::pair{"840400", 1}, {"723610", 2}, {"519000", 1}}) {
            holdings.push_back(testing::MakeHolding(
                {.wkn = wkn, .waehrung = "", .name = std::string("Aktie ") + wkn, .depot = depot}));
        }
        WriteTwoDepotProgramDir("SORTIEREN 1\r\n", holdings);
    }
};

TEST_F(RobustnessTerminal, FailedClosingSaveAsksAndARetrySaves) {
    const std::string dir = fs::canonical(dir_.Dir()).string();
    // Rename 1 of "Depot.$$$" is the start-up save, rename 2 the closing one: the disk
    // is full then, and free again at the retry (rename 3).
    const std::string script = std::string("LD_PRELOAD='") + MARDUN_FAULT_SHIM +
                               "' ASAN_OPTIONS=verify_asan_link_order=0 MARDUN_FAULT_CALL=rename "
                               "MARDUN_FAULT_PATH='Depot.$$$' MARDUN_FAULT_AT=2 "
                               "MARDUN_FAULT_ERROR=ENOSPC ./mardun; echo \"rc=$?\"; "
                               "echo \"STTY: $(stty -a | tr '\\n' ' ')\"; sleep 60";
    TmuxOptions options;
    options.dir = dir;
    options.cols = 100;
    TmuxSession s({"/bin/sh", "-c", script}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();
    const std::string after_start = dir_.Read("Depot.Dat");

    s.SendKeys({"M-x"});
    // The window names the file and the system's text; the program does not end.
    ASSERT_TRUE(s.WaitForText("iederholen")) << s.Capture();
    const std::string window = s.Capture();
    EXPECT_NE(window.find("[Fehler]"), std::string::npos) << window;
    EXPECT_NE(window.find(dir + "/Depot.Dat"), std::string::npos) << window;
    EXPECT_NE(window.find(SystemErrorText(ENOSPC)), std::string::npos) << window;
    EXPECT_EQ(dir_.Read("Depot.Dat"), after_start);
    EXPECT_FALSE(dir_.Exists("Depot.$$$"));

    s.AnswerWindow("w");
    // The shell stays a while behind the program, so that the pane still shows the
    // terminal's state as the program left it.
    ASSERT_TRUE(s.WaitForText("STTY: ", 10000)) << s.Capture();
    const std::string pane = s.Tmux({"capture-pane", "-p", "-J", "-t", "main"});
    EXPECT_NE(pane.find("rc=0"), std::string::npos) << pane;

    // The terminal as a shell needs it: normal screen, canonical input with echo.
    EXPECT_EQ(s.Format("#{alternate_on}"), "0");
    EXPECT_EQ(s.Format("#{cursor_flag}"), "1");
    const std::size_t at = pane.find("STTY: ");
    ASSERT_NE(at, std::string::npos) << pane;
    const std::set<std::string> modes = Words(pane.substr(at + 6));
    for (const char* on : {"icanon", "echo", "isig", "icrnl", "opost"}) {
        EXPECT_TRUE(modes.count(on)) << on << " in " << pane.substr(at);
    }

    // The retry saved: depot 1's holdings now follow depot 2's, and all three load.
    EXPECT_NE(dir_.Read("Depot.Dat"), after_start);
    EXPECT_FALSE(dir_.Exists("Depot.$$$"));
    ReadAktien(0);
    ASSERT_EQ(HoldingCount(), 3);
    EXPECT_EQ(Holding(1).Depot, 2);
}

// One session per directory, and a termination that loses nothing: a second start
// is refused with exit 5 while the first goes on; a depot named in the first is in
// "Depot.kq" at once, so SIGTERM (exit 143) does not lose it.
TEST_F(RobustnessTerminal, SecondSessionIsRefusedAndTerminationKeepsTheNewDepot) {
    const std::string dir = fs::canonical(dir_.Dir()).string();
    TmuxOptions options;
    options.dir = dir;
    TmuxSession s({"/bin/sh", "-c", "echo $$ > session.pid; exec ./mardun"}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();

    const std::string second = "cd '" + dir + "' && ./mardun > second.out 2>&1 < /dev/null";
    const int status = std::system(second.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(dir_.Read("second.out"), "Mardun l\xC3\xA4uft bereits in diesem Verzeichnis.\n");

    // The first session still answers: depot 3 is named in the depot dialog.
    ASSERT_TRUE(s.PressEach({"d"})) << s.Capture();
    ASSERT_TRUE(s.PressEach({"Down", "Down", "Enter"})) << s.Capture();
    s.SendText("Drei");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("Drei")) << s.Capture();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("Drei")) << s.Capture();

    const pid_t pid = std::stoi(dir_.Read("session.pid"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(s.WaitForExit(), 143);
    EXPECT_EQ(s.Format("#{alternate_on}"), "0");
    ReadDepotNames(false);
    EXPECT_EQ(DepotName(3), "Drei");
}

}  // namespace
}  // namespace mardun
