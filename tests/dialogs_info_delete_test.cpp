// The info window and the question and removal of key Entf.
#include <gtest/gtest.h>

#include "core/config.h"
#include "dialogs_test_util.h"
#include "links/wget_cmd.h"
#include "mainscreen/holding_delete.h"
#include "mainscreen/info_window.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

using DialogsInfo = DialogTest;
using DialogsHoldingDelete = DialogTest;

// Window 55 × 4: interior column x is screen column 13 + x, row y is 10 + y.
TEST_F(DialogsInfo, ShowsDistancesToHighAndLowAndWaitsForAKey) {
    TAktie a = MakeHolding("111111", "Info AG", 1);
    a.Kurs = 25.0L;
    a.Hoechstkurs = 0.0L;  // no high seen yet: the percentage falls back to 0
    a.Tiefstkurs = 20.0L;
    a.Faktor = 2.0L;
    a.Stueckzahl = 10;
    AppendHolding(a);
    const std::vector<Cell> before = AllCells();

    RUN_UNTIL_KEYS_END(InfoWindow(1));
    struct Row {
        const char* label;
        const char* value;
    };
    // Amounts are price differences × Faktor 2 × 10 units.
    const Row rows[] = {
        {"Abweichung von Höchstkurs:", "   ±0.00%    +500.00 EUR"},
        {"Abweichung von Tiefstkurs:", "  +25.00%    +100.00 EUR"},
        {"Differenz Hoch-Tiefstkurs:", " -100.00%    -400.00 EUR"},
    };
    for (int y = 1; y <= 3; ++y) {
        const Row& r = rows[y - 1];
        EXPECT_EQ(WinText(55, 4, 2, y, 26), Cp(r.label)) << y;
        EXPECT_EQ(WinCell(55, 4, 2, y).attr, Config.ColorKaufenHi);
        EXPECT_EQ(WinText(55, 4, 30, y, 24), Cp(r.value)) << y;
        EXPECT_EQ(WinCell(55, 4, 30, y).attr, Config.ColorKaufen);
    }
    EXPECT_EQ(Text(34, 10, 13), "[Aktien-Info]");

    // With a key the window goes and nothing has changed.
    InitWindows();
    for (std::size_t i = 0; i < before.size(); ++i) {
        console_->WriteCells(static_cast<int>(i % 80) + 1, static_cast<int>(i / 80) + 1, &before[i],
                             1);
    }
    Keys({CharKey('x')});
    const AktieImage stored = Holding(1).Encode();
    InfoWindow(1);
    EXPECT_EQ(AllCells(), before);
    EXPECT_EQ(Holding(1).Encode(), stored);
    EXPECT_TRUE(WindowStack().empty());
}

// Window 51 × 4: interior column x is screen column 15 + x, row y is 10 + y.
TEST_F(DialogsHoldingDelete, QuestionShowsWknAndNameCutTo19Characters) {
    struct Case {
        const char* wkn;
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"12345", "Aktien Grupp X", "12345 Aktien Grupp"},  // cut after a blank: blank dropped
        {"", "Nur Name", "Nur Name"},                       // no leading blank without WKN
        {"766400", "Volkswagen", "766400 Volkswagen"},
    };
    for (const Case& c : cases) {
        ResetDepotStore();
        InitWindows();
        AppendHolding(MakeHolding(c.wkn, c.name, 1));
        RUN_UNTIL_KEYS_END(ConfirmHoldingDelete(1));
        const std::string expected = Cp("Aktie »") + c.shown + Cp("« löschen?  [J/N]");
        EXPECT_EQ(WinText(51, 4, 5, 2, static_cast<int>(expected.size())), expected) << c.name;
        EXPECT_EQ(WinCell(51, 4, 5, 2).attr, Config.ColorWarn);
        EXPECT_EQ(WinCell(51, 4, 12, 2).attr, Config.ColorWarnHi);
        EXPECT_EQ(WinCell(51, 4, 12 + static_cast<int>(std::string(c.shown).size()), 2).attr,
                  Config.ColorWarn);
    }
}

TEST_F(DialogsHoldingDelete, OnlyJAnswersYesAndOtherKeysAreIgnored) {
    struct Case {
        std::vector<Key> keys;
        bool yes;
    };
    const Case cases[] = {
        {{CharKey('j')}, true},
        {{CharKey('J')}, true},
        {{CharKey('n')}, false},
        {{kEsc}, false},
        {{CharKey('x'), kEnter, ScanKey(kKeyDel), CharKey('j')}, true},
        {{ScanKey(0x24), CharKey('N')}, false},  // Alt-J is no J
    };
    AppendHolding(MakeHolding("1", "A", 1));
    const std::vector<Cell> before = AllCells();
    for (const Case& c : cases) {
        for (const Key& k : c.keys) console_->PushKey(k);
        EXPECT_EQ(ConfirmHoldingDelete(1), c.yes);
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        EXPECT_EQ(AllCells(), before);
        EXPECT_TRUE(WindowStack().empty());
    }
}

TEST_F(DialogsHoldingDelete, RemoveHoldingClosesTheGapAndSavesThroughTheCommandFile) {
    // Depot 2's record is in the file; depot 1 is in memory with three holdings.
    AppendHolding(MakeHolding("X", "Anderes Depot", 2));
    CurrentDepot = 0;
    SaveDepot();
    ResetDepotStore();
    DepotName(1) = "Standard";
    CurrentDepot = 1;
    // Not in WKN order: the list keeps the user's order through the command file.
    for (const char* wkn : {"C", "B", "A"}) AppendHolding(MakeHolding(wkn, wkn, 1));

    RemoveHolding(2);
    EXPECT_EQ(MemoryWkns(), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"X/2", "C/1", "A/1"}));
    EXPECT_TRUE(dir_.Exists("WGet.Cmd"));
    EXPECT_TRUE(WindowStack().empty());

    RemoveHolding(2);  // the last one
    RemoveHolding(1);
    EXPECT_EQ(HoldingCount(), 0);
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"X/2"}));
}

}  // namespace
}  // namespace mardun::testing
