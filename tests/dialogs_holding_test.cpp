// The holding form of Einfg and Enter: layout, the field loop, each field's
// conversion, Esc and saving.
#include <gtest/gtest.h>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/number_text.h"
#include "dialogs_test_util.h"
#include "mainscreen/holding_dialog.h"
#include "mainscreen/import_dialog.h"
#include "mainscreen/move_copy_dialog.h"
#include "screen/line_editor.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

class DialogsHolding : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ResetLineEditor();
        Config.Gebuehr = {9.9L, 0.25L, 1.5L};
        Config.Waehrung = "EUR";
        CurrentDepot = 4;
        TAktie a = MakeHolding("766400", "Volkswagen", 4);
        a.Symbol = "VOW";
        a.Kaufdatum = DayNumber(15, 3, 1999);
        a.Gebuehr2 = 0.5L;
        AppendHolding(a);
    }

    // The window is 75 × 14: field f's cells are interior column 14 on row f.
    std::string FieldCells(int f, int width) const { return WinText(75, 14, 14, f, width); }
    std::string Label(int f) const { return WinText(75, 14, 2, f, 11); }
    void TabTo(int f) {
        for (int i = 1; i < f; ++i) console_->PushKey(kTab);
    }
};

TEST_F(DialogsHolding, NewFormShowsLabelsHintsAndTheConfiguredProposals) {
    RUN_UNTIL_KEYS_END(HoldingDialog(0));
    EXPECT_EQ(HoldingCount(), 2);  // the place is taken while the form is open
    EXPECT_EQ(Text(33, 5, 14), "[Aktie kaufen]");
    struct Row {
        const char* label;
        const char* cells;  // the field's cells, padded to its width
        const char* hint;
        int hint_col;
    };
    const std::string today = FormatDate("DD.MM.YYYY", Today());
    const Row rows[] = {
        {"       WKN:", "          ", "Deutsche Wertpapierkennummer", 25},
        {"    Symbol:", "          ", "USA Symbol", 25},
        {"     Börse:", "   ", "F=Frankfurt, BE=Berlin, DFK=Fond, USA Werte leer lassen", 18},
        {"      Name:", "                                                            ", "", 0},
        {"Stückpreis:", "      0.00", "", 0},
        {"   Währung:", "EUR", "für USA Werte USD", 18},
        {"     Datum:", today.c_str(), "Kaufdatum", 25},
        {" Stückzahl:", "         0", "", 0},
        {"   Gebühr1:", "      9.90", "EUR", 25},
        {"   Gebühr2:", "   0.25000", "% vom Kaufpreis", 25},
        {"   Gebühr3:", "      1.50", "EUR", 25},
        {" Dividende:", "      0.00", "EUR", 25},
        {"Beobachten:", "N", "Eingabe mit Strg-Enter speichern, Esc = Abbruch", 27},
    };
    for (int f = 1; f <= 13; ++f) {
        const Row& r = rows[f - 1];
        SCOPED_TRACE(f);
        EXPECT_EQ(Label(f), Cp(r.label));
        EXPECT_EQ(WinCell(75, 14, 2, f).attr, Config.ColorKaufen);
        const std::string cells = Cp(r.cells);
        const int width = static_cast<int>(cells.size());
        EXPECT_EQ(FieldCells(f, width), cells);
        for (int x = 14; x < 14 + width; ++x)
            EXPECT_EQ(WinCell(75, 14, x, f).attr, Config.FieldColor);
        if (r.hint_col > 0) {
            const std::string hint = Cp(r.hint);
            EXPECT_EQ(WinText(75, 14, r.hint_col, f, static_cast<int>(hint.size())), hint);
            EXPECT_EQ(WinCell(75, 14, r.hint_col, f).attr,
                      f == 13 ? Config.ColorKaufenHi : Config.ColorKaufen);
        }
    }
}

TEST_F(DialogsHolding, ChangeFormShowsTheRecord) {
    RUN_UNTIL_KEYS_END(HoldingDialog(1));
    EXPECT_EQ(Text(33, 5, 14), Cp("[Aktie ändern]"));
    EXPECT_EQ(FieldCells(1, 10), "766400    ");
    EXPECT_EQ(FieldCells(2, 10), "VOW       ");
    EXPECT_EQ(FieldCells(4, 10), "Volkswagen");
    EXPECT_EQ(FieldCells(5, 10), "     20.00");
    EXPECT_EQ(FieldCells(7, 10), "15.03.1999");
    EXPECT_EQ(FieldCells(8, 10), "        10");
    EXPECT_EQ(FieldCells(10, 10), "   0.50000");
    EXPECT_EQ(HoldingCount(), 1);
}

// Each case types into one field, leaves it with Tab and looks at the field and the
// record while the form waits in the next field.
TEST_F(DialogsHolding, EachFieldIsConvertedAndCheckedWhenLeft) {
    struct Case {
        int field;
        const char* typed;
        const char* shown;  // the field's cells afterwards
        std::string (*stored)(const TAktie&);
        const char* expected;
    };
    const auto wkn = [](const TAktie& a) { return a.WKN; };
    const auto boerse = [](const TAktie& a) { return a.Boerse; };
    const auto waehrung = [](const TAktie& a) { return ToUtf8(a.Waehrung); };
    const auto preis = [](const TAktie& a) { return RealText(a.Stueckpreis, 0, 4); };
    const auto datum = [](const TAktie& a) { return FormatDate("DD.MM.YYYY", a.Kaufdatum); };
    const auto stueck = [](const TAktie& a) { return IntText(a.Stueckzahl); };
    const auto gebuehr2 = [](const TAktie& a) { return RealText(a.Gebuehr2, 0, 6); };
    const auto dividende = [](const TAktie& a) { return RealText(a.Dividende, 0, 4); };
    const auto beobachten = [](const TAktie& a) { return std::string(a.Beobachten ? "J" : "N"); };
    const Case cases[] = {
        {1, "  AB", "  AB      ", wkn, "  AB"},  // texts are taken as typed
        {3, "be", "BE ", boerse, "BE"},
        {3, "dfk", "DFK", boerse, "DFK"},
        {5, "12,5", "     12.50", preis, "12.5000"},
        {5, " 7.126 ", "      7.13", preis, "7.1260"},      // shown rounded, stored as typed
        {5, "12x", "12x       ", preis, "20.0000"},         // no number: record and text stay
        {5, "1.234,56", "   1234.56", preis, "1234.5600"},  // points group thousands
        {5, "1.234.56", "1.234.56  ", preis, "20.0000"},
        {5, "9999999999", "**********", preis, "9999999999.0000"},  // wider than the field
        {5, "", "          ", preis, "20.0000"},                    // nothing is no number either
        {6, "usd", "USD", waehrung, "USD"},
        {6, "äöü", "ÄÖÜ", waehrung, "ÄÖÜ"},
        {7, "1.2.2001", "01.02.2001", datum, "01.02.2001"},
        {7, "1,2,2001", "01.02.2001", datum, "01.02.2001"},
        {7, "31.02.2001", "31.02.2001", datum, "15.03.1999"},  // no date: refused, kept
        {7, "5.6.85", "05.06.1985", datum, "05.06.1985"},
        {7, "5.6.07", "05.06.2007", datum, "05.06.2007"},
        {7, "1.2.201", "1.2.201   ", datum, "15.03.1999"},
        {8, "0", "         1", stueck, "1"},
        {8, "25", "        25", stueck, "25"},
        {8, "2.5", "2.5       ", stueck, "10"},
        {8, "1.000", "1.000     ", stueck, "10"},  // a thousand or one? refused
        {8, "2,5", "2,5       ", stueck, "10"},
        {10, "0,25", "   0.25000", gebuehr2, "0.250000"},
        {12, "1,5", "      1.50", dividende, "1.5000"},
        {13, "j", "J", beobachten, "J"},
        {13, "x", "N", beobachten, "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " typed '" + c.typed + "'");
        ResetDepotStore();
        InitWindows();
        SetUp();
        TabTo(c.field);
        if (*c.typed == '\0') {
            console_->PushKey(ScanKey(kKeyAltY));  // clears the field
        } else {
            Type(c.typed);
        }
        console_->PushKey(kTab);
        RUN_UNTIL_KEYS_END(HoldingDialog(1));
        const std::string shown = Cp(c.shown);
        EXPECT_EQ(FieldCells(c.field, static_cast<int>(shown.size())), shown);
        EXPECT_EQ(c.stored(Holding(1)), c.expected);
    }
}

// A refused text keeps the cursor in its field, whichever key tried to leave it, and
// says why where the field's hint stands (for the name, which fills its row, where the
// form's own hint stands). The text comes back selected, so that the right text typed
// at once replaces it; then the hint is back.
TEST_F(DialogsHolding, ARefusedFieldSaysWhyAndKeepsTheForm) {
    const std::string tomorrow = FormatDate("DD.MM.YYYY", Today() + 1);
    const std::string future =
        "Kaufdatum in der Zukunft - spätestens " + FormatDate("DD.MM.YYYY", Today());
    struct Case {
        int field;
        std::string typed;  // empty: the field is cleared
        std::string reason;
        int reason_row;
        int hint_col;
        const char* hint;  // back after the good text
        const char* good;
        const char* shown;  // the field's first ten cells after the good text
        bool up_refused;    // an empty name may be left upwards: the save asks for it
    };
    const std::string no_amount = "Keine Zahl - z.B. 12,5 oder 12.5 oder 1.234,56";
    const Case cases[] = {
        {5, "12x", no_amount, 5, 25, "", "5", "      5.00", true},
        {8, "1.000", "Keine ganze Zahl - z.B. 100 (ohne Punkt/Komma)", 8, 25, "", "2", "         2",
         true},
        {7, "31.02.2001", "Kein Datum - TT.MM.JJJJ, z.B. 05.06.2024", 7, 25, "Kaufdatum",
         "1.2.2001", "01.02.2001", true},
        {7, tomorrow, future, 7, 25, "Kaufdatum", "1.2.2001", "01.02.2001", true},
        {9, "4,9O", no_amount, 9, 25, "EUR", "5", "      5.00", true},
        {4, "", "Kein Name - bitte einen Namen eingeben", 13, 27,
         "Eingabe mit Strg-Enter speichern, Esc = Abbruch", "VW", "VW        ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int hint_width = 74 - c.hint_col;  // to the window's right edge
        ResetDepotStore();
        InitWindows();
        SetUp();
        const AktieImage before = Holding(1).Encode();
        TabTo(c.field);
        if (c.typed.empty()) {
            Keys({ScanKey(kKeyAltY)});
        } else {
            Type(c.typed);
        }
        // Neither the next field, nor saving, nor (mostly) the previous field leaves it.
        Keys({kTab, kCtrlEnter, kAltS});
        if (c.up_refused) Keys({ScanKey(kKeyUp)});
        const int beeps = ToneCount();
        RUN_UNTIL_KEYS_END(HoldingDialog(1));
        EXPECT_GE(ToneCount(), beeps + 3);
        const std::string reason = Cp(c.reason);
        EXPECT_EQ(WinText(75, 14, c.hint_col, c.reason_row, static_cast<int>(reason.size())),
                  reason);
        EXPECT_EQ(WinCell(75, 14, c.hint_col, c.reason_row).attr, Config.ColorWarn);
        EXPECT_EQ(console_->CursorRow(), 5 + c.field) << "the cursor stays in the field";
        EXPECT_FALSE(WindowStack().empty()) << "the form is still open";
        EXPECT_EQ(Holding(1).Encode(), before) << "the record keeps what it had";
        const std::uint8_t selected = Config.FieldColor ^ Config.ColorInvers;
        EXPECT_EQ(WinCell(75, 14, 14, c.field).attr,
                  c.typed.empty() ? Config.FieldColor : selected);

        // The good text typed straight away replaces the refused one; the hint is back.
        ResetDepotStore();
        InitWindows();
        SetUp();
        TabTo(c.field);
        if (c.typed.empty()) {
            Keys({ScanKey(kKeyAltY)});
        } else {
            Type(c.typed);
        }
        Keys({kTab});
        Type(c.good);
        console_->PushKey(kTab);
        RUN_UNTIL_KEYS_END(HoldingDialog(1));
        EXPECT_EQ(FieldCells(c.field, 10), c.shown);
        const std::string hint = Cp(c.hint);
        EXPECT_EQ(WinText(75, 14, c.hint_col, c.reason_row, hint_width),
                  hint + std::string(static_cast<std::size_t>(hint_width) - hint.size(), ' '));
        EXPECT_EQ(console_->CursorRow(), 5 + c.field + 1) << "on in the next field";
    }
}

// A new holding is not saved without a name, from whichever field the save comes: the
// form goes to the name and says why. Going up from the empty name is allowed.
TEST_F(DialogsHolding, ANewHoldingNeedsAName) {
    Type("IBM");
    Keys({kAltS});  // refused: on to the name
    Keys({ScanKey(kKeyUp)});
    Type("N");           // Börse
    Keys({kCtrlEnter});  // refused again
    Type("IBM Corp.");
    Keys({kAltS});
    const int beeps = ToneCount();
    EXPECT_TRUE(HoldingDialog(0));
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_EQ(ToneCount(), beeps + 2 * 2) << "two refusals, each with the two tones of a beep";
    ASSERT_EQ(HoldingCount(), 2);
    EXPECT_EQ(Holding(2).WKN, "IBM");
    EXPECT_EQ(Holding(2).Boerse, "N");
    EXPECT_EQ(Holding(2).Name, "IBM Corp.");

    // A record from an older version with its purchase in the future is not saved
    // either: the form goes to the date.
    Holding(1).Kaufdatum = Today() + 10;
    Keys({kAltS});
    RUN_UNTIL_KEYS_END(HoldingDialog(1));
    EXPECT_EQ(console_->CursorRow(), 5 + 7);
    EXPECT_EQ(WinText(75, 14, 25, 7, 24), "Kaufdatum in der Zukunft");
}

TEST_F(DialogsHolding, FieldLoopWrapsAtBothEnds) {
    // Up in WKN goes to Beobachten, Enter there back to WKN; Shift-Tab and Down move too.
    Keys({ScanKey(kKeyUp)});
    Type("j");
    Keys({kEnter});
    Type("W1");
    Keys({ScanKey(kKeyShiftTab), ScanKey(kKeyDown), ScanKey(kKeyDown)});
    Type("S1");
    Keys({kAltS});
    EXPECT_FALSE(HoldingDialog(1));
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_TRUE(Holding(1).Beobachten);
    EXPECT_EQ(Holding(1).WKN, "W1");
    EXPECT_EQ(Holding(1).Symbol, "S1");
    EXPECT_TRUE(WindowStack().empty());
}

TEST_F(DialogsHolding, EscRestoresEveryChangedField) {
    const AktieImage original = Holding(1).Encode();
    const std::vector<Cell> before = AllCells();
    Type("111111");
    Keys({kTab, kTab});
    Type("be");
    Keys({kTab});
    Type("Anders");
    Keys({kTab});
    Type("99,99");
    Keys({kTab, kTab});
    Type("1.1.2000");
    Keys({kTab});
    Type("0");
    Keys({ScanKey(kKeyUp), ScanKey(kKeyUp), ScanKey(kKeyUp)});  // back to Börse
    Type("x");
    Keys({kEsc});
    EXPECT_FALSE(HoldingDialog(1));
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_EQ(Holding(1).Encode(), original);
    EXPECT_EQ(HoldingCount(), 1);
    EXPECT_EQ(AllCells(), before);
}

TEST_F(DialogsHolding, EscInANewFormGivesThePlaceBack) {
    Type("123456");
    Keys({kTab, kEsc});
    EXPECT_FALSE(HoldingDialog(0));
    EXPECT_EQ(HoldingCount(), 1);
    EXPECT_EQ(Holding(1).WKN, "766400");
}

TEST_F(DialogsHolding, SavingANewHolding) {
    struct Case {
        Key save;
        int stueck_typed;  // 0: the field is left alone
        int stueck;
    };
    // Ctrl-Enter and Alt-S both save, and take the field they are pressed in.
    const Case cases[] = {{kAltS, 0, 1}, {kCtrlEnter, 0, 1}, {kAltS, 7, 7}};
    for (const Case& c : cases) {
        Holdings.resize(1);
        Type("555555");
        Keys({kTab, kTab, kTab});
        if (c.stueck_typed != 0) {
            Type("Alte AG");  // the name must not be empty on the way past it
            Keys({kTab, kTab, kTab, kTab});
            Type(std::to_string(c.stueck_typed));
            Keys({ScanKey(kKeyUp), ScanKey(kKeyUp), ScanKey(kKeyUp), ScanKey(kKeyUp)});
        }
        Type("Neue AG");  // in Name, not left before saving
        console_->PushKey(c.save);
        EXPECT_TRUE(HoldingDialog(0));
        EXPECT_EQ(console_->ScriptLeft(), 0u);
        ASSERT_EQ(HoldingCount(), 2);
        const TAktie& a = Holding(2);
        EXPECT_EQ(a.WKN, "555555");
        EXPECT_EQ(a.Name, "Neue AG");
        EXPECT_EQ(a.Stueckzahl, c.stueck);
        EXPECT_EQ(a.Depot, 4);
        EXPECT_EQ(a.Kaufdatum, Today());
        EXPECT_EQ(static_cast<long double>(a.Faktor), 1.0L);
        EXPECT_EQ(a.Waehrung, "EUR");
        EXPECT_EQ(static_cast<long double>(a.Gebuehr1), RoundReal48(9.9L));
        EXPECT_EQ(static_cast<long double>(a.Gebuehr3), RoundReal48(1.5L));
        EXPECT_EQ(a.Status, 0u);
        EXPECT_TRUE(WindowStack().empty());
    }
}

// A holding without currency would later ask for the rate file ".EUR" and the quote of
// "+IBM": an emptied currency field takes the configured currency, or EUR without one.
TEST_F(DialogsHolding, EmptyCurrencyBecomesTheConfiguredOneOrEuro) {
    struct Case {
        const char* configured;
        bool blank_typed;  // false: the proposal is left as it stands
        const char* saved;
    };
    const Case cases[] = {
        {"", false, "EUR"}, {"", true, "EUR"}, {"USD", true, "USD"}, {"GBP", false, "GBP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configured) + (c.blank_typed ? " blank" : ""));
        Holdings.resize(1);
        Config.Waehrung = c.configured;
        Type("IBM");
        TabTo(4);
        Type("IBM Corp.");
        if (c.blank_typed) {
            Keys({kTab, kTab});  // from the name to the currency
            Type(" ");           // the first key replaces the proposal
        }
        console_->PushKey(kAltS);
        EXPECT_TRUE(HoldingDialog(0));
        ASSERT_EQ(HoldingCount(), 2);
        EXPECT_EQ(Holding(2).Waehrung, c.saved);
    }
}

TEST_F(DialogsHolding, ChangingAHoldingSavesInPlaceAndReportsNoNewHolding) {
    Holding(1).Stueckzahl = 0;  // a record from elsewhere with no units
    Holding(1).Depot = 4;
    Keys({kTab, kTab, kTab});
    Type("VW St.");
    Keys({kAltS});
    EXPECT_FALSE(HoldingDialog(1));
    EXPECT_EQ(Holding(1).Name, "VW St.");
    EXPECT_EQ(Holding(1).Stueckzahl, 1);
    EXPECT_EQ(HoldingCount(), 1);
}

TEST(DialogsDateText, DayMonthYearForms) {
    struct Case {
        const char* typed;
        const char* date;
    };
    const Case cases[] = {
        {"1.2.2001", "01.02.2001"},
        {"01.02.2001", "01.02.2001"},
        {" 9.12.1999 ", "09.12.1999"},
        {"29.2.2000", "29.02.2000"},
        {"29.2.2001", ""},
        {"31.4.2001", ""},
        {"1.1.80", "01.01.1980"},
        {"31.12.99", "31.12.1999"},
        {"1.1.00", "01.01.2000"},
        {"31.12.78", "31.12.2078"},
        {"1.1.79", ""},  // 2079: beyond the calendar
        {"1.1.1899", ""},
        {"1.13.2001", ""},
        {"0.1.2001", ""},
        {"001.1.2001", ""},
        {"1.1.201", ""},
        {"1.1", ""},
        {"1.1.2001.", ""},
        {"a.b.cccc", ""},
        {"", ""},
        {"+1.1.2001", ""},
        {"1,1,2001", "01.01.2001"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeDateText(c.typed), c.date) << c.typed;
}

}  // namespace
}  // namespace mardun::testing

namespace mardun::testing {
namespace {

// Einfg, copying and importing add places to the list; there is no fixed number.
TEST_F(DialogsHolding, TheListGrowsPast500Places) {
    DepotName(4) = "Vier";
    while (HoldingCount() < 500) AppendHolding(Holding(1));
    Type("NEU");
    TabTo(4);
    Type("Neue AG");
    Keys({kAltS});
    EXPECT_TRUE(HoldingDialog(0));
    EXPECT_EQ(HoldingCount(), 501);
    EXPECT_EQ(Holding(501).WKN, "NEU");

    Keys({CharKey('4')});
    EXPECT_TRUE(MoveCopyDialog(501, false));
    EXPECT_EQ(HoldingCount(), 502);

    const AktieImage image = Holding(1).Encode();
    dir_.Write("eins.Import", std::string(image.begin(), image.end()));
    Type(dir_.Path("eins.Import"));
    Keys({kEnter});
    EXPECT_TRUE(ImportDialog());
    EXPECT_EQ(HoldingCount(), 503);
    ReadAktien(4);
    EXPECT_EQ(HoldingCount(), 503);
}

}  // namespace
}  // namespace mardun::testing
