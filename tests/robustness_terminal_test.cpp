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

// The lock as the user meets it. A symlink planted at its name is replaced, not
// followed, and the session that replaced it keeps a second one out. A lock file that
// cannot be opened ends every start before it touches anything, with the reason.
TEST_F(RobustnessTerminal, LockCannotBeBypassed) {
    const std::string dir = fs::canonical(dir_.Dir()).string();
    const std::string lock = dir + "/Mardun.Lock";
    dir_.Write("victim", "precious");
    fs::create_symlink(dir + "/victim", lock);
    TmuxOptions options;
    options.dir = dir;
    TmuxSession s({"/bin/sh", "-c", "exec ./mardun"}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    EXPECT_EQ(dir_.Read("victim"), "precious");

    const auto start = [&](const std::string& args) {
        const int status = std::system(
            ("cd '" + dir + "' && ./mardun " + args + " > start.out 2>&1 < /dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(start(""), 5);
    EXPECT_EQ(dir_.Read("start.out"), "Mardun l\xC3\xA4uft bereits in diesem Verzeichnis.\n");
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(10000), 0) << s.Capture();

    fs::remove(lock);
    fs::create_directory(lock);
    const std::string depot = dir_.Read("Depot.Dat");
    const std::string log = dir_.Exists("Mardun.Log") ? dir_.Read("Mardun.Log") : "";
    for (const char* args : {"", "/el1"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(start(args), 5);
        EXPECT_EQ(dir_.Read("start.out"),
                  "Mardun: Sperrdatei kann nicht ge\xC3\xB6"
                  "ffnet werden: " +
                      lock + ": " + SystemErrorText(EISDIR) + "\n");
    }
    EXPECT_EQ(dir_.Read("Depot.Dat"), depot);
    EXPECT_EQ(dir_.Exists("Mardun.Log") ? dir_.Read("Mardun.Log") : "", log);
    EXPECT_FALSE(dir_.Exists("d.Standard.Liste"));
}

// A file size limit (ulimit -f) below the depot file: every save fails with EFBIG and
// is offered again as on a full disk, instead of the process being killed with the
// terminal left raw.
TEST_F(RobustnessTerminal, FileSizeLimitIsAWriteFailure) {
    const std::string dir = fs::canonical(dir_.Dir()).string();
    ASSERT_GT(fs::file_size(dir + "/Depot.Dat"), 512u);
    TmuxOptions options;
    options.dir = dir;
    options.cols = 100;
    // ulimit -f counts blocks of 512 bytes in sh and 1024 in bash: 1 is below either.
    TmuxSession s({"/bin/sh", "-c",
                   "ulimit -f 1; ./mardun; echo \"rc=$?\"; "
                   "echo \"STTY: $(stty -a | tr '\\n' ' ')\"; sleep 60"},
                  options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();
    const std::string depot = dir_.Read("Depot.Dat");

    s.SendKeys({"M-x"});
    ASSERT_TRUE(s.WaitForText("iederholen")) << s.Capture();
    const std::string window = s.Capture();
    EXPECT_NE(window.find(dir + "/Depot.Dat"), std::string::npos) << window;
    EXPECT_NE(window.find(SystemErrorText(EFBIG)), std::string::npos) << window;
    // Every save offered again is given up (the start-up save failed too, so the
    // closing save asks as well): the old file stays.
    bool ended = false;
    for (int windows = 0; windows < 3 && !ended; ++windows) {
        s.AnswerWindow("a");
        ended = s.WaitForText("STTY: ", 3000);
    }
    ASSERT_TRUE(ended) << s.Capture();
    const std::string pane = s.Tmux({"capture-pane", "-p", "-J", "-t", "main"});
    EXPECT_NE(pane.find("rc=0"), std::string::npos) << pane;
    EXPECT_EQ(s.Format("#{alternate_on}"), "0");
    const std::set<std::string> modes = Words(pane.substr(pane.find("STTY: ") + 6));
    for (const char* on : {"icanon", "echo", "isig"}) EXPECT_TRUE(modes.count(on)) << on;
    EXPECT_EQ(dir_.Read("Depot.Dat"), depot);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        EXPECT_NE(entry.path().filename().string(), "Depot.$$$");
    }
}

}  // namespace
}  // namespace mardun
