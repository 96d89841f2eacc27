// A bank's file brought in by the built program: through M with its preview (Esc
// writes nothing, Enter the holdings), by /ib twice (the second run adds nothing), and
// killed in the middle of writing the depot (the old file stands).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "platform/cp850.h"
#include "tmux_session.h"

extern char** environ;

namespace mardun::testing {
namespace {

namespace fs = std::filesystem;

std::string FixturePath(const std::string& name) {
    return std::string(MARDUN_SOURCE_DIR) + "/tests/data/import/" + name;
}

struct RunResult {
    int exit_code = -1;
    bool killed = false;
    std::string out;
};

// The program with args in dir, with the environment plus extra; output to a file.
RunResult RunIn(const std::string& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    // The fault shim is preloaded ahead of the sanitizer's runtime, which the runtime
    // refuses unless told not to check, whether or not the caller set options of its own.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.starts_with("LD_PRELOAD=") || v.starts_with("MARDUN_FAULT_") ||
            v.starts_with("TZ=")) {
            continue;
        }
        if (v.starts_with("ASAN_OPTIONS=")) {
            asan = v + ":verify_asan_link_order=0";
            continue;
        }
        env.push_back(v);
    }
    env.push_back(asan);
    env.push_back("TZ=CET-1");
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = {dir + "/mardun"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    const std::string out_path = dir + "/../" + fs::path(dir).filename().string() + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    RunResult r;
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(out_path, std::ios::binary);
    r.out.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(out_path);
    return r;
}

// The records of a depot file without their sequence numbers, which every start renews.
std::string RecordsOf(const std::string& bytes) {
    std::string out;
    for (TAktie a : DecodeRecords(bytes)) {
        a.LfdNr = 0;
        const AktieImage image = a.Encode();
        out.append(image.begin(), image.end());
    }
    return out;
}

class ImportEndToEnd : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        TAktie a = MakeHolding({.wkn = "AAA111", .name = "Alpha AG", .stueckzahl = 10});
        a.Depot = 1;
        WriteTwoDepotProgramDir("", {a});
    }
};

TEST_F(ImportEndToEnd, PreviewInMThenImportAndReadTheDepotBack) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    const std::string before = dir_.Read("Depot.Dat");
    TmuxOptions options;
    options.dir = dir_.Dir();
    options.env["TZ"] = "CET-1";
    TmuxSession s({dir_.Path("mardun")}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard"));

    // Esc in the preview: nothing written.
    s.SendKeys({"m"});
    ASSERT_TRUE(s.WaitForText("[Importieren]"));
    s.SendText(FixturePath("comdirect_depot.csv"));
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Depot importieren]")) << s.Capture();
    EXPECT_TRUE(s.WaitForText("Format: comdirect Depotübersicht (Windows-1252, Trenner ;)"));
    EXPECT_TRUE(s.WaitForText("Zieldepot: 1 Standard"));
    EXPECT_TRUE(s.WaitForText("2 Bestände neu, 0 Verkäufe, 0 Dividenden"));
    EXPECT_TRUE(s.WaitForText("+ Zeile 5: Bestand 25 843002 Münchener Rück AG zu 280,5000 EUR"));
    EXPECT_TRUE(s.WaitForText("- Zeile 7: ohne WKN/ISIN")) << s.Capture();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("[Depot importieren]"));
    EXPECT_EQ(dir_.Read("Depot.Dat"), before);

    // Enter: the holdings are in the table and in the file at once.
    s.SendKeys({"m"});
    ASSERT_TRUE(s.WaitForText("[Importieren]"));
    s.SendText(FixturePath("comdirect_depot.csv"));
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Depot importieren]"));
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForTextGone("[Depot importieren]"));
    EXPECT_TRUE(s.WaitForText("843002")) << s.Capture();
    EXPECT_TRUE(s.WaitForText("A0M8HD"));
    const std::vector<TAktie> records = DecodeRecords(dir_.Read("Depot.Dat"));
    ASSERT_EQ(records.size(), 3u);
    int found = 0;
    for (const TAktie& r : records) {
        if (r.WKN == "843002") {
            ++found;
            EXPECT_EQ(r.Stueckzahl, 25);
            EXPECT_EQ(r.Depot, 1);
            EXPECT_EQ(r.Name, Cp("Münchener Rück AG"));
            EXPECT_NEAR(static_cast<double>(r.Stueckpreis.value()), 280.5, 1e-9);
        }
        if (r.WKN == "A0M8HD") ++found;
    }
    EXPECT_EQ(found, 2);
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0);
}

TEST_F(ImportEndToEnd, ImportTwiceAddsNothingTheSecondTime) {
    const RunResult first = RunIn(dir_.Dir(), {"/ib" + FixturePath("trade_republic.csv") + ",2"});
    ASSERT_EQ(first.exit_code, 0) << first.out;
    EXPECT_NE(first.out.find("Zieldepot: 2 Zwei"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Importiert."), std::string::npos);
    const std::string depot = RecordsOf(dir_.Read("Depot.Dat"));
    const std::string journal = dir_.Read("Buchungen.csv");
    EXPECT_EQ(depot.size(), 3 * kAktieSize);  // Alpha in 1; Apple and the fund in 2
    EXPECT_NE(journal.find(";Verkauf;Zwei;US03783310;"), std::string::npos) << journal;
    EXPECT_NE(journal.find(";Dividende;Zwei;US03783310;"), std::string::npos);
    // The security known to the file only by its ISIN keeps it in the table of securities.
    EXPECT_NE(dir_.Read("Wertpapiere.csv").find("US03783310;US0378331005"), std::string::npos)
        << dir_.Read("Wertpapiere.csv");

    const RunResult second = RunIn(dir_.Dir(), {"/IB" + FixturePath("trade_republic.csv") + ",2"});
    EXPECT_EQ(second.exit_code, 0) << second.out;
    EXPECT_NE(second.out.find("6 Zeilen schon importiert"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Nichts zu importieren."), std::string::npos);
    EXPECT_EQ(RecordsOf(dir_.Read("Depot.Dat")), depot);
    EXPECT_EQ(dir_.Read("Buchungen.csv"), journal);

    // A file it does not understand: exit 1, nothing written.
    dir_.Write("konto.csv", "Buchung;Betrag\n1;2\n");
    const RunResult unknown = RunIn(dir_.Dir(), {"/ibkonto.csv"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_NE(unknown.out.find("Unbekanntes Format"), std::string::npos) << unknown.out;
    EXPECT_EQ(RecordsOf(dir_.Read("Depot.Dat")), depot);
}

TEST_F(ImportEndToEnd, KilledWhileWritingTheDepotLeavesTheOldFiles) {
    const std::string before = dir_.Read("Depot.Dat");
    const std::string file = "/ib" + FixturePath("trade_republic.csv");
    const std::string shim = std::string("LD_PRELOAD=") + MARDUN_FAULT_SHIM;
    // The start saves the depot as well: a traced run on a copy counts the writes of
    // the temporary depot file, and the last of them is the import's.
    const std::string copy = dir_.Dir() + "-copy";
    fs::copy(dir_.Dir(), copy, fs::copy_options::recursive);
    const std::string trace = copy + ".trace";
    const RunResult traced = RunIn(copy, {file},
                                   {shim, "MARDUN_FAULT_CALL=write", "MARDUN_FAULT_AT=0",
                                    "MARDUN_FAULT_PATH=Depot.$$$", "MARDUN_FAULT_TRACE=" + trace});
    ASSERT_EQ(traced.exit_code, 0) << traced.out;
    std::ifstream in(trace);
    int writes = 0;
    for (std::string line; std::getline(in, line);) ++writes;
    fs::remove_all(copy);
    fs::remove(trace);
    ASSERT_GT(writes, 0);

    const RunResult killed =
        RunIn(dir_.Dir(), {file},
              {shim, "MARDUN_FAULT_CALL=write", "MARDUN_FAULT_ERROR=KILL",
               "MARDUN_FAULT_PATH=Depot.$$$", "MARDUN_FAULT_AT=" + std::to_string(writes)});
    EXPECT_TRUE(killed.killed) << killed.out;
    EXPECT_EQ(dir_.Read("Depot.Dat"), before);
    // The journal got its lines before the depot: the marker says where they begin.
    EXPECT_NE(dir_.Read("Buchungen.csv").find(";Verkauf;"), std::string::npos);
    EXPECT_TRUE(dir_.Exists("Import.offen"));

    // The next start takes the lines back, as the depot never got the import.
    dir_.Write("konto.csv", "Buchung;Betrag\n1;2\n");
    const RunResult next = RunIn(dir_.Dir(), {"/ibkonto.csv"});
    EXPECT_EQ(next.exit_code, 1) << next.out;
    EXPECT_FALSE(dir_.Exists("Import.offen"));
    EXPECT_EQ(dir_.Read("Buchungen.csv").find(";Verkauf;"), std::string::npos);
    EXPECT_EQ(RecordsOf(dir_.Read("Depot.Dat")), RecordsOf(before));
    EXPECT_FALSE(dir_.Exists("Import-IDs.csv"));

    // Imported again, whole and once.
    const RunResult again = RunIn(dir_.Dir(), {file});
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_EQ(DecodeRecords(dir_.Read("Depot.Dat")).size(), 3u);
    const std::string journal = dir_.Read("Buchungen.csv");
    const std::size_t first = journal.find(";Verkauf;");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(journal.find(";Verkauf;", first + 1), std::string::npos);
}

}  // namespace
}  // namespace mardun::testing
