// The sale and the dividend form on the headless console: a field refuses what is no
// value where it is typed, and the preview follows the form, discreet mode and the
// width of its fields.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/journal.h"
#include "dialogs_test_util.h"
#include "mainscreen/account_window.h"
#include "mainscreen/booking_form.h"
#include "mainscreen/dividend_dialog.h"
#include "mainscreen/main_view.h"
#include "mainscreen/sale_dialog.h"
#include "screen/windows.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

// Both forms are 64 wide; the sale form is 12 rows high, the dividend form 10.
constexpr int kWidth = 64;
constexpr int kSaleHeight = 12;
constexpr int kDividendHeight = 10;
constexpr int kHintCol = 25;

class DialogsBooking : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        TAktie a = MakeHolding("AAA111", "Alpha AG", 1);
        a.Kaufdatum = Today() - 100;
        AppendHolding(a);
        ResetMainView();
        Config.DiskretMode = false;
    }
    void TearDown() override {
        Config.DiskretMode = false;
        DialogTest::TearDown();
    }
    void TabTo(int f) {
        for (int i = 0; i < f; ++i) console_->PushKey(kTab);
    }
};

TEST_F(DialogsBooking, AFieldThatIsNoValueIsRefusedWhereItIsTyped) {
    struct Case {
        bool sale;  // else the dividend form
        int field;  // 0-based
        const char* typed;
        const char* reason;
    };
    const Case cases[] = {
        {true, 0, "xyz", "Keine ganze Zahl - z.B. 100"},
        {true, 0, "2,5", "Keine ganze Zahl - z.B. 100"},
        {true, 0, "150", "Mehr als der Bestand: 150 von 10"},
        {true, 0, "0", "Mindestens 1 Stück"},
        {true, 1, "abc", "Keine Zahl - z.B. 12,5 oder 1.234,56"},
        {true, 1, "0", "Kurs muss größer als 0 sein"},
        {true, 2, "31.02.2026", "Kein Datum - TT.MM.JJJJ"},
        {true, 3, "-1", "Gebühren dürfen nicht negativ sein"},
        {true, 4, "-1", "Steuern dürfen nicht negativ sein"},
        {false, 0, "abc", "Keine Zahl - z.B. 12,5 oder 1.234,56"},
        {false, 0, "", "Keine Zahl - z.B. 12,5 oder 1.234,56"},
        {false, 0, "-3", "Betrag muss größer als 0 sein"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sale ? "sale " : "dividend ") + c.typed);
        TearDown();
        SetUp();
        InitWindows();
        const int height = c.sale ? kSaleHeight : kDividendHeight;
        const int row = 4 + c.field;
        TabTo(c.field);
        Keys({ScanKey(kKeyAltY)});
        Type(c.typed);
        // Neither the next field, nor booking, nor the previous field leaves it.
        Keys({kTab, kCtrlEnter, kAltS, ScanKey(kKeyUp)});
        if (c.sale) {
            RUN_UNTIL_KEYS_END(SellHolding());
        } else {
            RUN_UNTIL_KEYS_END(BookDividend());
        }
        const std::string reason = Cp(c.reason);
        EXPECT_EQ(WinText(kWidth, height, kHintCol, row, static_cast<int>(reason.size())), reason);
        EXPECT_EQ(WinCell(kWidth, height, kHintCol, row).attr, Config.ColorWarn);
        EXPECT_EQ(console_->CursorRow(), WinRow(height, row)) << "the cursor stays in the field";
        // The preview has no figure while a field is refused.
        const std::string preview = WinText(kWidth, height, 2, height - 2, kWidth - 4);
        EXPECT_NE(preview.find(Cp("─")), std::string::npos) << preview;
        EXPECT_EQ(preview.find_first_of("0123456789"), std::string::npos) << preview;
        EXPECT_FALSE(WindowStack().empty()) << "the form is still open";
        EXPECT_FALSE(dir_.Exists("Buchungen.csv"));
        EXPECT_EQ(Holding(1).Stueckzahl, 10);
        EXPECT_EQ(static_cast<long double>(Holding(1).Dividende), 0.0L);
    }

    // Corrected, the hint is back and the sale is booked.
    TearDown();
    SetUp();
    InitWindows();
    Keys({ScanKey(kKeyAltY)});
    Type("150");
    Keys({kTab, ScanKey(kKeyAltY)});
    Type("4");
    Keys({kTab});
    RUN_UNTIL_KEYS_END(SellHolding());
    EXPECT_EQ(WinText(kWidth, kSaleHeight, kHintCol, 4, 8), "von 10  ");
    EXPECT_EQ(WinText(kWidth, kSaleHeight, 2, 10, 60),
              Cp("Erlös     100.00  Einstand      80.00  Gewinn     +20.00 EUR"));
    TearDown();
    SetUp();
    InitWindows();
    Keys({ScanKey(kKeyAltY)});
    Type("4");
    Keys({kAltS});
    EXPECT_NE(SellHolding(), 0u);
    EXPECT_EQ(Holding(1).Stueckzahl, 6);
    EXPECT_NE(dir_.Read("Buchungen.csv").find(";Verkauf;Standard;AAA111;;Alpha AG;4;25,0000;"),
              std::string::npos);

    // Taxes withheld go into the journal; a dividend is booked gross, and the holding
    // counts what is left after the taxes.
    TearDown();
    SetUp();
    InitWindows();
    Keys({ScanKey(kKeyAltY)});
    Type("4");
    TabTo(4);
    Keys({ScanKey(kKeyAltY)});
    Type("12,5");
    Keys({kAltS});
    EXPECT_NE(SellHolding(), 0u);
    Type("100");
    Keys({kTab, kTab, ScanKey(kKeyAltY)});
    Type("26,38");
    Keys({kAltS});
    EXPECT_NE(BookDividend(), 0u);
    const std::string journal = dir_.Read("Buchungen.csv");
    EXPECT_NE(journal.find(";6;12,50\r\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find(";Dividende;Standard;AAA111;;Alpha AG;6;;EUR;;100,00;0,00;100,00;"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find(";6;26,38\r\n"), std::string::npos) << journal;
    EXPECT_NEAR(static_cast<double>(Holding(1).Dividende.value()), 73.62 / 6, 1e-9);
}

// A holding with a fraction of a unit sells fractions: part of it keeps the rest to the
// millionth, all of it removes the line, and the journal writes the counts with a
// decimal comma.
TEST_F(DialogsBooking, AFractionalHoldingSellsInPartAndInFull) {
    struct Refusal {
        const char* typed;
        const char* reason;
    };
    const Refusal refusals[] = {{"0,0000001", "Keine Stückzahl - z.B. 0,0604"},
                                {"2,6", "Mehr als der Bestand: 2.6 von 2.5"},
                                {"0", "Stückzahl muss größer als 0 sein"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.typed);
        SetUnits(Holding(1), 2.5L);
        InitWindows();
        Keys({ScanKey(kKeyAltY)});
        Type(r.typed);
        Keys({kTab});
        RUN_UNTIL_KEYS_END(SellHolding());
        const std::string reason = Cp(r.reason);
        EXPECT_EQ(WinText(kWidth, kSaleHeight, kHintCol, 4, static_cast<int>(reason.size())),
                  reason);
    }

    InitWindows();
    Keys({ScanKey(kKeyAltY)});
    Type("0,75");
    Keys({kAltS});
    EXPECT_NE(SellHolding(), 0u);
    EXPECT_EQ(Units(Holding(1)), 1.75L);
    // Kurs 25, bought at 20, no fees: 18.75 proceeds on a cost of 15.
    EXPECT_NE(dir_.Read("Buchungen.csv")
                  .find(";Alpha AG;0,75;25,0000;EUR;1,000000;18,75;15,00;3,75;100;1;1,75;0,00\r\n"),
              std::string::npos)
        << dir_.Read("Buchungen.csv");

    InitWindows();
    Keys({kAltS});  // the form proposes all the holding has
    EXPECT_NE(SellHolding(), 0u);
    EXPECT_EQ(HoldingCount(), 0);
    std::vector<Booking> journal;
    ASSERT_EQ(ReadJournal(journal), 0);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].units, 1.75L);
    EXPECT_EQ(journal[1].units_after, 0);
    EXPECT_EQ(journal[1].erloes, 43.75L);
}

TEST_F(DialogsBooking, PreviewsHideAmountsInDiscreetModeAndShowStarsWhenTooWide) {
    const auto sale_preview = [&] {
        InitWindows();
        RUN_UNTIL_KEYS_END(SellHolding());
        return WinText(kWidth, kSaleHeight, 2, 10, 60);
    };
    const auto dividend_preview = [&] {
        InitWindows();
        Type("12,5");
        Keys({kTab});
        RUN_UNTIL_KEYS_END(BookDividend());
        return WinText(kWidth, kDividendHeight, 2, 8, 60);
    };
    const std::string pad(60, ' ');
    const auto line = [&](const std::string& utf8) {
        const std::string cp = Cp(utf8);
        return cp + pad.substr(cp.size());
    };
    EXPECT_EQ(sale_preview(), line("Erlös     250.00  Einstand     200.00  Gewinn     +50.00 EUR"));
    EXPECT_EQ(dividend_preview(), line("Je Stück     1.2500 EUR"));

    // Discreet: the amounts are blank, as the table hides them.
    Config.DiskretMode = true;
    const std::string blank(10, ' ');
    EXPECT_EQ(sale_preview(),
              line("Erlös " + blank + "  Einstand " + blank + "  Gewinn " + blank + " EUR"));
    EXPECT_EQ(dividend_preview(), line("Je Stück " + blank + " EUR"));
    Config.DiskretMode = false;

    // A value wider than its field: "*" across it, never a number cut short.
    Holding(1).Stueckzahl = 2000000;
    Holding(1).Kurs = 9000.0L;
    EXPECT_EQ(sale_preview(), line("Erlös **********  Einstand **********  Gewinn ********** EUR"));
}

TEST_F(DialogsBooking, TheAccountOfAJournalThatCannotBeReadIsNoEmptyYear) {
    ASSERT_EQ(::mkfifo(dir_.Path("Buchungen.csv").c_str(), 0644), 0);
    RUN_UNTIL_KEYS_END(ShowAccount());
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += Text(1, row, 80) + "\n";
    EXPECT_NE(shown.find("Buchungen.csv kann nicht gelesen werden: Invalid argument"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Keine Buchungen"), std::string::npos) << shown;
}

TEST_F(DialogsBooking, ALongErrorIsWrappedNeverCut) {
    // A path too long for the window (it widens), and the system's long text (wrapped).
    const std::string file =
        "/home/anna/depots/firma-und-familie/unterordner/noch-einer/Buchungen.csv";
    RUN_UNTIL_KEYS_END(ShowBookingError(file + " nicht geschrieben: Too many levels of "
                                               "symbolic links"));
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += Text(1, row, 80) + "\n";
    EXPECT_NE(shown.find(file), std::string::npos) << shown;
    EXPECT_NE(shown.find("Too many levels of"), std::string::npos) << shown;
    EXPECT_NE(shown.find("symbolic links"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Weiter mit beliebiger Taste"), std::string::npos) << shown;
}

}  // namespace
}  // namespace mardun::testing
