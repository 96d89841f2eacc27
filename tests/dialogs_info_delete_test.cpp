// The info window and the question and removal of key Entf.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "calendar/calendar.h"
#include "core/booking.h"
#include "core/config.h"
#include "core/journal.h"
#include "core/securities.h"
#include "dialogs_test_util.h"
#include "export/returns_report.h"
#include "links/wget_cmd.h"
#include "mainscreen/booking_form.h"
#include "mainscreen/holding_delete.h"
#include "mainscreen/info_window.h"
#include "mainscreen/overview_window.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

using DialogsInfo = DialogTest;
using DialogsHoldingDelete = DialogTest;

// Window 55 × 12: interior column x is screen column 13 + x, row y is 6 + y.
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
        EXPECT_EQ(WinText(55, 12, 2, y, 26), Cp(r.label)) << y;
        EXPECT_EQ(WinCell(55, 12, 2, y).attr, Config.ColorKaufenHi);
        EXPECT_EQ(WinText(55, 12, 30, y, 24), Cp(r.value)) << y;
        EXPECT_EQ(WinCell(55, 12, 30, y).attr, Config.ColorKaufen);
    }
    EXPECT_EQ(Text(34, 6, 13), "[Aktien-Info]");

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

// The kind for the tax: a holding without a line in "Wertpapiere.csv" shows the default;
// A steps through the kinds, E switches a fund's Ertrag, and each change is in the file
// at once, beside the columns the table had.
TEST_F(DialogsInfo, KindIsSetWithKeysAndStoredInTheTableOfSecurities) {
    dir_.Write("Wertpapiere.csv", "WKN;ISIN;Symbol;Name;Notiz\r\n111111;;;Info AG;behalten\r\n");
    AppendHolding(MakeHolding("111111", "Info AG", 1));
    RUN_UNTIL_KEYS_END(InfoWindow(1));
    EXPECT_EQ(WinText(55, 12, 2, 10, 43), "Art (Taste A):              Aktie (Vorgabe)");
    EXPECT_EQ(WinText(55, 12, 2, 11, 20), std::string(20, ' '));

    // Aktie → Aktienfonds → Mischfonds, then thesaurierend.
    Keys({CharKey('a'), CharKey('A'), CharKey('E')});
    RUN_UNTIL_KEYS_END(InfoWindow(1));
    EXPECT_EQ(WinText(55, 12, 30, 10, 11), "Mischfonds ");
    EXPECT_EQ(WinText(55, 12, 2, 11, 41), "Ertrag (Taste E):           thesaurierend");
    const SecuritiesFile file = ReadSecurities();
    const int row = file.table.FindWkn("111111");
    ASSERT_GE(row, 0);
    EXPECT_EQ(file.table.Get(row, "Art"), "Mischfonds");
    EXPECT_EQ(file.table.Get(row, "Ertrag"), "thesaurierend");
    EXPECT_EQ(file.table.Get(row, "Notiz"), "behalten");

    // E on a share changes nothing; a holding without WKN says why it has no kind.
    Keys({CharKey('A'), CharKey('A'), CharKey('A'), CharKey('A'), CharKey('A'), CharKey('A'),
          CharKey('E'), CharKey('x')});
    InfoWindow(1);
    EXPECT_EQ(ReadSecurities().table.GetByWkn("111111", "Art"), "Aktie");
    EXPECT_EQ(ReadSecurities().table.GetByWkn("111111", "Ertrag"), "");
    AppendHolding(MakeHolding("", "Ohne WKN", 1));
    Keys({CharKey('A')});
    InfoWindow(2);  // A closes it
    EXPECT_EQ(ReadSecurities().table.RowCount(), 1u);
    RUN_UNTIL_KEYS_END(InfoWindow(2));
    EXPECT_EQ(WinText(55, 12, 2, 11, 26), "ohne WKN nicht einstellbar");
}

// A holding bought two years ago (100 units at 10, fee 5: 1005 EUR), 40 units sold a
// year later at 12 (Erlös 475, Einstand 402), a dividend of 30 on the 60 left half a
// year after, valued at 13 (780) today. IZF 16.59 % a year; TTWROR 1005 → 1195, then
// 720 → 780 + 30: +33.77 %, +15.66 % a year. The info window and the report agree.
TEST_F(DialogsInfo, ReturnsOfABookedHoldingInTheWindowAndTheReport) {
    TAktie a = MakeHolding("111111", "Info AG", 1);
    a.Stueckzahl = 100;
    a.Stueckpreis = 10.0L;
    a.Gebuehr1 = 5.0L;
    a.Kaufdatum = Today() - 730;
    auto book = [&](BookingKind kind, std::int32_t day, std::int32_t units, long double price,
                    long double amount) {
        Booking b;
        b.kind = kind;
        b.date = BookingDateOf(day);
        b.depot = "Standard";
        b.wkn = a.WKN;
        b.name = a.Name;
        b.units = units;
        b.tage = day - a.Kaufdatum;
        if (kind == BookingKind::kSale) {
            const SaleAmounts x = ComputeSale(a, units, price, amount);
            b.kurs = price;
            b.faktor = 1;
            b.erloes = x.erloes;
            b.einstand = x.einstand;
            b.gewinn = x.gewinn;
            ApplySale(a, units);
        } else {
            b.erloes = b.gewinn = amount;
            ApplyDividend(a, amount);
        }
        ASSERT_EQ(AppendBooking(b), 0);
    };
    book(BookingKind::kSale, a.Kaufdatum + 365, 40, 12.0L, 5.0L);
    book(BookingKind::kDividend, a.Kaufdatum + 550, 60, 0, 30.0L);
    a.Kurs = 13.0L;
    AppendHolding(a);

    RUN_UNTIL_KEYS_END(InfoWindow(1));
    struct Row {
        int y;
        const char* label;
        const char* value;
    };
    const Row rows[] = {
        {5, "Rendite seit dem Kauf:", "730 Tage"},
        {6, "IZF p.a.:", "+16.59%"},
        {7, "TTWROR:", "+33.77%  p.a. +15.66%"},
        {8, "Dividenden, realisiert:", "30.00  +73.00 EUR"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(WinText(55, 12, 2, r.y, static_cast<int>(std::string(r.label).size())), r.label);
        EXPECT_EQ(WinText(55, 12, 30, r.y, static_cast<int>(std::string(r.value).size()) + 1),
                  std::string(r.value) + " ")
            << r.y;
    }
    // Discreet mode hides the amounts, not the rates.
    Config.DiskretMode = true;
    RUN_UNTIL_KEYS_END(InfoWindow(1));
    EXPECT_EQ(WinText(55, 12, 30, 6, 8), "+16.59% ");
    EXPECT_EQ(WinText(55, 12, 30, 8, 10), std::string(10, ' '));
    Config.DiskretMode = false;

    ASSERT_TRUE(SaveDepot());
    const ExportResult result = ExportReturns("", Today());
    ASSERT_TRUE(result.Written());
    const std::string report = dir_.Read("Rendite.txt");
    std::istringstream lines(report);
    std::string line;
    std::string holding_line;
    while (std::getline(lines, line)) {
        if (line.rfind("111111 Info AG", 0) == 0) holding_line = line;
    }
    ASSERT_FALSE(holding_line.empty()) << report;
    for (const char* figure :
         {" 730 ", " +16.59% ", " +33.77% ", " +15.66% ", " 30.00 ", " +73.00"}) {
        EXPECT_NE(holding_line.find(figure), std::string::npos) << figure << "\n" << holding_line;
    }
    // The one holding is the whole depot: the same figures since its purchase.
    EXPECT_NE(report.find("Depot gesamt"), std::string::npos);
}

// Key U, then Tab: the returns of the depots in 11-cell fields. A holding bought 400
// days ago for 1000 and worth 1100: since the start 1.1^(365/400) − 1 a year by both
// measures; the year has no start value without a price history. A day's doubling is
// beyond the field: "*" across it.
TEST_F(DialogsInfo, OverviewTurnsToTheReturnsWithTab) {
    struct Case {
        std::int32_t days;
        long double kurs;
        std::string since;
    };
    const Case cases[] = {
        {400, 110, SignedText(100 * (std::pow(1.1L, 365.0L / 400) - 1), 0, 2) + "%"},
        {1, 200, std::string(10, '*')},
    };
    for (const Case& c : cases) {
        ResetDepotStore();
        DepotName(1) = "Standard";
        InitWindows();
        TAktie a = MakeHolding("111111", "Info AG", 1);
        a.Stueckzahl = 10;
        a.Stueckpreis = 100.0L;
        a.Kurs = c.kurs;
        a.Kaufdatum = Today() - c.days;
        AppendHolding(a);
        Keys({kTab});
        RUN_UNTIL_KEYS_END(ShowOverview());
        // Window 78 × 7: interior column x is screen column 1 + x, row y is 9 + y.
        const std::string header = WinText(78, 7, 2, 2, 73);
        EXPECT_EQ(header.substr(0, 5), "Depot");
        EXPECT_EQ(header.substr(18),
                  "   IZF p.a.TTWROR p.a.   IZF p.a.     TTWROR"
                  "TTWROR p.a.");
        for (int y : {3, 5}) {  // the depot and the total
            const std::string row = WinText(78, 7, 2, y, 73);
            const std::string field = std::string(11 - c.since.size(), ' ') + c.since;
            EXPECT_EQ(row.substr(18, 11), field) << row;  // IZF p.a. since the start
            EXPECT_EQ(row.substr(29, 11), field) << row;  // TTWROR p.a. since the start
            if (c.days == 400) {
                EXPECT_EQ(row.substr(40), RepeatChar(' ', 10) + Cp("─") + RepeatChar(' ', 10) +
                                              Cp("─") + RepeatChar(' ', 10) + Cp("─"))
                    << row;
            }
        }
    }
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
