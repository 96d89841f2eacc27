// The depot dialog (key D): the delete question and the deletion of a depot.
#include <gtest/gtest.h>

#include "core/config.h"
#include "dialogs_test_util.h"
#include "mainscreen/depot_dialog.h"
#include "screen/line_editor.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

class DialogsDepot : public DialogTest {
  protected:
    // Depots 1, 2, 3 and 5 with records in the file in mixed order; depot 3 loaded.
    void SetUp() override {
        DialogTest::SetUp();
        DepotName(2) = "Zwei";
        DepotName(3) = "Drei";
        DepotName(5) = Cp("Fünf");
        const std::pair<const char*, int> records[] = {
            {"A1", 1}, {"E5", 5}, {"B2", 2}, {"C3", 3}, {"F5", 5}, {"A2", 1}, {"D3", 3},
        };
        for (const auto& [wkn, depot] : records) AppendHolding(MakeHolding(wkn, wkn, depot));
        CurrentDepot = 0;
        SaveDepot();
        ReadAktien(3);
    }
};

TEST_F(DialogsDepot, DeletingADepotKeepsEveryOtherRecordAndUnsavedChanges) {
    Holding(1).Stueckzahl = 777;  // not saved yet
    DeleteDepot(5);
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"A1/1", "B2/2", "A2/1", "C3/3", "D3/3"}));
    EXPECT_EQ(FileRecords()[3].Stueckzahl, 777);
    EXPECT_EQ(DepotName(5), "");
    EXPECT_EQ(CurrentDepot, 1);
    EXPECT_EQ(MemoryWkns(), (std::vector<std::string>{"A1", "A2"}));

    // The current depot itself.
    ReadAktien(3);
    DeleteDepot(3);
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"A1/1", "B2/2", "A2/1"}));
    EXPECT_EQ(DepotName(3), "");
    EXPECT_EQ(DepotName(2), "Zwei");
    EXPECT_EQ(CurrentDepot, 1);
}

// Window 66 × 4: interior column x is screen column 7 + x, row y is 10 + y.
TEST_F(DialogsDepot, DeleteQuestionNamesTheDepotAndTakesOnlyJ) {
    RUN_UNTIL_KEYS_END(ConfirmDepotDelete(5));
    const std::string expected = Cp("Depot »Fünf« löschen? [J/N]");
    EXPECT_EQ(WinText(66, 4, 2, 2, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(WinCell(66, 4, 2, 2).attr, Config.ColorWarn);
    EXPECT_EQ(WinCell(66, 4, 9, 2).attr, Config.ColorWarnHi);
    EXPECT_EQ(WinCell(66, 4, 13, 2).attr, Config.ColorWarn);
    EXPECT_EQ(Text(7 + 33 - 7, 10, 15), Cp("[Depot löschen]"));

    InitWindows();
    const std::vector<Cell> before = AllCells();
    struct Case {
        std::vector<Key> keys;
        bool yes;
    };
    const Case cases[] = {
        {{CharKey('j')}, true},
        {{CharKey('N')}, false},
        {{kEsc}, false},
        {{CharKey('y'), kDel, kEnter, CharKey('J')}, true},
    };
    for (const Case& c : cases) {
        for (const Key& k : c.keys) console_->PushKey(k);
        EXPECT_EQ(ConfirmDepotDelete(2), c.yes);
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        EXPECT_EQ(AllCells(), before);
    }
}

// Window 45 × 13: interior column x is screen column 18 + x, row y is 6 + y.
class DialogsDepotDialog : public DialogsDepot {
  protected:
    void SetUp() override {
        DialogsDepot::SetUp();
        ResetLineEditor();
    }
    std::string NameRow(int r) const { return WinText(45, 13, 2, r, 43); }
    // The bar XORs COLORINVERS into the name cells 4..43, whatever their colour.
    bool BarOn(int r) const {
        for (int x : {4, 43}) {
            const std::uint8_t attr = WinCell(45, 13, x, r).attr ^ Config.ColorInvers;
            if (attr != Config.ColorKaufen && attr != Config.ColorKaufenHi) return false;
        }
        return true;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int d = 1; d <= 9; ++d) out.push_back(DepotName(d));
        return out;
    }
};

TEST_F(DialogsDepotDialog, LayoutListAndBar) {
    RUN_UNTIL_KEYS_END(DepotDialog());
    EXPECT_EQ(Text(32, 6, 17), Cp("[Depot auswählen]"));
    EXPECT_EQ(NameRow(1), "1 Standard" + std::string(33, ' '));
    EXPECT_EQ(NameRow(4), "4" + std::string(42, ' '));
    EXPECT_EQ(NameRow(5).substr(0, 6), Cp("5 Fünf"));
    EXPECT_EQ(WinText(45, 13, 2, 11, 38), Cp("Enter ändern/eingeben  1..9 übernehmen"));
    EXPECT_EQ(WinText(45, 13, 2, 12, 35), Cp("\x18\x19    auswählen        Entf löschen"));
    EXPECT_EQ(WinCell(45, 13, 2, 11).attr, Config.ColorKaufenHi);
    EXPECT_EQ(WinCell(45, 13, 8, 11).attr, Config.ColorKaufen);
    EXPECT_EQ(WinCell(45, 13, 25, 12).attr, Config.ColorKaufenHi);
    EXPECT_EQ(WinCell(45, 13, 30, 12).attr, Config.ColorKaufen);
    EXPECT_TRUE(BarOn(1));
    EXPECT_EQ(WinCell(45, 13, 3, 1).attr, Config.ColorKaufenHi);
    EXPECT_EQ(WinCell(45, 13, 44, 1).attr, Config.ColorKaufenHi);

    // Up on the first row and Down on the last stay where they are.
    InitWindows();
    Keys({kUp});
    for (int i = 0; i < 10; ++i) Keys({kDown});
    RUN_UNTIL_KEYS_END(DepotDialog());
    EXPECT_TRUE(BarOn(9));
    for (int r = 1; r <= 8; ++r) EXPECT_FALSE(BarOn(r)) << r;
}

TEST_F(DialogsDepotDialog, NamingCreatingAndKeepingNames) {
    struct Case {
        int row;
        std::vector<Key> edit;  // keys in the name field
        const char* typed;      // typed before them, UTF-8
        int depot;
        const char* name;
    };
    const Case cases[] = {
        {2, {kEnter}, "Neu", 2, "Neu"},
        {4, {kTab}, "Vier", 4, "Vier"},  // an empty slot becomes a depot
        {2, {kUp}, "  Mit Rand  ", 2, "Mit Rand"},
        {2, {kDown}, "Ölwerte", 2, "Ölwerte"},
        {1, {ScanKey(kKeyAltY), kEnter}, "", 1, "Depot 1"},  // blanks give the number
        {2, {kEsc}, "Weg", 2, "Zwei"},                       // Esc keeps the old name
        {2, {ScanKey(kKeyAltS)}, "Weg", 2, "Zwei"},
        {2, {kCtrlEnter}, "Weg", 2, "Zwei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int r = 1; r < c.row; ++r) Keys({kDown});
        Keys({kEnter});
        Type(c.typed);
        for (const Key& k : c.edit) console_->PushKey(k);
        RUN_UNTIL_KEYS_END(DepotDialog());
        EXPECT_EQ(DepotName(c.depot), Cp(c.name));
        const std::string shown = Cp(c.name);
        EXPECT_EQ(WinText(45, 13, 4, c.depot, 40), shown + std::string(40 - shown.size(), ' '));
        EXPECT_TRUE(BarOn(c.row));  // the bar is back on the edited row
        EXPECT_EQ(CurrentDepot, 3);
    }
}

TEST_F(DialogsDepotDialog, DigitsSelectExistingDepotsOnly) {
    Keys({CharKey('4'), CharKey('0'), CharKey('2')});
    const DepotChoice two = DepotDialog();
    EXPECT_EQ(two.chosen, 2);
    EXPECT_FALSE(two.deleted);
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_TRUE(WindowStack().empty());
    // Nothing is switched, loaded or saved here: that is the key loop's work.
    EXPECT_EQ(CurrentDepot, 3);
    EXPECT_EQ(MemoryWkns(), (std::vector<std::string>{"C3", "D3"}));

    Keys({kEsc});
    const DepotChoice none = DepotDialog();
    EXPECT_EQ(none.chosen, 0);
    EXPECT_FALSE(none.deleted);
    EXPECT_EQ(CurrentDepot, 3);
}

TEST_F(DialogsDepotDialog, Depot1CannotBeDeleted) {
    const auto names = Names();
    const auto file = FileSummary();
    const int tones = ToneCount();
    Keys({kDel});
    RUN_UNTIL_KEYS_END(DepotDialog());
    EXPECT_EQ(ToneCount() - tones, 2);
    // Window 37 × 2 without title: interior column x is screen column 22 + x, row 11 + y.
    EXPECT_EQ(Text(24, 12, 34), Cp("Depot 1 kann nicht gelöscht werden"));
    EXPECT_EQ(At(24, 12).attr, Config.ColorWarn);
    EXPECT_EQ(Text(22, 11, 5), Cp("╔════"));

    InitWindows();
    // Entf on row 1, on an empty slot and on depot 2 answered with N: all change nothing.
    Keys({kDel, CharKey(' '), kDown, kDown, kDown, kDel, kUp, kUp, kDel, CharKey('n'), kEsc});
    EXPECT_FALSE(DepotDialog().deleted);
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(FileSummary(), file);
    EXPECT_EQ(CurrentDepot, 3);
}

TEST_F(DialogsDepotDialog, DeletingTheCurrentDepot) {
    Keys({kDown, kDown, kDel, CharKey('j')});
    RUN_UNTIL_KEYS_END(DepotDialog());
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"A1/1", "E5/5", "B2/2", "F5/5", "A2/1"}));
    EXPECT_EQ(DepotName(3), "");
    EXPECT_EQ(CurrentDepot, 1);
    EXPECT_EQ(MemoryWkns(), (std::vector<std::string>{"A1", "A2"}));
    // The list is drawn again and the bar is back on row 1.
    EXPECT_EQ(NameRow(3), "3" + std::string(42, ' '));
    EXPECT_TRUE(BarOn(1));
    EXPECT_FALSE(BarOn(3));

    InitWindows();
    Keys({kEsc});
    EXPECT_FALSE(DepotDialog().deleted);  // a new visit has deleted nothing
}

TEST_F(DialogsDepotDialog, TwoDeletionsAndASelectionInOneVisit) {
    Keys({kDown, kDown, kDown, kDown, kDel, CharKey('J'), kDown, kDel, CharKey('j'), CharKey('5'),
          CharKey('3')});
    const DepotChoice choice = DepotDialog();
    EXPECT_TRUE(choice.deleted);
    EXPECT_EQ(choice.chosen, 3);  // 5 was gone, 3 was taken
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_EQ(FileSummary(), (std::vector<std::string>{"C3/3", "D3/3", "A1/1", "A2/1"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Standard", "", "Drei", "", "", "", "", "", ""}));
    EXPECT_EQ(CurrentDepot, 1);  // the deletions loaded depot 1
    EXPECT_EQ(MemoryWkns(), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_TRUE(WindowStack().empty());
}

}  // namespace
}  // namespace mardun::testing
