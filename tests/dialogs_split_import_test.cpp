// The stock split (key P) and the import of a holding file (key M).
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/grouped_number.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "dialogs_test_util.h"
#include "mainscreen/import_dialog.h"
#include "mainscreen/split_dialog.h"
#include "screen/line_editor.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

// Tests the split and import dialogs by calling them directly with scripted keys, without the main
// loop. A script that ends in a finished dialog checks the return value and the holdings.
// RUN_UNTIL_KEYS_END instead stops a dialog that still waits for a key and leaves its windows
// open, so that their text and colours can be read. Such a run needs InitWindows before the next
// one in the same test. Both fixtures reset the line editor, which the dialogs share.
class DialogsSplit : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ResetLineEditor();
        // Fixed here so that a factor of 1000 reads "1,000.000" whatever the system's setting;
        // TearDown sets it again so that the comma does not reach other tests.
        SetThousandsSeparatorForTesting(",");
        TAktie a = MakeHolding("123456", "Teilbar AG", 1);
        a.Stueckzahl = 100;
        a.Stueckpreis = 40.0L;
        a.Hoechstkurs = 60.0L;
        a.Tiefstkurs = 20.0L;
        a.Dividende = 2.0L;
        a.Kurs = 12.0L;
        a.Vortag = 11.0L;
        AppendHolding(a);
    }
    void TearDown() override {
        SetThousandsSeparatorForTesting("");
        DialogTest::TearDown();
    }
    // Window 55 × 10: interior column x is screen column 13 + x, row y is 7 + y.
    std::string Row(int y, int count = 54) const { return WinText(55, 10, 1, y, count); }
};

TEST_F(DialogsSplit, LayoutOfTheRatioEntry) {
    RUN_UNTIL_KEYS_END(SplitDialog(1));
    EXPECT_EQ(Text(33, 7, 14), "[Aktien-Split]");
    EXPECT_EQ(WinText(55, 10, 2, 2, 44), Cp("Aktien-Split Verhältnis eingeben: ") + "    zu    ");
    EXPECT_EQ(WinCell(55, 10, 2, 2).attr, Config.ColorKaufen);
    // The prompt starts in column 2 and is 34 long, so the first entry field begins at 36, "zu" at
    // 40, and the second field, begun by 43, ends before 46. Both have room for three digits, as
    // in 999.
    EXPECT_EQ(WinCell(55, 10, 36, 2).attr, Config.ColorNormal);
    EXPECT_EQ(WinCell(55, 10, 40, 2).attr, Config.ColorKaufen);
    EXPECT_EQ(WinCell(55, 10, 43, 2).attr, Config.ColorNormal);
    EXPECT_EQ(WinCell(55, 10, 46, 2).attr, Config.ColorKaufen);
    EXPECT_EQ(WinText(55, 10, 2, 3, 50), "3 zu 1 heisst 3 neue pro 1 vorhandene (Faktor = 4)");
    EXPECT_EQ(WinText(55, 10, 2, 4, 52), "Eingabe mit Ctrl-Enter abschliessen, Abbruch mit Esc");
    EXPECT_EQ(WinCell(55, 10, 2, 4).attr, Config.ColorKaufenHi);
}

// Runs each case twice with the same keys: first up to the confirmation, to see the factor and
// that the holding is still untouched, then through to Enter, to see the adjusted values.
TEST_F(DialogsSplit, RatiosFactorsAndTheAdjustedHolding) {
    struct Case {
        std::vector<std::string> entry;  // typed texts; "\t" Tab, "^" Ctrl-Enter, "S" Alt-S
        const char* factor;
        long double units_before;
        long double units_after;
        // The exact factor, not the displayed one: 4/3 and not 1.333, as the prices are divided by
        // the unrounded value.
        long double divisor;
    };
    // For A zu B the factor is (A + B) / B: 3 zu 1 gives 4, 1 zu 2 gives 1.5, 999 zu 1 gives 1000.
    // Whole units stay whole, so 3 × 1.5 = 4.5 becomes 5, but 2.5 × 1.5 stays 3.75.
    const Case cases[] = {
        {{"3", "\t", "1", "S"}, "4.000", 100, 400, 4},
        {{"1", "\t", "2", "^"}, "1.500", 3, 5, 1.5L},    // 4.5 rounded away from zero
        {{"1", "\t", "2", "S"}, "1.500", -3, -5, 1.5L},  // -4.5 likewise
        {{"1", "\t", "3", "S"}, "1.333", 3, 4, 4.0L / 3},
        // A fraction of a unit stays a fraction, to the millionth.
        {{"1", "\t", "2", "S"}, "1.500", 2.5L, 3.75L, 1.5L},
        {{"3", "\t", "1", "S"}, "4.000", 0.0604L, 0.2416L, 4},
        {{"999", "\t", "1", "S"}, "1,000.000", 7, 7000, 1000},
        // Ctrl-Enter with B empty goes on in B.
        {{"3", "^", "1", "^"}, "4.000", 100, 400, 4},
        // A part that is no whole number above zero is edited again before the other.
        {{"0", "\t", "x", "\t", "2", "\t", "1", "S"}, "3.000", 10, 30, 3},
        // Up from B goes to A again.
        {{"5", "\t", "1", "\x01", "2", "S"}, "3.000", 10, 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        Holdings.resize(1);
        // Brings back the undivided prices; otherwise each case would start from what the last
        // split left.
        SetUp();
        SetUnits(Holding(1), c.units_before);
        const TAktie before = Holding(1);
        for (const std::string& e : c.entry) {
            if (e == "\t") {
                console_->PushKey(kTab);
            } else if (e == "^") {
                console_->PushKey(kCtrlEnter);
            } else if (e == "S") {
                console_->PushKey(kAltS);
            } else if (e == "\x01") {
                console_->PushKey(ScanKey(kKeyUp));
            } else {
                Type(e);
            }
        }
        // The confirmation waits for Enter or Esc.
        RUN_UNTIL_KEYS_END(SplitDialog(1));
        const std::string faktor = "Faktor = " + std::string(c.factor);
        EXPECT_EQ(WinText(55, 10, 2, 6, static_cast<int>(faktor.size())), faktor);
        EXPECT_EQ(WinCell(55, 10, 2, 6).attr, Config.ColorKaufen);
        // "Faktor = " takes nine columns from 2 on, so the number begins in column 11, in the
        // highlight colour.
        EXPECT_EQ(WinCell(55, 10, 11, 6).attr, Config.ColorKaufenHi);
        EXPECT_EQ(WinText(55, 10, 2, 7, 25), "OK (Enter)  Abbruch (Esc)");
        EXPECT_EQ(WinCell(55, 10, 2, 7).attr, Config.ColorKaufen);
        EXPECT_EQ(WinCell(55, 10, 6, 7).attr, Config.ColorKaufenHi);
        EXPECT_EQ(Holding(1).Encode(), before.Encode());  // nothing yet

        // Drops the window left open by the first run, which would otherwise still be on the stack
        // at the end.
        InitWindows();
        for (const std::string& e : c.entry) {
            if (e == "\t") {
                console_->PushKey(kTab);
            } else if (e == "^") {
                console_->PushKey(kCtrlEnter);
            } else if (e == "S") {
                console_->PushKey(kAltS);
            } else if (e == "\x01") {
                console_->PushKey(ScanKey(kKeyUp));
            } else {
                Type(e);
            }
        }
        // The x must be ignored: the confirmation accepts neither it nor any default before Enter.
        console_->PushKeys({CharKey('x'), kEnter});
        EXPECT_TRUE(SplitDialog(1));
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        EXPECT_TRUE(WindowStack().empty());
        const TAktie& a = Holding(1);
        EXPECT_EQ(Units(a), c.units_after);
        // The field holds a 48-bit real, so the expected quotient has to be rounded the same way:
        // 40 / 1.5 has no exact value in either format.
        EXPECT_EQ(static_cast<long double>(a.Stueckpreis), RoundReal48(40.0L / c.divisor));
        EXPECT_EQ(static_cast<long double>(a.Hoechstkurs), RoundReal48(60.0L / c.divisor));
        EXPECT_EQ(static_cast<long double>(a.Tiefstkurs), RoundReal48(20.0L / c.divisor));
        EXPECT_EQ(static_cast<long double>(a.Dividende), RoundReal48(2.0L / c.divisor));
        // Kurs and Vortag are left as they are; only the purchase price, high, low and dividend
        // are divided.
        EXPECT_EQ(static_cast<long double>(a.Kurs), 12.0L);
        EXPECT_EQ(static_cast<long double>(a.Vortag), 11.0L);
        EXPECT_EQ(static_cast<long double>(a.Gebuehr1), static_cast<long double>(before.Gebuehr1));
    }
}

TEST_F(DialogsSplit, EscLeavesTheHoldingAlone) {
    const AktieImage before = Holding(1).Encode();
    const std::vector<Cell> screen = AllCells();
    // Esc in the entry, and Esc at the confirmation.
    const std::vector<std::vector<Key>> scripts = {
        {CharKey('3'), kTab, kEsc},
        {CharKey('3'), kTab, CharKey('1'), kAltS, kEsc},
    };
    for (const auto& keys : scripts) {
        for (const Key& k : keys) console_->PushKey(k);
        EXPECT_FALSE(SplitDialog(1));
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        EXPECT_EQ(Holding(1).Encode(), before);
        // Equal cells mean that the dialog also restored the screen beneath its window.
        EXPECT_EQ(AllCells(), screen);
    }
}

TEST_F(DialogsSplit, PendingKeysAreDiscardedAtTheEnd) {
    console_->PushKeys({CharKey('1'), kTab, CharKey('1'), kAltS});
    // These keys are already waiting when the dialog runs. Enter confirms, and both p must be
    // thrown away, or a key loop would open the next split with them. 1 zu 1 is factor 2, hence
    // 200 units.
    console_->PushTypeAhead({kEnter, CharKey('p'), CharKey('p')});
    EXPECT_TRUE(SplitDialog(1));
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_EQ(Holding(1).Stueckzahl, 200);
}

// Starts with one holding, MMM, in the current depot 2 and an import file with two records from
// depot 5, so that a changed depot number and the order of appending both show.
class DialogsImport : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ResetLineEditor();
        DepotName(2) = "Zwei";
        CurrentDepot = 2;
        AppendHolding(MakeHolding("MMM", "Schon da", 2));
        // A record file as the export writes it, from depot 5, one with Faktor 0.
        std::string bytes;
        // BBB before AAA, so that file order and sorted order differ.
        for (const char* wkn : {"BBB", "AAA"}) {
            TAktie a = MakeHolding(wkn, "Importiert", 5);
            if (*wkn == 'A') a.Faktor = 0.0L;
            const AktieImage image = a.Encode();
            // The file is just the encoded records one after another, with no header.
            bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
        }
        dir_.Write("d.Alt.Import", bytes);
    }
    // Window 77 × 4: interior column x is screen column 2 + x, row y is 10 + y.
    std::string NameField() const { return WinText(77, 4, 13, 1, 63); }
};

TEST_F(DialogsImport, ImportingTwiceAddsTheHoldingsTwiceAndSaves) {
    Config.SortMode = 1;
    // Round 1 saves MMM, BBB, AAA and then sorts memory to AAA, BBB, MMM. Round 2 appends BBB and
    // AAA to that, with no check for holdings already there.
    for (int round = 1; round <= 2; ++round) {
        Type(dir_.Path("d.Alt.Import"));
        console_->PushKey(kEnter);
        EXPECT_TRUE(ImportDialog());
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        EXPECT_TRUE(WindowStack().empty());
    }
    // Sorted by WKN, all in the current depot, Faktor 0 read as 1.
    EXPECT_EQ(MemoryWkns(), (std::vector<std::string>{"AAA", "AAA", "BBB", "BBB", "MMM"}));
    for (const TAktie& a : Holdings) {
        EXPECT_EQ(a.Depot, 2);
        EXPECT_EQ(static_cast<long double>(a.Faktor), 1.0L);
    }
    // Saved before the sort: the file has the second import behind the sorted first.
    EXPECT_EQ(FileSummary(),
              (std::vector<std::string>{"AAA/2", "BBB/2", "MMM/2", "BBB/2", "AAA/2"}));
}

TEST_F(DialogsImport, LayoutAndAMissingFile) {
    Type("fehlt.Import");
    console_->PushKeys({kEnter, CharKey(' ')});
    const int tones = ToneCount();
    RUN_UNTIL_KEYS_END(ImportDialog());
    EXPECT_EQ(ToneCount() - tones, 2);
    // Back in the name field, the name still there to be corrected.
    ASSERT_EQ(WindowStack().size(), 1u);
    EXPECT_EQ(Text(34, 10, 13), "[Importieren]");
    EXPECT_EQ(WinText(77, 4, 2, 1, 10), "Dateiname:");
    EXPECT_EQ(WinCell(77, 4, 2, 1).attr, Config.ColorKaufenHi);
    // The name has 12 characters, the 51 blanks fill the field to its 63.
    EXPECT_EQ(NameField(), "fehlt.Import" + std::string(51, ' '));
    EXPECT_EQ(WinCell(77, 4, 13, 1).attr, Config.ColorNormal);
    EXPECT_EQ(WinCell(77, 4, 75, 1).attr, Config.ColorNormal);
    EXPECT_EQ(WinText(77, 4, 2, 3, 21), "Enter OK, Esc Abbruch");
    EXPECT_EQ(HoldingCount(), 1);

    // The error window itself.
    InitWindows();
    Type("fehlt.Import");
    // No key follows Enter this time, so the run stops with the error window still open above the
    // import window.
    console_->PushKey(kEnter);
    RUN_UNTIL_KEYS_END(ImportDialog());
    ASSERT_EQ(WindowStack().size(), 2u);
    EXPECT_EQ(Text(36, 11, 8), "[Fehler]");
    EXPECT_EQ(Trim(Text(21, 12, 39)), "Kann Datei nicht laden");
    EXPECT_EQ(Trim(Text(21, 13, 39)), "Weiter mit beliebiger Taste");
}

TEST_F(DialogsImport, EscCtrlEnterAndAltSImportNothing) {
    // Ctrl-Enter and Alt-S complete the split entry, but here they leave without importing, just
    // as Esc does.
    for (const Key leave : {kEsc, kCtrlEnter, kAltS}) {
        Type(dir_.Path("d.Alt.Import"));
        console_->PushKey(leave);
        EXPECT_FALSE(ImportDialog());
        EXPECT_EQ(HoldingCount(), 1);
        EXPECT_TRUE(WindowStack().empty());
    }
    EXPECT_FALSE(dir_.Exists("Depot.Dat"));
}

TEST_F(DialogsImport, CorrectedNameAfterTheError) {
    Type("nix");
    console_->PushKeys({kEnter, CharKey(' ')});
    Type(dir_.Path("d.Alt.Import"));  // the first key replaces the old name
    console_->PushKey(kEnter);
    EXPECT_TRUE(ImportDialog());
    // MMM plus the two imported records; the failed first attempt added nothing.
    EXPECT_EQ(HoldingCount(), 3);
}

}  // namespace
}  // namespace mardun::testing
