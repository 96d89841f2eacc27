// The dialogs' keys in the main screen's key loop: what is saved, reloaded and drawn
// after Entf, V, K and I.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "mainscreen/main_loop.h"
#include "mainscreen_test_util.h"
#include "platform/keys.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

// Runs scripted keys through RunMainScreen and compares three places afterwards: the list rows on
// the screen, the holdings in memory and the records in the depot file. Keys have to be queued
// before the call, and each script ends with Alt-X so that the loop returns. The holdings,
// MainView, Config and CurrentDepot are globals that the tests set up and read back directly.
// Tests about saving either decode the file, load it again with ReadAktien, or remove it first and
// see whether it comes back.
class DialogsLoop : public MainScreenTest {
  protected:
    // Depot 1 with A, B, C and depot 3 with X in the file; depot 1 loaded.
    void SetUp() override {
        MainScreenTest::SetUp();
        // The name is what makes depot 3 a valid target: a move to depot 5, which has none here,
        // is refused.
        DepotName(3) = "Drei";
        std::vector<TAktie> all;
        for (const char* wkn : {"AAA", "BBB", "CCC"}) all.push_back(MakeHolding(wkn, "Aktie"));
        TAktie x = MakeHolding("XXX", "Aktie");
        x.Depot = 3;
        all.push_back(x);
        WriteDepots(all, 1);
    }

    // Reads the file itself, so the holdings in memory stay as they are. Sorting makes the result
    // independent of record order, while duplicates are kept: a holding copied into its own depot
    // gives "CCC/1" twice.
    std::vector<std::string> FileSummary() const {
        const std::string bytes = ReadFileText(dir_.Path(kDepotFile));
        std::vector<std::string> out;
        for (const TAktie& a : DecodeRecords(bytes)) {
            out.push_back(a.WKN + "/" + std::to_string(a.Depot));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The first three characters of list rows 1..4.
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        // List row r stands on screen row r + 2, and a row without a holding gives three blanks.
        for (int r = 1; r <= 4; ++r) out.push_back(Text(2, r + 2, 3));
        return out;
    }
    // Column 20 stands for the whole row: the bar is there if the colour is ColorNormal ^
    // ColorInvers.
    std::uint8_t BarAttr(int row) const { return ListAttr(20, row); }
};

TEST_F(DialogsLoop, EntfDeletesTheCurrentHoldingAfterJ) {
    // N first: nothing happens; then J on the second holding.
    console_->PushKeys(
        {ScanKey(kKeyDown), ScanKey(kKeyDel), CharKey('n'), ScanKey(kKeyDel), CharKey('j'), kAltX});
    RunMainScreen();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AAA", "CCC", "   ", "   "}));
    // XXX/3 must survive: saving depot 1 may not drop the other depots' records from the shared
    // file.
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"AAA/1", "CCC/1", "XXX/3"}));
    EXPECT_TRUE(std::filesystem::exists(dir_.Path("WGet.Cmd")));
    // The bar was on row 2 and goes back to the first holding; it does not stay on CCC, which
    // moved up into row 2.
    EXPECT_EQ(MainView.CurrentIndex, 1);
    EXPECT_EQ(BarAttr(1), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(BarAttr(2), Config.ColorNormal);
}

TEST_F(DialogsLoop, MoveSavesAndTheHoldingLeavesTheList) {
    console_->PushKeys({ScanKey(kKeyDown), CharKey('v'), CharKey('3'), kAltX});
    RunMainScreen();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AAA", "CCC", "   ", "   "}));
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"AAA/1", "BBB/3", "CCC/1", "XXX/3"}));
    EXPECT_EQ(MainView.CurrentIndex, 1);
    EXPECT_EQ(BarAttr(1), Config.ColorNormal ^ Config.ColorInvers);
}

TEST_F(DialogsLoop, CopyIntoTheOwnDepotShowsTheHoldingTwice) {
    console_->PushKeys({ScanKey(kKeyDown), ScanKey(kKeyDown), CharKey('K'), CharKey('1'), kAltX});
    RunMainScreen();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AAA", "BBB", "CCC", "CCC"}));
    // The two CCC records stay separate; nothing merges holdings by WKN.
    EXPECT_EQ(FileSummary(),
              (std::vector<std::string>{"AAA/1", "BBB/1", "CCC/1", "CCC/1", "XXX/3"}));
}

TEST_F(DialogsLoop, RefusedMoveSavesNothing) {
    // With the file gone, its absence at the end shows that neither refused move wrote it, nor did
    // leaving with Alt-X.
    std::filesystem::remove(dir_.Path(kDepotFile));
    // Depot 1 is the holding's own and depot 5 does not exist. The blank after each digit closes
    // the error window.
    console_->PushKeys({CharKey('V'), CharKey('1'), CharKey(' '), CharKey('V'), CharKey('5'),
                        CharKey(' '), kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path(kDepotFile)));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AAA", "BBB", "CCC", "   "}));
}

TEST_F(DialogsLoop, InfoShowsTheCurrentHoldingAndLeavesTheScreenAsItWas) {
    Holding(2).Hoechstkurs = 220;
    console_->PushKeys({ScanKey(kKeyDown), CharKey('i'), CharKey('x'), kAltX});
    RunMainScreen();
    const auto& shots = console_->snapshots;
    ASSERT_GE(shots.size(), 4u);
    // Waiting for I, the info window waiting, then the main screen again.
    EXPECT_EQ(shots[2].windows, 1);
    // Kurs 110 against the high of 220: -50 %, (110 - 220) × 10 units.
    EXPECT_NE(shots[2].text.find("Abweichung von Höchstkurs:    -50.00%   -1100.00 EUR"),
              std::string::npos);
    EXPECT_EQ(shots[3].text, shots[1].text);
}

TEST_F(DialogsLoop, HoldingKeysDoNothingInAnEmptyDepot) {
    WriteDepots({}, 1);
    // Removed after WriteDepots, so that a file found at the end could only come from one of the
    // holding keys.
    std::filesystem::remove(dir_.Path(kDepotFile));
    console_->PushKeys({ScanKey(kKeyDel), CharKey('V'), CharKey('K'), CharKey('I'), kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    for (const Snapshot& s : console_->snapshots) EXPECT_EQ(s.windows, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path(kDepotFile)));
}

// Cp turns the UTF-8 literal into the console's one-byte characters, so an umlaut arrives as a
// single key.
void TypeText(SnapshotConsole* console, const std::string& utf8) {
    console->PushText(Cp(utf8));
}

// A and G on a watch-only line open no form: a line says why, and a key closes it.
TEST_F(DialogsLoop, SellAndDividendOnAWatchOnlyLineSayWhyNot) {
    Holding(2).Beobachten = true;
    console_->PushKeys({kDown, CharKey('A'), CharKey('x'), CharKey('G'), CharKey('x'), kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    // Collects the messages in the order they appeared. Because a snapshot belongs to one key
    // wait, the comparison below also shows that each message took exactly one key to close.
    std::vector<std::string> shown;
    for (const Snapshot& shot : console_->snapshots) {
        if (shot.windows == 0) continue;
        EXPECT_EQ(shot.windows, 1);
        for (const char* line : {"Beobachtete Aktie: kein Bestand zum Verkaufen",
                                 "Beobachtete Aktie: kein Bestand für eine Dividende"}) {
            if (shot.text.find(line) != std::string::npos) shown.emplace_back(line);
        }
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Beobachtete Aktie: kein Bestand zum Verkaufen",
                                        "Beobachtete Aktie: kein Bestand für eine Dividende"}));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("Buchungen.csv")));
    EXPECT_EQ(MainView.CurrentIndex, 2);
}

// The bar goes to the holding just bought, last in the list, and the panel shows it.
TEST_F(DialogsLoop, EinfgAddsAHoldingSavesAndPutsTheBarOnIt) {
    // Down first, so that the bar has to jump from row 2 to the new row 4 and row 2 must lose its
    // colour. Three Tabs lead from the WKN to the name.
    console_->PushKeys({ScanKey(kKeyDown), ScanKey(kKeyIns)});
    TypeText(console_, "DDD");
    console_->PushKeys({kTab, kTab, kTab});
    TypeText(console_, "Neue AG");
    console_->PushKeys({kAltS, kAltX});
    RunMainScreen();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AAA", "BBB", "CCC", "DDD"}));
    EXPECT_EQ(FileSummary(),
              (std::vector<std::string>{"AAA/1", "BBB/1", "CCC/1", "DDD/1", "XXX/3"}));
    EXPECT_TRUE(std::filesystem::exists(dir_.Path("WGet.Cmd")));
    EXPECT_EQ(MainView.CurrentIndex, 4);
    EXPECT_EQ(ListAttr(20, 4), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal);
    EXPECT_EQ(ListAttr(20, 2), Config.ColorNormal);
    EXPECT_EQ(ToUtf8(Text(2, 15, 20)), "       Name: Neue AG");
    EXPECT_EQ(ToUtf8(Text(2, 24, 25)), "Depotwert Kauf:   3000.00");  // the new one cost 0
}

TEST_F(DialogsLoop, EinfgWithASortOrderKeepsTheNewHoldingLastUntilTheNextLoad) {
    // Mode 1 sorts by WKN. "000" would come before "AAA", so finding it in row 4 proves that it
    // was appended and not sorted in.
    Config.SortMode = 1;
    console_->PushKey(ScanKey(kKeyIns));
    TypeText(console_, "000");
    console_->PushKeys({kTab, kTab, kTab});
    TypeText(console_, "Null AG");
    console_->PushKeys({kAltS, kAltX});
    RunMainScreen();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AAA", "BBB", "CCC", "000"}));
    // The next load of the depot sorts it in.
    console_->PushKeys({CharKey('d'), CharKey('3'), CharKey('d'), CharKey('1'), kAltX});
    RunMainScreen();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"000", "AAA", "BBB", "CCC"}));
}

TEST_F(DialogsLoop, EinfgCancelledChangesNothing) {
    std::filesystem::remove(dir_.Path(kDepotFile));
    console_->PushKey(ScanKey(kKeyIns));
    TypeText(console_, "DDD");
    console_->PushKeys({kEsc, kAltX});
    RunMainScreen();
    EXPECT_EQ(HoldingCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path(kDepotFile)));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("WGet.Cmd")));
}

TEST_F(DialogsLoop, EnterSavesTheChangedRowAtOnce) {
    console_->PushKeys({ScanKey(kKeyDown), kEnter});
    // Seven Tabs lead from the first field to Stück, where typing replaces the old 10 instead of
    // adding to it.
    for (int i = 0; i < 7; ++i) console_->PushKey(kTab);
    TypeText(console_, "20");
    console_->PushKeys({kAltS, kAltX});
    RunMainScreen();
    EXPECT_EQ(Text(29, 4, 6), "    20");  // row 2, Stück
    EXPECT_EQ(ListAttr(20, 2), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal);
    EXPECT_EQ(Holding(2).Stueckzahl, 20);
    // 20 units at a Kurs of 110.
    EXPECT_EQ(ToUtf8(Text(42, 21, 22)), "Aktienwert:    2200.00");
    // Saved with the form: the file has the new units before Alt-X.
    ReadAktien(1);
    // ReadAktien has replaced the holdings in memory, so this check sees the file and not what the
    // form left behind.
    EXPECT_EQ(Holding(2).Stueckzahl, 20);
}

TEST_F(DialogsLoop, DepotDialogSwitchSavesTheDepotLeft) {
    // Changed in memory only. Unless the switch writes depot 1 before it loads depot 3, the 77 is
    // lost.
    Holding(1).Stueckzahl = 77;
    console_->PushKeys({CharKey('d'), CharKey('3'), kAltX});
    RunMainScreen();
    EXPECT_EQ(CurrentDepot, 3);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"XXX", "   ", "   ", "   "}));
    EXPECT_EQ(Text(15, 21, 4), "Drei");
    ReadAktien(1);
    EXPECT_EQ(Holding(1).Stueckzahl, 77);
}

TEST_F(DialogsLoop, DepotDialogRenameShowsTheNewNameInTheDetails) {
    console_->PushKeys({CharKey('D'), kEnter});
    TypeText(console_, "Hauptdepot");
    // The first Enter takes the new name; Esc then leaves the dialog without choosing another
    // depot.
    console_->PushKeys({kEnter, kEsc, kAltX});
    RunMainScreen();
    EXPECT_EQ(CurrentDepot, 1);
    EXPECT_EQ(Text(15, 21, 12), "Hauptdepot  ");
}

TEST_F(DialogsLoop, DeletingTheCurrentDepotShowsDepot1) {
    ReadAktien(3);
    // The view still belongs to depot 1's list; it starts afresh now that depot 3 is loaded.
    MainView = MainViewState{};
    console_->PushKeys({CharKey('D'), ScanKey(kKeyDown), ScanKey(kKeyDown), ScanKey(kKeyDel),
                        CharKey('J'), kEsc, kAltX});
    RunMainScreen();
    EXPECT_EQ(CurrentDepot, 1);
    EXPECT_EQ(DepotName(3), "");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"AAA", "BBB", "CCC", "   "}));
    // The depot's holdings go with it: XXX/3 is no longer in the file.
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"AAA/1", "BBB/1", "CCC/1"}));
}

TEST_F(DialogsLoop, SplitRedrawsListTotalsAndDetails) {
    console_->PushKeys({ScanKey(kKeyDown), CharKey('p')});
    TypeText(console_, "3");
    console_->PushKey(kTab);
    TypeText(console_, "1");
    console_->PushKeys({kAltS, kEnter, kAltX});
    RunMainScreen();
    EXPECT_EQ(Holding(2).Stueckzahl, 40);
    EXPECT_EQ(Text(19, 4, 16), "    25.00     40");  // Kaufpreis 100 / 4, 10 × 4 units
    // The bar was on holding 2; after a split it starts again at the top.
    EXPECT_EQ(MainView.CurrentIndex, 1);
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal ^ Config.ColorInvers);
    // Totals: the purchase value is unchanged, 3 × 1000.
    EXPECT_EQ(ToUtf8(Text(2, 24, 25)), "Depotwert Kauf:   3000.00");
}

TEST_F(DialogsLoop, ImportAppendsSavesAndRedraws) {
    const std::string bytes = ReadFileText(dir_.Path(kDepotFile));
    // The file's records of depot 1 and 3, as an import file.
    std::ofstream(dir_.Path("d.Alle.Import"), std::ios::binary) << bytes;
    console_->PushKey(CharKey('m'));
    TypeText(console_, dir_.Path("d.Alle.Import"));
    console_->PushKeys({kEnter, kAltX});
    RunMainScreen();
    // The 3 holdings loaded plus all 4 records of the file, whatever their depot. The imported XXX
    // becomes XXX/1, while the original XXX/3 stays in the file.
    EXPECT_EQ(HoldingCount(), 7);
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"AAA/1", "AAA/1", "BBB/1", "BBB/1", "CCC/1",
                                                       "CCC/1", "XXX/1", "XXX/3"}));
    EXPECT_EQ(Text(2, 9, 3), "XXX");  // row 7: appended in file order
}

}  // namespace
}  // namespace mardun::testing
