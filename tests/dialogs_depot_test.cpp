// The depot dialog (key D): the delete question and the deletion of a depot.
#include <gtest/gtest.h>

#include "core/config.h"
#include "dialogs_test_util.h"
#include "mainscreen/depot_dialog.h"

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
        {{CharKey(27)}, false},
        {{CharKey('y'), ScanKey(kKeyDel), CharKey(13), CharKey('J')}, true},
    };
    for (const Case& c : cases) {
        for (const Key& k : c.keys) console_->PushKey(k);
        EXPECT_EQ(ConfirmDepotDelete(2), c.yes);
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        EXPECT_EQ(AllCells(), before);
    }
}

}  // namespace
}  // namespace mardun::testing
