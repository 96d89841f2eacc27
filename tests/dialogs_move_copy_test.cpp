// Moving and copying a holding into another depot (keys V and K).
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/strings.h"
#include "dialogs_test_util.h"
#include "mainscreen/move_copy_dialog.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

class DialogsMoveCopy : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        DepotName(2) = "Zweitdepot";
        DepotName(7) = "Sieben";
        CurrentDepot = 2;
        AppendHolding(MakeHolding("A", "Erste", 2));
        AppendHolding(MakeHolding("B", "Zweite", 2));
    }

    // The error window's rows 1 and 2 (window 55 × 5 from screen row 10).
    std::string ErrorLine(int y) const { return Trim(console_->RowText(10 + y).substr(13, 54)); }
};

TEST_F(DialogsMoveCopy, ListsTheDepotsAndTheKeys) {
    RUN_UNTIL_KEYS_END(MoveCopyDialog(1, true));
    // Window 45 × 12: interior column x is screen column 17 + x, row y is 6 + y.
    EXPECT_EQ(WinText(45, 12, 2, 1, 43), "1 Standard" + std::string(33, ' '));
    EXPECT_EQ(WinText(45, 12, 2, 2, 12), "2 Zweitdepot");
    EXPECT_EQ(WinText(45, 12, 2, 3, 43), "3" + std::string(42, ' '));
    EXPECT_EQ(WinText(45, 12, 2, 7, 8), "7 Sieben");
    EXPECT_EQ(WinCell(45, 12, 2, 7).attr, Config.ColorKaufenHi);
    EXPECT_EQ(WinCell(45, 12, 4, 7).attr, Config.ColorKaufen);
    EXPECT_EQ(WinCell(45, 12, 40, 7).attr, Config.ColorKaufenHi);  // the blanks behind
    EXPECT_EQ(WinText(45, 12, 2, 11, 32), "1..9  verschieben Esc  abbrechen");

    InitWindows();
    RUN_UNTIL_KEYS_END(MoveCopyDialog(1, false));
    EXPECT_EQ(WinText(45, 12, 2, 11, 32), "1..9  kopieren    Esc  abbrechen");
}

TEST_F(DialogsMoveCopy, TargetsAndTheirOutcome) {
    struct Case {
        bool move;
        std::vector<Key> keys;
        bool result;
        std::vector<std::string> after;  // WKN/depot of the holdings in memory
        bool error;
    };
    const Case cases[] = {
        {true, {CharKey('7')}, true, {"A/7", "B/2"}, false},
        {true, {CharKey('2')}, false, {"A/2", "B/2"}, true},  // the same depot
        {true, {CharKey('4')}, false, {"A/2", "B/2"}, true},  // a depot that does not exist
        {false, {CharKey('4')}, false, {"A/2", "B/2"}, true},
        {false, {CharKey('2')}, true, {"A/2", "B/2", "A/2"}, false},  // into the own depot
        {false, {CharKey('1')}, true, {"A/2", "B/2", "A/1"}, false},
        {true, {kEsc}, false, {"A/2", "B/2"}, false},
        // Alt-N has scan code 0x31, the digit 1: it must not pick depot 1.
        {true, {ScanKey(kKeyAltN), CharKey('x'), kEsc}, false, {"A/2", "B/2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        Holdings.resize(2);
        Holding(1).Depot = 2;
        const std::vector<Cell> before = AllCells();
        const int tones = ToneCount();
        for (const Key& k : c.keys) console_->PushKey(k);
        if (c.error) console_->PushKey(CharKey(' '));  // for the error window
        EXPECT_EQ(MoveCopyDialog(1, c.move), c.result);
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        std::vector<std::string> after;
        for (const TAktie& a : Holdings) after.push_back(a.WKN + "/" + IntText(a.Depot));
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(ToneCount() - tones, c.error ? 2 : 0);
        EXPECT_EQ(AllCells(), before);
        EXPECT_TRUE(WindowStack().empty());
    }
    // A copy is the whole record, not only its name.
    Holdings.resize(2);
    Holding(1).Stueckzahl = 123;
    Holding(1).Dividende = 1.5L;
    console_->PushKey(CharKey('7'));
    ASSERT_TRUE(MoveCopyDialog(1, false));
    TAktie expected = Holding(1);
    expected.Depot = 7;
    EXPECT_EQ(Holding(3).Encode(), expected.Encode());
}

TEST_F(DialogsMoveCopy, ErrorWindowTexts) {
    struct Case {
        bool move;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {true, "Aktie kann nicht in das gleiche oder ein", "unbekanntes Depot verschoben werden!"},
        {false, "Aktie kann nicht in ein", "unbekanntes Depot kopiert werden!"},
    };
    for (const Case& c : cases) {
        InitWindows();
        console_->PushKey(CharKey('5'));
        RUN_UNTIL_KEYS_END(MoveCopyDialog(1, c.move));
        ASSERT_EQ(WindowStack().size(), 1u);  // the depot list is closed first
        EXPECT_EQ(Text(13, 10, 55).find("[Aktie verschieben/kopieren - Fehler]"), 9u);
        EXPECT_EQ(ErrorLine(1), c.line1);
        EXPECT_EQ(ErrorLine(2), c.line2);
        EXPECT_EQ(ErrorLine(4), "Weiter mit beliebiger Taste");
        EXPECT_EQ(At(40, 11).attr, Config.ColorWarnHi);
    }
}

}  // namespace
}  // namespace mardun::testing
