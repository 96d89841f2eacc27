// The holdings table, the detail panel and the totals of the main screen, drawn on a
// headless 80 x 25 console.
#include <gtest/gtest.h>

#include "core/gains.h"
#include "mainscreen/main_loop.h"
#include "mainscreen_test_util.h"

namespace mardun::testing {
namespace {

using TableTest = MainScreenTest;

// --- Rows.

struct RowCase {
    // Handed to SCOPED_TRACE, so a failing comparison names the case it came from.
    const char* what;
    // Changes a fresh SapHolding() before it is appended, so a case lists just what differs from
    // that holding and no change reaches the next case.
    void (*change)(TAktie&);
    // Fields by list column: name 1-16, Kaufpreis 18-26, Stück 28-33, Kurs 35-43, Vortag% 45-52,
    // Tage 54-57, Gewinn EUR 59-69, Gewinn% 70-78. The last two touch, with no gap between them. A
    // ± is one cell but two bytes, so the literal can be longer than 78 bytes.
    const char* expected;  // the 78 list cells, UTF-8
};

// 100 bought at 123.45, now 150 after 145, 30 days ago, no fees.
TAktie SapHolding() {
    // The purchase date is not set here: the 30 days come from MakeHolding and show up in the Tage
    // column of the expected rows.
    TAktie a = MakeHolding("716460", "SAP AG Vz.");
    a.Stueckpreis = 123.45L;
    a.Stueckzahl = 100;
    a.Kurs = 150;
    a.Vortag = 145;
    return a;
}

// The plain row works out as 150 / 145 = +3.45% for the day, (150 - 123.45) * 100 = +2655.00 gain,
// and 2655 / 12345 = +21.51%. The sign follows the unrounded value: ± stands for exactly zero,
// while a tiny gain or loss keeps + or - in front of 0.00. A value that does not fit fills its
// whole field with stars.
const RowCase kRowCases[] = {
    {"every column, the name cut after 16 characters", [](TAktie&) {},
     "716460 SAP AG Vz    123.45    100    150.00   +3.45%   30    +2655.00  +21.51%"},
    {"a purchase date after today shows 9999 days", [](TAktie& a) { a.Kaufdatum = Today() + 3; },
     "716460 SAP AG Vz    123.45    100    150.00   +3.45% 9999    +2655.00  +21.51%"},
    {"a holding bought long ago shows 9999 days", [](TAktie& a) { a.Kaufdatum = 0; },
     "716460 SAP AG Vz    123.45    100    150.00   +3.45% 9999    +2655.00  +21.51%"},
    {"no previous close gives ±0.00 as day change", [](TAktie& a) { a.Vortag = 0; },
     "716460 SAP AG Vz    123.45    100    150.00   ±0.00%   30    +2655.00  +21.51%"},
    {"no purchase price gives a gain of ±0.00%", [](TAktie& a) { a.Stueckpreis = 0; },
     "716460 SAP AG Vz      0.00    100    150.00   +3.45%   30   +15000.00   ±0.00%"},
    {"exactly no gain shows ±", [](TAktie& a) { a.Kurs = 123.45L; },
     "716460 SAP AG Vz    123.45    100    123.45  -14.86%   30       ±0.00   ±0.00%"},
    {"a gain of 0.001 EUR shows +0.00",
     [](TAktie& a) {
         // (10.00001 - 10) * 100 units = 0.001 EUR, which rounds to 0.00 but is still a gain.
         // Vortag is set to the same price so that the day change is exactly zero and shows ±.
         a.Stueckpreis = 10;
         a.Kurs = 10.00001L;
         a.Vortag = 10.00001L;
     },
     "716460 SAP AG Vz     10.00    100     10.00   ±0.00%   30       +0.00   +0.00%"},
    {"a loss of 0.001 EUR shows -0.00",
     [](TAktie& a) {
         a.Stueckpreis = 10;
         a.Kurs = 9.99999L;
         a.Vortag = 9.99999L;
     },
     "716460 SAP AG Vz     10.00    100     10.00   ±0.00%   30       -0.00   -0.00%"},
    {"the name alone without a WKN",
     [](TAktie& a) {
         a.WKN.clear();
         a.Name = "Microsoft Corporation";
     },
     "Microsoft Corpor    123.45    100    150.00   +3.45%   30    +2655.00  +21.51%"},
    {"the symbol when WKN and name are empty",
     [](TAktie& a) {
         a.WKN.clear();
         a.Name.clear();
         a.Symbol = "MSFT";
     },
     "MSFT                123.45    100    150.00   +3.45%   30    +2655.00  +21.51%"},
    {"a gain percentage too wide for its field shows as stars across it",
     [](TAktie& a) {
         // The gain is 199 * 100 = 19900.00 EUR and still fits its 11 cells; as a percentage it is
         // +19900.00%, ten characters for nine cells, so only that field turns to stars.
         a.Stueckpreis = 1;
         a.Kurs = 200;
     },
     "716460 SAP AG Vz      1.00    100    200.00  +37.93%   30   +19900.00*********"},
    {"a price too wide for its field neither covers the next field nor stays cut",
     [](TAktie& a) { a.Kurs = 12345678.9L; },
     "716460 SAP AG Vz    123.45    100 ********* ********   30 ********************"},
};

// Draws holding 1 into list row 4 rather than row 1, so a row that ignored its target position
// would fail. List row 4 is screen row 6, hence the frame check there.
TEST_F(TableTest, RowShowsEveryColumnInItsPlace) {
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.what);
        Holdings.clear();
        TAktie a = SapHolding();
        c.change(a);
        AppendHolding(a);
        // This test draws a row without InitMainScreen, so it sets up the layout itself:
        // ListBottom 13 and a window of 78 x 10 cells, the list area of a 25-row screen.
        MainView.ListBottom = 13;
        SetOutputWindow(ScreenRect{2, 3, 79, 12});
        DrawHoldingRow(1, 4);
        EXPECT_EQ(ToUtf8(ListRow(4)), c.expected);
        // The frame on the right stays whole.
        EXPECT_EQ(Text(80, 6, 1), "\xB3");
    }
}

TEST_F(TableTest, HeaderStandsOverTheColumns) {
    InitMainScreen();
    // Text takes column, row and length, and the result goes through ToUtf8 because the console
    // holds one byte per character, such as \xB3 for the frame line.
    EXPECT_EQ(ToUtf8(Text(2, 2, 78)),
              "WKN Name         Kaufpreis  Stück      Kurs  Vortag% Tage  Gewinn EUR  Gewinn%");
    EXPECT_EQ(AttrAt(2, 2), Config.ColorNormalHi);
}

// Discreet mode blanks the number of units and the gain in EUR but keeps prices and percentages.
// The bar must still cover the blanked cells, or it would show holes.
TEST_F(TableTest, DiscreetRowBlanksUnitsAndGainButTheBarCoversTheRow) {
    Config.DiskretMode = true;
    AppendHolding(SapHolding());
    InitMainScreen();
    EXPECT_EQ(ToUtf8(ListRow(1)),
              "716460 SAP AG Vz    123.45           150.00   +3.45%   30              +21.51%");
    // The attributes are taken once before and once after ToggleBar. The bar is an XOR with
    // ColorInvers, so the two readings of a cell must differ by exactly that value, whatever the
    // field's own colour.
    std::vector<std::uint8_t> with_bar;
    for (int col = 1; col <= 78; ++col) with_bar.push_back(ListAttr(col, 1));
    ToggleBar();
    for (int col = 1; col <= 78; ++col) {
        EXPECT_EQ(with_bar[col - 1] ^ ListAttr(col, 1), Config.ColorInvers) << "column " << col;
    }
}

// --- Colours.

struct ColorCase {
    const char* what;
    void (*change)(TAktie&);
    // Expected attribute of the fields name, Kaufpreis, Stück, Kurs, Vortag%, Tage,
    // Gewinn EUR, Gewinn% (a field of the configuration, read when the test runs).
    std::uint8_t TConfig::*colours[8];
};

using C = TConfig;
// The cases start from MakeHolding's values: 10 units bought at 100, now 110 after 105, 30 days
// ago. The last case therefore needs only Vortag = 115: the price fell on the day (110 < 115) but
// is still above the purchase price (110 > 100).
const ColorCase kColorCases[] = {
    {"gains, a price of an earlier day, within the tax-free days",
     [](TAktie&) {},
     {&C::ColorNormal, &C::ColorNormal, &C::ColorNormal, &C::ColorKursdatum, &C::ColorPlus,
      &C::ColorNormal, &C::ColorPlus, &C::ColorPlus}},
    {"losses, a price of today, beyond the tax-free days",
     [](TAktie& a) {
         // 90 is below both the purchase price of 100 and the previous close of 95, so both
         // changes are losses. A quote from today takes the Kurs field out of ColorKursdatum, and
         // 400 days exceed the limit of 365.
         a.Kurs = 90;
         a.Vortag = 95;
         a.Kursdatum = NowPacked();
         a.Kaufdatum = Today() - 400;
     },
     {&C::ColorNormal, &C::ColorNormal, &C::ColorNormal, &C::ColorNormal, &C::ColorMinus,
      &C::ColorSteuerfrei, &C::ColorMinus, &C::ColorMinus}},
    {"exactly the tax-free days is not beyond them",
     [](TAktie& a) { a.Kaufdatum = Today() - 365; },
     {&C::ColorNormal, &C::ColorNormal, &C::ColorNormal, &C::ColorKursdatum, &C::ColorPlus,
      &C::ColorNormal, &C::ColorPlus, &C::ColorPlus}},
    {"a purchase date in the future counts as 9999 days",
     [](TAktie& a) { a.Kaufdatum = Today() + 1; },
     {&C::ColorNormal, &C::ColorNormal, &C::ColorNormal, &C::ColorKursdatum, &C::ColorPlus,
      &C::ColorSteuerfrei, &C::ColorPlus, &C::ColorPlus}},
    {"a corrected decimal error marks the name",
     [](TAktie& a) { a.Status = 1u << kStatusKommaFehler; },
     {&C::ColorKomma, &C::ColorNormal, &C::ColorNormal, &C::ColorKursdatum, &C::ColorPlus,
      &C::ColorNormal, &C::ColorPlus, &C::ColorPlus}},
    {"a watch-only line is in the watch colour throughout",
     [](TAktie& a) {
         // Price and purchase date would by themselves give ColorMinus and ColorSteuerfrei; the
         // watch colour has to replace both.
         a.Beobachten = true;
         a.Kurs = 90;
         a.Kaufdatum = Today() - 400;
     },
     {&C::ColorBeobachten, &C::ColorBeobachten, &C::ColorBeobachten, &C::ColorBeobachten,
      &C::ColorBeobachten, &C::ColorBeobachten, &C::ColorBeobachten, &C::ColorBeobachten}},
    {"a watch-only line with a corrected decimal error keeps the mark on its name",
     [](TAktie& a) {
         a.Beobachten = true;
         // kStatusKommaFehler is a bit number, not a mask, hence the shift. Its colour outranks
         // the watch colour, but on the name field alone.
         a.Status = 1u << kStatusKommaFehler;
     },
     {&C::ColorKomma, &C::ColorBeobachten, &C::ColorBeobachten, &C::ColorBeobachten,
      &C::ColorBeobachten, &C::ColorBeobachten, &C::ColorBeobachten, &C::ColorBeobachten}},
    {"a gain with a falling price: day change and gain in their own colours",
     [](TAktie& a) { a.Vortag = 115; },
     {&C::ColorNormal, &C::ColorNormal, &C::ColorNormal, &C::ColorKursdatum, &C::ColorMinus,
      &C::ColorNormal, &C::ColorPlus, &C::ColorPlus}},
};

TEST_F(TableTest, EachColorRuleColorsItsFields) {
    // Fixes the limit the cases are built around: 365 days are not yet beyond it, 400 are, and so
    // are the 9999 days of a purchase date in the future.
    Config.Steuerfrei = 365;
    // First list column of each field in the order of ColorCase::colours.
    const int field_cols[8] = {1, 18, 28, 35, 45, 54, 59, 70};
    // Last column of each field, inclusive. Blank padding inside a field has the field's colour
    // too, so every cell from start to end is compared; columns 17 and 44 are gaps and are checked
    // separately below.
    const int field_ends[8] = {16, 26, 33, 43, 52, 57, 69, 78};
    for (const ColorCase& c : kColorCases) {
        SCOPED_TRACE(c.what);
        Holdings.clear();
        TAktie a = MakeHolding("840400", "Allianz AG");
        c.change(a);
        AppendHolding(a);
        MainView.ListBottom = 13;
        SetOutputWindow(ScreenRect{2, 3, 79, 12});
        DrawHoldingRow(1, 2);
        for (int f = 0; f < 8; ++f) {
            for (int col = field_cols[f]; col <= field_ends[f]; ++col) {
                // ASSERT leaves the whole test at the first wrong cell, so the remaining fields
                // and cases are not run after a failure.
                ASSERT_EQ(ListAttr(col, 2), Config.*(c.colours[f]))
                    << "field " << f << " column " << col;
            }
        }
        // The gaps between the fields stay in the table's own colour.
        EXPECT_EQ(ListAttr(17, 2), Config.ColorNormal);
        EXPECT_EQ(ListAttr(44, 2), Config.ColorNormal);
    }
}

// --- Detail panel.

TAktie SiemensHolding() {
    // The ten units, the purchase price, the depot and the quote time of 19.01.2001 14:05 come
    // from MakeHolding; the fields set here are the ones the panel tests rely on.
    TAktie a = MakeHolding("723610", "Siemens AG");
    a.Kaufdatum = DayNumber(15, 3, 1999);
    a.Hoechstkurs = 150.5L;
    a.HoechstDatum = PackDateTime({2000, 3, 7, 10, 0, 0, 0});
    a.Tiefstkurs = 80.25L;
    a.TiefstDatum = PackDateTime({1999, 10, 1, 17, 30, 0, 0});
    a.Handelsvol = 1234567;
    // Against a previous close of 125 this gives -5.00 per unit, and with ten units a value of
    // 1200.00 and a change of -50.00.
    a.Kurs = 120;
    a.Vortag = 125;
    a.Faktor = 1;
    return a;
}

TEST_F(TableTest, DetailPanelShowsTheCurrentHolding) {
    AppendHolding(SiemensHolding());
    InitMainScreen();
    DrawHoldingDetails(1);
    // Rows ListBottom + 2 .. + 8 of a 25-row screen, from screen column 2.
    const std::string expected[] = {
        Placed({{1, "       Name:"}, {14, "Siemens AG"}}),
        Placed({{1, "  Kaufdatum:"},
                {14, "15.03.1999"},
                {25, "Börse:"},
                {32, "F"},
                {36, "Währung:"},
                {45, "EUR"},
                {49, "Faktor:"},
                {57, "1.000000"}}),
        Placed({}),
        Placed({{1, "  Kursdatum:"},
                {14, "19.01.2001 14:05Uhr"},
                {41, "Höchstkurs:"},
                {53, "    150.50"},
                {64, "am:"},
                {68, "07.03.2000"}}),
        Placed({{1, " Handelsvol:"},
                {14, "1,234,567"},
                {41, "Tiefstkurs:"},
                {53, "     80.25"},
                {64, "am:"},
                {68, "01.10.1999"}}),
        Placed({{1, "Kurs in EUR:"},
                {14, "    120.00"},
                {41, "Vortagkurs:"},
                {53, "    125.00"},
                {64, "oder"},
                {68, "     -5.00"}}),
        Placed({{1, "      Depot:"},
                {14, "Mein Depot"},
                {41, "Aktienwert:"},
                {53, "   1200.00"},
                {64, "oder"},
                {68, "    -50.00"}}),
    };
    // Row 15 is ListBottom + 2 with ListBottom at 13. Columns in Placed count from 1 at screen
    // column 2, so panel column 14 is screen column 15 in the attribute checks below.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ToUtf8(Text(2, 15 + i, 78)), ToUtf8(expected[i])) << "row " << 15 + i;
    }
    EXPECT_EQ(AttrAt(15, 15), Config.ColorFix);       // name
    EXPECT_EQ(AttrAt(15, 18), Config.ColorNormalHi);  // quote time
    EXPECT_EQ(AttrAt(69, 20), Config.ColorMinus);     // per-unit change
    EXPECT_EQ(AttrAt(2, 20), Config.ColorNormal);     // label
    EXPECT_EQ(AttrAt(15, 21), Config.ColorFix);       // depot name
}

TEST_F(TableTest, DetailPanelWithoutQuoteAndInDiscreetMode) {
    TAktie a = SiemensHolding();
    // Zero dates stand for "none" and are printed as 00.00.1980, with 00:00 as the time, instead
    // of being left blank.
    a.Kursdatum = 0;
    a.HoechstDatum = 0;
    a.TiefstDatum = 0;
    a.Handelsvol = 0;
    a.Kurs = 130;
    AppendHolding(a);
    InitMainScreen();
    // Drawn once in normal mode first, so the second drawing has to wipe the amounts and the
    // "oder" that are already on the screen.
    DrawHoldingDetails(1);
    Config.DiskretMode = true;
    DrawHoldingDetails(1);
    EXPECT_EQ(ToUtf8(Text(2, 18, 78)), ToUtf8(Placed({{1, "  Kursdatum:"},
                                                      {14, "00.00.1980 00:00Uhr"},
                                                      {41, "Höchstkurs:"},
                                                      {53, "    150.50"},
                                                      {64, "am:"},
                                                      {68, "00.00.1980"}})));
    EXPECT_EQ(Text(15, 19, 12), "0           ");
    // The per-unit change stays; "oder", the holding's value and its change go.
    EXPECT_EQ(ToUtf8(Text(2, 20, 78)), ToUtf8(Placed({{1, "Kurs in EUR:"},
                                                      {14, "    130.00"},
                                                      {41, "Vortagkurs:"},
                                                      {53, "    125.00"},
                                                      {68, "     +5.00"}})));
    EXPECT_EQ(ToUtf8(Text(2, 21, 78)),
              ToUtf8(Placed({{1, "      Depot:"}, {14, "Mein Depot"}, {41, "Aktienwert:"}})));
    // In discreet mode the blanked change field has ColorMinus although the holding rose by 5.00
    // per unit; the visible per-unit change one row above keeps the colour of its sign.
    EXPECT_EQ(AttrAt(69, 21), Config.ColorMinus);
    EXPECT_EQ(AttrAt(69, 20), Config.ColorPlus);
}

// The panel is filled from a real holding before the list is emptied, so leftovers would be seen.
// The second DrawHoldingDetails(1) names a holding that no longer exists and must draw labels and
// the depot name without one.
TEST_F(TableTest, EmptyDepotShowsLabelsAndDepotNameOnly) {
    AppendHolding(SiemensHolding());
    InitMainScreen();
    DrawHoldingDetails(1);
    Holdings.clear();
    DepotName(1) = "Leer";
    InitMainScreen();
    DrawHoldingDetails(1);
    EXPECT_EQ(ToUtf8(Text(2, 15, 78)), ToUtf8(Placed({{1, "       Name:"}})));
    EXPECT_EQ(
        ToUtf8(Text(2, 21, 78)),
        ToUtf8(Placed({{1, "      Depot:"}, {14, "Leer"}, {41, "Aktienwert:"}, {64, "oder"}})));
    for (int row = 1; row <= 10; ++row) EXPECT_EQ(Text(2, row + 2, 78), std::string(78, ' '));
    // With nothing to scroll to, both marker cells, column 1 of rows 3 and 4, show the plain frame
    // line.
    DrawScrollMarkers();
    EXPECT_EQ(Text(1, 3, 1), "\xB3");
    EXPECT_EQ(Text(1, 4, 1), "\xB3");
}

// --- Totals.

TEST_F(TableTest, TotalsLeaveOutWatchOnlyLines) {
    AppendHolding(MakeHolding("1", "Gekauft"));  // 10 at 100, now 110 after 105
    TAktie watched = MakeHolding("2", "Beobachtet");
    watched.Beobachten = true;
    // At 1000 units of 50 this line would add 50000 to the totals, so counting it by mistake could
    // not go unnoticed.
    watched.Stueckzahl = 1000;
    watched.Kurs = 50;
    AppendHolding(watched);
    InitMainScreen();
    // Only the first holding counts: 1100 now against 1050 at the previous close is +50.00, or
    // 4.76%. The blanks at the end of the expected text make sure that nothing else follows it.
    EXPECT_EQ(ToUtf8(Text(2, 23, 45)), "Veränderung Vortag: +4.76% (+50.00 EUR)      ");
    EXPECT_EQ(ToUtf8(Text(2, 24, 77)),
              "Depotwert Kauf:   1000.00 Ist:   1100.00 GewinnE:   +100.00 Gewinn%:   +10.00");
    // Column 22 is the sign after the 20-character label. On row 24 the amounts start at columns
    // 17, 32 and 51, and columns 60 and 78 are the last digits of the gain and of its percentage.
    EXPECT_EQ(AttrAt(22, 23), Config.ColorPlus);
    EXPECT_EQ(AttrAt(17, 24), Config.ColorFix);
    EXPECT_EQ(AttrAt(32, 24), Config.ColorNormalHi);
    EXPECT_EQ(AttrAt(60, 24), Config.ColorPlus);
    EXPECT_EQ(AttrAt(78, 24), Config.ColorPlus);

    Config.DiskretMode = true;
    // DrawTotals alone, without a new InitMainScreen, must overwrite the amounts of the drawing
    // before.
    DrawTotals();
    EXPECT_EQ(ToUtf8(Text(2, 23, 45)), "Veränderung Vortag: +4.76%                   ");
    EXPECT_EQ(ToUtf8(Text(2, 24, 77)),
              "Depotwert Kauf:           Ist:           GewinnE:           Gewinn%:   +10.00");
    EXPECT_EQ(AttrAt(51, 24), Config.ColorMinus);
}

TEST_F(TableTest, TotalsOfLossesAndOfAWatchOnlyDepot) {
    TAktie loss = MakeHolding("1", "Verlust");
    loss.Kurs = 80;
    loss.Vortag = 100;
    AppendHolding(loss);
    InitMainScreen();
    EXPECT_EQ(ToUtf8(Text(2, 23, 45)), "Veränderung Vortag: -20.00% (-200.00 EUR)    ");
    EXPECT_EQ(ToUtf8(Text(2, 24, 77)),
              "Depotwert Kauf:   1000.00 Ist:    800.00 GewinnE:   -200.00 Gewinn%:   -20.00");
    EXPECT_EQ(AttrAt(22, 23), Config.ColorMinus);
    EXPECT_EQ(AttrAt(60, 24), Config.ColorMinus);
    EXPECT_EQ(AttrAt(78, 24), Config.ColorMinus);

    // Turns the only counted holding into a watch-only line, so the purchase value and the
    // previous value are both zero and neither percentage has anything to divide by. A zero result
    // takes ColorPlus.
    Holding(1).Beobachten = true;
    DrawTotals();
    EXPECT_EQ(ToUtf8(Text(2, 23, 45)), "Veränderung Vortag: ±0.00% (±0.00 EUR)       ");
    // Without a purchase value the percentage is zero in its usual place: a blank stays
    // between it and the frame.
    EXPECT_EQ(ToUtf8(Text(2, 24, 79)),
              "Depotwert Kauf:      0.00 Ist:      0.00 GewinnE:     ±0.00 Gewinn%:    ±0.00 │");
    EXPECT_EQ(AttrAt(78, 24), Config.ColorPlus);
    EXPECT_EQ(AttrAt(22, 23), Config.ColorPlus);
}

// --- Scrolling.

TEST_F(TableTest, MarkersAndRowsWhileScrollingPastTheTenthRow) {
    // WKNs 101 to 112 let the first three cells of a row tell which holding it shows; twelve
    // holdings are two more than the list has rows.
    for (int i = 1; i <= 12; ++i) AppendHolding(MakeHolding(std::to_string(100 + i), "Aktie"));
    InitMainScreen();
    DrawScrollMarkers();
    // The literal is split because a hex escape takes in every hex digit after it: "\xB31" would
    // be read as one number, not as the frame line followed by the 1 of 101.
    EXPECT_EQ(Text(1, 3, 2),
              "\xB3"
              "1");
    EXPECT_EQ(Text(1, 4, 1), "\x1F");  // ▼: more below
    // Nine steps take the bar from row 1 to row 10 without moving the list.
    for (int i = 0; i < 9; ++i) MoveBarDown();
    EXPECT_EQ(MainView.BarRow, 10);
    EXPECT_EQ(MainView.TopIndex, 1);
    MoveBarDown();  // past the tenth row: the list scrolls by one line
    DrawScrollMarkers();
    EXPECT_EQ(MainView.CurrentIndex, 11);
    EXPECT_EQ(MainView.BarRow, 10);
    EXPECT_EQ(MainView.TopIndex, 2);
    EXPECT_EQ(MainView.LastIndex, 11);
    EXPECT_EQ(Text(1, 3, 1), "\x1E");  // ▲: more above
    EXPECT_EQ(Text(1, 4, 1), "\x1F");
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(Text(2, row + 2, 3), std::to_string(101 + row)) << "row " << row;
    }
    // Only the new current row carries the bar.
    EXPECT_EQ(ListAttr(20, 10), Config.ColorNormal ^ Config.ColorInvers);
    // The row that had the bar before the scroll now stands on row 9 and must have lost it.
    EXPECT_EQ(ListAttr(20, 9), Config.ColorNormal);
    MoveBarDown();
    DrawScrollMarkers();
    EXPECT_EQ(Text(1, 4, 1), "\xB3");  // the last holding is visible
    MoveBarDown();                     // at the last holding nothing happens
    EXPECT_EQ(MainView.CurrentIndex, 12);

    // From holding 12 on row 10, nine steps up reach holding 3 on row 1 with the list still
    // starting at 3. The two steps after that scroll it back to 1.
    for (int i = 0; i < 9; ++i) MoveBarUp();
    EXPECT_EQ(MainView.BarRow, 1);
    EXPECT_EQ(MainView.TopIndex, 3);
    MoveBarUp();
    MoveBarUp();
    DrawScrollMarkers();
    EXPECT_EQ(MainView.CurrentIndex, 1);
    EXPECT_EQ(MainView.TopIndex, 1);
    EXPECT_EQ(Text(1, 3, 1), "\xB3");
    EXPECT_EQ(Text(2, 3, 3), "101");
    EXPECT_EQ(Text(2, 12, 3), "110");
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(ListAttr(20, 2), Config.ColorNormal);
    MoveBarUp();  // at the first holding nothing happens
    // Since the bar is an XOR, a single stray toggle at the top of the list would erase it; the
    // unchanged attribute shows that none happened.
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal ^ Config.ColorInvers);
}

TEST_F(TableTest, SmallestScreenHasThreeListRows) {
    // Reopens the console before anything is drawn, because InitMainScreen derives the layout from
    // its height: 18 rows give ListBottom 6, 25 rows give 13.
    Open(80, 18);
    for (int i = 1; i <= 5; ++i) AppendHolding(MakeHolding(std::to_string(100 + i), "Aktie"));
    InitMainScreen();
    EXPECT_EQ(MainView.ListBottom, 6);
    EXPECT_EQ(MainView.LastIndex, 3);
    // Three steps from holding 1 reach holding 4 with three rows to show it in, so the list
    // scrolls once and 104 stands on its last row, screen row 5.
    for (int i = 0; i < 3; ++i) MoveBarDown();
    EXPECT_EQ(MainView.TopIndex, 2);
    EXPECT_EQ(Text(2, 5, 3), "104");
    DrawHoldingDetails(MainView.CurrentIndex);
    // The lower parts keep their distance from the list: the depot row is ListBottom + 8 and the
    // totals start at ListBottom + 10.
    EXPECT_EQ(ToUtf8(Text(2, 14, 12)), "      Depot:");
    EXPECT_EQ(ToUtf8(Text(2, 16, 15)), "Veränderung Vor");
}

TEST_F(TableTest, FirstFrameOfTheDemoLikeScreen) {
    TAktie a = MakeHolding("716460", "SAP AG Vz.");
    // Beyond the 365 days set below, so the golden attributes include the tax-free colour; the
    // second holding adds the watch colour and a row without a WKN.
    a.Kaufdatum = Today() - 400;
    AppendHolding(a);
    TAktie b = MakeHolding("", "Microsoft Corporation");
    b.Waehrung = "USD";
    b.Faktor = 0.9L;
    b.Boerse = "";
    b.Beobachten = true;
    AppendHolding(b);
    Config.Steuerfrei = 365;
    InitMainScreen();
    DrawHoldingDetails(1);
    DrawScrollMarkers();
    // Purchase dates are counted back from today and would differ with each day the test runs, so
    // they are masked. The attributes need no mask, since the ages in days stay the same.
    ExpectGolden("first_frame.txt", MaskPurchaseDates(console_->DumpText()));
    ExpectGolden("first_frame.attr", console_->DumpAttrs());
}

}  // namespace
}  // namespace mardun::testing
