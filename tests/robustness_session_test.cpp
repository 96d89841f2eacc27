// The built program under the everyday events and attacks that used to cost the user
// work: a hang-up after committed changes, exports from cron beside a session, files
// that are directories or links where the program writes, special files where it
// reads, control bytes in names, a program directory that cannot be written. Each
// group runs the real executable (in tmux where it needs a terminal) on a temporary
// program directory and looks at the files afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calendar/calendar.h"
#include "core/depot_store.h"
#include "core_test_util.h"
#include "platform/error_text.h"
#include "process_util.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

namespace fs = std::filesystem;

// Bytes below 0x20 and DEL, except the CR LF pairs a text format ends its lines with.
std::string ControlBytesIn(const std::string& text) {
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c == '\n') continue;
        if (c < 0x20 || c == 0x7f) found += "\\x" + std::to_string(c);
    }
    return found;
}

std::string ReadFileOrEmpty(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RobustnessSession : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
        dir_path_ = fs::canonical(dir_.Dir()).string();
    }

    void WriteDir(const std::string& config = "SORTIEREN 1\r\n") {
        WriteTwoDepotProgramDir(
            config, {EndToEndStock("BBB222", "Beta AG", 1), EndToEndStock("AAA111", "Alpha AG", 1),
                     EndToEndStock("ZZZ999", "Zeta AG", 2)});
    }

    TmuxSession Start(const std::string& shell_line) const {
        TmuxOptions options;
        options.dir = dir_path_;
        return TmuxSession({"/bin/sh", "-c", shell_line}, options);
    }

    // The holdings of "Depot.Dat" as the next start loads them; the file is whole.
    std::vector<TAktie> Saved() const {
        const std::string bytes = dir_.Read("Depot.Dat");
        EXPECT_EQ(bytes.size() % kAktieSize, 0u);
        return DecodeRecords(bytes);
    }

    static const TAktie* Find(const std::vector<TAktie>& all, const std::string& wkn) {
        for (const TAktie& a : all) {
            if (a.WKN == wkn) return &a;
        }
        return nullptr;
    }

    std::string dir_path_;
};

// A change saved with the form, a depot created and a holding bought into it: then
// the terminal hangs up (or the process is terminated). All of it is there at the
// next start, and the program ended with 128 + the signal.
TEST_F(RobustnessSession, HangUpOrTerminationKeepsEveryCommittedChange) {
    for (const int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        for (const char* name : {"mardun", "Depot.Dat", "Depot.kq", "session.pid"}) {
            fs::remove(dir_.Path(name));
        }
        WriteDir();
        TmuxSession s = Start("echo $$ > session.pid; exec ./mardun");
        ASSERT_TRUE(s.Started());
        ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();

        // Alpha (the first row) gets 77 units.
        s.SendKeys({"Enter"});
        ASSERT_TRUE(s.WaitForText("[Aktie ändern]")) << s.Capture();
        s.SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
        s.SendText("77");
        s.SendKeys({"M-s"});
        ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG      40.00     77")) << s.Capture();

        // Depot 3 "Drei", and a holding bought there.
        s.SendKeys({"d"});
        ASSERT_TRUE(s.WaitForText("[Depot auswählen]"));
        ASSERT_TRUE(s.PressEach({"Down", "Down", "Enter"}));
        s.SendText("Drei");
        s.SendKeys({"Enter", "3"});
        ASSERT_TRUE(s.WaitForText("Depot: Drei")) << s.Capture();
        s.SendKeys({"IC"});
        ASSERT_TRUE(s.WaitForText("[Aktie kaufen]"));
        s.SendText("CCC333");
        s.SendKeys({"Tab", "Tab"});
        s.SendText("f");
        s.SendKeys({"Tab"});
        s.SendText("Gamma AG");
        s.SendKeys({"Tab"});
        s.SendText("12,5");
        s.SendKeys({"Tab", "Tab"});
        s.SendText("1.2.2001");
        s.SendKeys({"Tab"});
        s.SendText("10");
        s.SendKeys({"M-s"});
        ASSERT_TRUE(s.WaitForText("CCC333 Gamma AG")) << s.Capture();

        // A form half typed when the signal comes is dropped.
        s.SendKeys({"Enter"});
        ASSERT_TRUE(s.WaitForText("[Aktie ändern]"));
        s.SendText("XXX");

        ASSERT_EQ(::kill(std::stoi(dir_.Read("session.pid")), sig), 0);
        EXPECT_EQ(s.WaitForExit(), 128 + sig);

        ReadDepotNames(false);
        EXPECT_EQ(DepotName(3), "Drei");
        const std::vector<TAktie> saved = Saved();
        ASSERT_EQ(saved.size(), 4u);
        const TAktie* alpha = Find(saved, "AAA111");
        const TAktie* gamma = Find(saved, "CCC333");
        ASSERT_NE(alpha, nullptr);
        ASSERT_NE(gamma, nullptr);
        EXPECT_EQ(alpha->Stueckzahl, 77);
        EXPECT_EQ(gamma->Depot, 3);
        EXPECT_EQ(gamma->Name, "Gamma AG");
        EXPECT_EQ(gamma->Stueckzahl, 10);
        ResetDepotStore();
    }
}

// Cron exports the list every few seconds while the user reads the quotes again and
// again: no export fails, the session goes on to a normal end, the depot file is whole.
TEST_F(RobustnessSession, ExportLoopsBesideASessionPressingR) {
    WriteDir();
    TmuxSession s = Start("./mardun");
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();

    // Two loops at once, as two cron jobs would: they also meet each other.
    constexpr int kRunsPerLoop = 4;
    std::vector<int> codes[2];
    std::vector<std::string> outputs[2];
    std::atomic<int> loops_done{0};
    std::vector<std::thread> loops;
    for (int loop = 0; loop < 2; ++loop) {
        loops.emplace_back([&, loop] {
            for (int run = 0; run < kRunsPerLoop; ++run) {
                const ProcessResult r = RunProcess(dir_path_ + "/mardun", {"/el1"}, dir_path_);
                codes[loop].push_back(r.exit_code);
                outputs[loop].push_back(r.output);
            }
            ++loops_done;
        });
    }
    int presses = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && loops_done < 2) {
        s.SendKeys({"r"});
        ++presses;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    for (auto& t : loops) t.join();
    EXPECT_GT(presses, 5);
    for (int loop = 0; loop < 2; ++loop) {
        ASSERT_EQ(codes[loop].size(), static_cast<std::size_t>(kRunsPerLoop));
        for (int run = 0; run < kRunsPerLoop; ++run) {
            EXPECT_EQ(codes[loop][run], 0) << outputs[loop][run];
        }
    }
    EXPECT_NE(dir_.Read("d.Standard.Liste").find("Alpha AG"), std::string::npos);

    ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(10000), 0) << s.Capture();
    EXPECT_EQ(Saved().size(), 3u);
}

// Targets that are directories where the program writes: the export of the menu, the
// command file, the URL file and the bookmark backup written at Alt-X. Each says so
// in a window naming the file; the session goes on and ends normally.
TEST_F(RobustnessSession, TargetThatIsADirectoryShowsAWindowAndTheSessionGoesOn) {
    dir_.Write("bookmarks.html", "<DL><p>\r\n</DL><p>\r\n");
    WriteDir("SORTIEREN 1\r\nBOOKMARKS " + dir_path_ + "/bookmarks.html\r\n");
    for (const char* name : {"d.Standard.html", "WGet.Cmd", "URL", "Bookmark.Htm"}) {
        fs::create_directory(dir_.Path(name));
    }
    TmuxSession s = Start("./mardun; echo \"rc=$?\"; sleep 60");
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard")) << s.Capture();

    s.SendKeys({"e"});
    ASSERT_TRUE(s.WaitForText("[Kurse exportieren]"));
    s.SendKeys({"h"});
    ASSERT_TRUE(s.WaitForText("[Fehler]")) << s.Capture();
    EXPECT_TRUE(s.WaitForText("d.Standard.html")) << s.Capture();
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForTextGone("[Fehler]")) << s.Capture();

    // The session goes on: a change is saved as ever.
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Aktie ändern]")) << s.Capture();
    s.SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    s.SendText("55");
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG      40.00     55")) << s.Capture();

    s.SendKeys({"M-x"});
    for (const char* name : {"WGet.Cmd", "URL", "Bookmark.Htm"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(s.WaitForText(dir_path_ + "/" + name, 10000)) << s.Capture();
        EXPECT_TRUE(s.WaitForText(SystemErrorText(EISDIR))) << s.Capture();
        s.AnswerWindow("Space");
        ASSERT_TRUE(s.WaitForTextGone(dir_path_ + "/" + name, 10000)) << s.Capture();
    }
    ASSERT_TRUE(s.WaitForText("rc=", 10000)) << s.Capture();
    EXPECT_TRUE(s.WaitForText("rc=0")) << s.Capture();
    EXPECT_EQ(Find(Saved(), "AAA111")->Stueckzahl, 55);
    // The browser's file got the folder all the same.
    EXPECT_NE(dir_.Read("bookmarks.html").find("Mardun</H3>"), std::string::npos);
}

// Links planted at every name the program writes through a temporary file, known
// names and the old fixed ones, before a session that saves, exports, writes the
// command, URL and bookmark files and ends: no link target changes. And under strace,
// every file the run creates is created O_EXCL|O_NOFOLLOW (the log and the lock:
// O_NOFOLLOW), so no name guessed at the moment of the run can serve either.
TEST_F(RobustnessSession, LinksAtTemporaryNamesLeaveTheirTargetsUntouched) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    dir_.Write("bookmarks.html", "<DL><p>\r\n</DL><p>\r\n");
    WriteDir("SORTIEREN 1\r\nBOOKMARKS " + dir_path_ + "/bookmarks.html\r\n");
    fs::create_directory(dir_.Path("victim"));
    const std::vector<std::string> names = {
        "Depot.$$$",          "Depot.kq.tmp",      "WGet.Cmd.tmp", "URL.tmp",
        "d.Standard.txt.tmp", "Bookmarks.Temp",    "Bookmark.Htm", "Depot.Dat.tmp",
        "d.Standard.csv.tmp", "bookmarks.html.tmp"};
    for (const std::string& name : names) {
        dir_.Write("victim/" + name, "precious " + name);
        fs::create_symlink(dir_.Path("victim/" + name), dir_.Path(name));
    }
    TmuxSession s =
        // LeakSanitizer cannot run under ptrace: without this a sanitizer build ends 1.
        Start(
            "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat,creat "
            "-e signal=none -o trace.txt ./mardun");
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard", 20000)) << s.Capture();
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Aktie ändern]", 10000)) << s.Capture();
    s.SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    s.SendText("66");
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG      40.00     66", 10000)) << s.Capture();
    for (const char* key : {"a", "c"}) {
        s.SendKeys({"e"});
        ASSERT_TRUE(s.WaitForText("[Kurse exportieren]", 10000));
        s.SendKeys({key});
        ASSERT_TRUE(s.WaitForText("d.Standard.", 10000)) << s.Capture();
        ASSERT_TRUE(s.WaitForTextGone("d.Standard.", 10000)) << s.Capture();
    }
    s.SendKeys({"M-x"});
    ASSERT_EQ(s.WaitForExit(20000), 0) << s.Capture();

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dir_.Read("victim/" + name), "precious " + name);
    }
    EXPECT_EQ(Find(Saved(), "AAA111")->Stueckzahl, 66);
    EXPECT_TRUE(dir_.Exists("d.Standard.txt"));
    EXPECT_TRUE(dir_.Exists("WGet.Cmd"));

    // Every create in the program directory, from the trace.
    const std::string trace = dir_.Read("trace.txt");
    int creates = 0;
    std::size_t start = 0;
    while (start < trace.size()) {
        std::size_t end = trace.find('\n', start);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(start, end - start);
        start = end + 1;
        // The program names its files by their full path in the program directory.
        if (line.find("O_CREAT") == std::string::npos) continue;
        if (line.find("\"" + dir_path_ + "/") == std::string::npos) continue;
        ++creates;
        const bool log_or_lock = line.find("Mardun.Log") != std::string::npos ||
                                 line.find("Mardun.Lock") != std::string::npos;
        EXPECT_NE(line.find("O_NOFOLLOW"), std::string::npos) << line;
        if (!log_or_lock) {
            EXPECT_NE(line.find("O_EXCL"), std::string::npos) << line;
        }
    }
    EXPECT_GT(creates, 8) << trace;
}

// A fund page that is a FIFO and a rate file that is /dev/zero, read by a whole start
// (the export's start reads every quote file): the run ends at once, the log says
// what it skipped, the export is written.
TEST_F(RobustnessSession, SpecialFilesAsQuoteFilesDoNotHangTheStart) {
    TAktie fund = EndToEndStock("847101", "Fonds", 1);
    fund.Boerse = "DFK";
    TAktie dollar = EndToEndStock("AAPL", "Apple", 1);
    dollar.Symbol = "AAPL";
    dollar.Waehrung = "USD";
    WriteTwoDepotProgramDir("SORTIEREN 1\r\n", {fund, dollar});
    ASSERT_EQ(::mkfifo(dir_.Path("847101.DFK").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir_.Path("USD.EUR"));

    const auto begin = std::chrono::steady_clock::now();
    const ProcessResult r =
        RunProcess("/usr/bin/timeout", {"30", dir_path_ + "/mardun", "/el1"}, dir_path_);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begin)
            .count();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_LT(seconds, 10);
    EXPECT_TRUE(dir_.Exists("d.Standard.Liste"));
    const std::string log = dir_.Read("Mardun.Log");
    EXPECT_NE(log.find(SystemErrorText(EINVAL)), std::string::npos) << log;
}

// Names holding a terminal's title sequence, a bell, CR LF and DEL: none of those
// bytes reaches standard output or error, the log, or any text export; each list line
// stays one line.
TEST_F(RobustnessSession, ControlBytesInNamesReachNoOutput) {
    const std::string evil = "Evil\x1b]0;pwn\x07\r\nAG\x7f";
    TAktie a = EndToEndStock("AAA111", evil, 1);
    TAktie b = EndToEndStock("BBB222", "Beta", 1);
    b.Symbol = "B\x1b[2J";
    b.Waehrung = "U\x1bS";  // the rate file's name is refused, and the log says so
    WriteTwoDepotProgramDir("SORTIEREN 1\r\n", {a, b});

    std::string out;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"/el1"}, {"/es1"}, {"/el1nix/da\x1b]0;y\x07.Liste"}}) {
        const ProcessResult r = RunProcess(dir_path_ + "/mardun", args, dir_path_);
        out += r.output;
    }
    for (const char* writer : {"text", "csv", "wget"}) {
        const ProcessResult r = RunProcess(MARDUN_SAVE_DRIVER, {dir_path_, writer}, dir_path_);
        out += r.output;
    }
    EXPECT_EQ(ControlBytesIn(out), "") << out;
    const std::string log = dir_.Read("Mardun.Log");
    EXPECT_NE(log.find("U?S"), std::string::npos) << log;
    EXPECT_EQ(ControlBytesIn(log), "") << log;

    std::vector<std::string> exports;
    for (const auto& entry : fs::directory_iterator(dir_.Dir())) {
        const std::string name = entry.path().filename().string();
        for (const char* ext : {".txt", ".Liste", ".SMS", ".csv"}) {
            if (name.ends_with(ext)) exports.push_back(name);
        }
    }
    EXPECT_EQ(exports.size(), 4u);
    for (const std::string& name : exports) {
        SCOPED_TRACE(name);
        const std::string text = dir_.Read(name);
        // The short message keeps three letters of a name.
        const char* shown = name.ends_with(".SMS") ? "EVI+" : "Evil?]0;pwn???AG?";
        EXPECT_NE(text.find(shown), std::string::npos) << text;
        EXPECT_EQ(ControlBytesIn(text), "") << text;
    }
}

// A program directory that cannot be written (a read-only bind mount over it, in a
// mount namespace of its own; named by MARDUN_HOME, since an executable's directory
// that cannot be written is not taken as the program directory at all): the screen starts and says
// so, a change is kept in memory with the retry window, Alt-X asks before it ends; an export from
// the command line still writes to a writable target elsewhere.
TEST_F(RobustnessSession, ReadOnlyProgramDirectory) {
    WriteDir();
    const std::string elsewhere = fs::canonical(dir_.Dir()).parent_path().string() + "/" +
                                  fs::path(dir_path_).filename().string() + ".out";
    fs::create_directory(elsewhere);
    const std::string mount = "mount --bind '" + dir_path_ + "' '" + dir_path_ +
                              "' && mount -o remount,bind,ro '" + dir_path_ + "'";
    const int probe = std::system(("unshare -m sh -c \"" + mount + "\" > /dev/null 2>&1").c_str());
    if (probe != 0) {
        fs::remove_all(elsewhere);
        GTEST_SKIP() << "no read-only bind mount here (unshare -m and mount need "
                        "CAP_SYS_ADMIN); the read-only directory was not tried";
    }
    const std::string before = dir_.Read("Depot.Dat");

    const ProcessResult r = RunProcess("/usr/bin/unshare",
                                       {"-m", "sh", "-c",
                                        mount + " && MARDUN_HOME='" + dir_path_ +
                                            "' ./mardun /el1" + elsewhere + "/list.Liste 2>&1"},
                                       dir_path_);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(ReadFileOrEmpty(elsewhere + "/list.Liste").find("Alpha AG"), std::string::npos);

    TmuxSession s = Start("unshare -m sh -c \"" + mount + " && MARDUN_HOME='" + dir_path_ +
                          "' exec ./mardun 2>/dev/null\"; echo \"rc=$?\"; sleep 60");
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Nur lesen: " + SystemErrorText(EROFS))) << s.Capture();
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForTextGone("Nur lesen")) << s.Capture();

    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Aktie ändern]")) << s.Capture();
    s.SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    s.SendText("33");
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForText("iederholen")) << s.Capture();
    EXPECT_TRUE(s.WaitForText(dir_path_ + "/Depot.Dat")) << s.Capture();
    s.AnswerWindow("a");
    // The change stays on the screen, in memory.
    ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG      40.00     33")) << s.Capture();

    s.SendKeys({"M-x"});
    ASSERT_TRUE(s.WaitForText("iederholen")) << s.Capture();
    s.AnswerWindow("a");
    ASSERT_TRUE(s.WaitForText("Ohne Speichern beenden? [J/N]")) << s.Capture();
    s.SendKeys({"j"});
    // The command file cannot be written either; it says so and the end goes on.
    ASSERT_TRUE(s.WaitForText(dir_path_ + "/WGet.Cmd", 10000)) << s.Capture();
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForText("rc=0", 10000)) << s.Capture();
    EXPECT_EQ(dir_.Read("Depot.Dat"), before);
    fs::remove_all(elsewhere);
}

}  // namespace
}  // namespace mardun::testing
