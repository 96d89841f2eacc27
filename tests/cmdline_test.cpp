// The command line of the built program, run without a terminal in a program
// directory of its own (a copy of the executable beside its files).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/depot_store.h"
#include "core_test_util.h"
#include "platform/program_lock.h"
#include "process_util.h"

namespace mardun {
namespace {

namespace fs = std::filesystem;

class CommandLine : public testing::ProgramDirTest {
  protected:
    void SetUp() override {
        testing::ProgramDirTest::SetUp();
        std::vector<TAktie> holdings;
        for (auto [wkn, depot] : {std::pair{"222222", 1}, {"111111", 1}, {"333333", 2}}) {
            holdings.push_back(testing::MakeHolding(
                {.wkn = wkn, .waehrung = "", .name = "Aktie", .depot = depot}));
        }
        WriteTwoDepotProgramDir("SORTIEREN 1\r\n", holdings);
    }

    testing::ProcessResult Run(const std::vector<std::string>& args) {
        return testing::RunProcess(dir_.Path("mardun"), args, dir_.Dir());
    }
    std::string Log() const { return dir_.Read("Mardun.Log"); }
};

TEST_F(CommandLine, ListExportOfAnExistingDepotEndsTheRun) {
    const auto r = Run({"/el1"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string list = dir_.Read("d.Standard.Liste");
    ASSERT_FALSE(list.empty());
    // Sorted by the configured order before the export.
    EXPECT_LT(list.find("111111"), list.find("222222"));
    EXPECT_EQ(list.find("333333"), std::string::npos);

    const auto sms = Run({"/ES2"});
    EXPECT_EQ(sms.exit_code, 0);
    EXPECT_TRUE(dir_.Exists("d.Zwei.SMS"));
}

TEST_F(CommandLine, MissingDepotsAndBadNumbers) {
    const std::string account_usage =
        "/ejJJJJ - JJJJ = Jahr - Buchungen des Jahres schreiben und beenden, z.B. mardun "
        "/ej2026\n";
    struct Case {
        const char* arg;
        std::string output;
        int exit_code;
    } cases[] = {
        {"/el3", "", 0},  // depot 3 does not exist: nothing written, nothing said
        {"/el0", "", 0},
        {"/elX", "Fehler beim Exportieren, Parameter ist: /ELX\n", 0},
        {"/es", "Fehler beim Exportieren, Parameter ist: /ES\n", 0},
        // An account needs a year: a usage error.
        {"/ejabc", account_usage, 1},
        {"/ej", account_usage, 1},
        {"/EJ20", account_usage, 1},
    };
    for (const auto& c : cases) {
        const auto r = Run({c.arg});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arg;
        EXPECT_EQ(r.output, c.output) << c.arg;
    }
    for (const auto& entry : fs::directory_iterator(dir_.Dir())) {
        EXPECT_NE(entry.path().filename().string().rfind("d.", 0), 0u) << entry.path();
    }
}

TEST_F(CommandLine, TheFileNameIsUsedAsTyped) {
    fs::create_directory(dir_.Path("Out"));
    const auto r = Run({"/El2" + dir_.Path("Out/Meine.Liste")});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(dir_.Read("Out/Meine.Liste").find("333333"), std::string::npos);

    // A file that cannot be created is reported, and the exit code says it to cron.
    const auto bad = Run({"/el2" + dir_.Path("nowhere/x.Liste")});
    EXPECT_EQ(bad.exit_code, 4);
    EXPECT_NE(bad.output.find("Fehler beim Exportieren, Parameter ist: "), std::string::npos);
}

TEST_F(CommandLine, ReturnsReportCoversEveryDepotAndSaysWhenItCannotBeWritten) {
    const auto r = Run({"/er"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string report = dir_.Read("Rendite.txt");
    for (const char* part : {"Depot 1: Standard", "Depot 2: Zwei", "Alle Depots gesamt"}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    }
    // Holdings without money in them have no figures: the UTF-8 dash, and why.
    EXPECT_NE(report.find("\xE2\x80\x93 Depot gesamt: "), std::string::npos) << report;

    const auto bad = Run({"/ER" + dir_.Path("nowhere/Rendite.txt")});
    EXPECT_EQ(bad.exit_code, 4);
    EXPECT_NE(bad.output.find("Fehler beim Exportieren, Parameter ist: "), std::string::npos);
}

TEST_F(CommandLine, NoWGetIsLoggedOnlyWhenSeenBeforeTheExport) {
    Run({"/nowget", "/el1"});
    EXPECT_NE(Log().find(" noweget\r\n"), std::string::npos);
    dir_.Write("Mardun.Log", "");
    Run({"/el1", "/NOWGETx"});
    EXPECT_EQ(Log().find("noweget"), std::string::npos);
}

TEST_F(CommandLine, UsageTextComesAfterTheConfiguration) {
    const auto r = Run({"/help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output,
              "Mardun Parameter:\n"
              "\n"
              "/nowget = wget.cmd nicht schreiben\n"
              "/elx  - x = Depot Nummer (1..9) - Liste mit Depot x schreiben und beenden\n"
              "/esx  - x = Depot Nummer (1..9) - SMS-Liste mit Depot x schreiben und beenden\n"
              "z.B. mardun /el1\n");
    fs::remove(dir_.Path("Mardun.Cfg"));
    const auto no_config = Run({"/?"});
    EXPECT_EQ(no_config.exit_code, 1);
    EXPECT_EQ(no_config.output.find("Mardun Parameter:"), std::string::npos);
}

TEST_F(CommandLine, HelpListsEveryOption) {
    const auto r = Run({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* option :
         {"/nowget", "/w ", "/elx", "/esx", "/ejJJJJ", "/er[Datei]", "--help", "--version"}) {
        EXPECT_NE(r.output.find(std::string("\n") + option), std::string::npos) << option;
    }
}

TEST_F(CommandLine, AccountBesideARunningSessionAndAJournalThatCannotBeRead) {
    // The account only reads the journal: it runs while a session holds the lock.
    dir_.Write("Buchungen.csv",
               "Datum;Art;Depot;WKN;Symbol;Name;Stück;Kurs;Währung;Faktor;Erlös EUR;Einstand "
               "EUR;Gewinn EUR;Tage gehalten\r\n"
               "02.05.2026;Dividende;Zwei;DDD444;;Delta AG;50;;EUR;;30,00;0,00;30,00;90\r\n");
    ASSERT_EQ(TakeProgramLock(dir_.Path("Mardun.Lock"), 0), LockResult::kTaken);
    const auto beside = Run({"/ej2026"});
    ReleaseProgramLock();
    EXPECT_EQ(beside.exit_code, 0) << beside.output;
    EXPECT_NE(dir_.Read("Buchungen.2026.txt").find("DDD444 Del"), std::string::npos);

    // A journal that is there but cannot be read is no empty year: exit 3 and a line
    // naming it, as for "Depot.Dat"; no account file.
    fs::remove(dir_.Path("Buchungen.csv"));
    ASSERT_EQ(::mkfifo(dir_.Path("Buchungen.csv").c_str(), 0644), 0);
    const auto fifo = Run({"/ej2025"});
    EXPECT_EQ(fifo.exit_code, 3);
    EXPECT_NE(fifo.output.find("ReadJournal"), std::string::npos) << fifo.output;
    EXPECT_NE(fifo.output.find("Buchungen.csv"), std::string::npos) << fifo.output;
    EXPECT_FALSE(dir_.Exists("Buchungen.2025.txt"));
}

TEST_F(CommandLine, WithoutATerminalTheScreenDoesNotOpen) {
    const auto r = Run({"/x"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.output.find("Terminal"), std::string::npos);
    // The start-up work was done: quotes applied and the depot saved.
    EXPECT_TRUE(dir_.Exists("Depot.Dat"));
}

}  // namespace
}  // namespace mardun
