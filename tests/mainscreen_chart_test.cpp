// The chart window (key C) on the headless console: a holding's kept closes in braille
// and ASCII at the smallest and a larger screen, the depot's value over time with a
// partial sale, and the window without any history.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/history.h"
#include "core/journal.h"
#include "mainscreen/chart_window.h"
#include "mainscreen_test_util.h"

namespace mardun::testing {
namespace {

using namespace std::chrono;

sys_days Day(int y, unsigned m, unsigned d) {
    return sys_days{year{y} / month{m} / day{d}};
}

// Weekdays from 02.01.2023 to 29.03.2024 on a slow wave with a rise, no closes for three
// weeks in August 2023.
PriceHistory WaveHistory() {
    PriceHistory h;
    int i = 0;
    for (sys_days d = Day(2023, 1, 2); d <= Day(2024, 3, 29); d += days{1}, ++i) {
        const weekday wd{d};
        if (wd == Saturday || wd == Sunday) continue;
        if (d >= Day(2023, 8, 7) && d < Day(2023, 8, 28)) continue;
        const long double close = 100 + 15 * std::sin(i / 40.0L) + i * 0.05L;
        h.push_back({d, std::round(close * 100) / 100});
    }
    return h;
}

class ChartWindowTest : public MainScreenTest {
  protected:
    void TearDown() override {
        SetChartGlyphsForTesting(std::nullopt);
        MainScreenTest::TearDown();
    }

    TAktie Sap() const {
        TAktie a = MakeHolding("716460", "SAP SE");
        a.Symbol = "SAP.DE";
        a.Stueckzahl = 10;
        a.Stueckpreis = 105;
        a.Kaufdatum = DayNumber(15, 6, 2023);
        return a;
    }

    // The window's first frame after the keys (Esc closes it).
    std::string ShowWith(std::initializer_list<Key> keys, std::size_t frame = 0) {
        console_->PushKeys(keys);
        ShowChart();
        EXPECT_GT(console_->snapshots.size(), frame);
        return console_->snapshots.size() > frame ? console_->snapshots[frame].text : std::string();
    }
};

TEST_F(ChartWindowTest, HoldingCourseInBrailleAndAsciiAtTwoSizes) {
    struct Case {
        const char* golden;
        int cols, rows;
        ChartGlyphs glyphs;
    };
    const Case cases[] = {
        {"chart_80x25_braille.txt", 80, 25, ChartGlyphs::kBraille},
        {"chart_80x25_ascii.txt", 80, 25, ChartGlyphs::kAscii},
        {"chart_120x40_braille.txt", 120, 40, ChartGlyphs::kBraille},
        {"chart_120x40_ascii.txt", 120, 40, ChartGlyphs::kAscii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Open(c.cols, c.rows);
        ASSERT_TRUE(MergeHistory("SAP.DE", WaveHistory()));
        Holdings = {Sap()};
        SetChartGlyphsForTesting(c.glyphs);
        ExpectGolden(c.golden, ShowWith({CharKey(kKeyEsc)}));
    }
}

TEST_F(ChartWindowTest, PeriodsStepWithTheArrowsAndStopAtTheEnds) {
    ASSERT_TRUE(MergeHistory("SAP.DE", WaveHistory()));
    Holdings = {Sap()};
    SetChartGlyphsForTesting(ChartGlyphs::kAscii);
    console_->PushKeys({ScanKey(kKeyRight), ScanKey(kKeyRight), ScanKey(kKeyRight),
                        ScanKey(kKeyRight), CharKey(kKeyEsc)});
    ShowChart();
    ASSERT_EQ(console_->snapshots.size(), 5u);
    const std::string expected[] = {"[1J]", "[3J]", "[5J]", "[Max]", "[Max]"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NE(console_->snapshots[i].text.find(expected[i]), std::string::npos) << i;
    }
    // 1M: the title's change runs from the close on 29.02. to the last one.
    console_->snapshots.clear();
    console_->PushKeys({ScanKey(kKeyLeft), ScanKey(kKeyLeft), ScanKey(kKeyLeft), ScanKey(kKeyLeft),
                        CharKey(kKeyEsc)});
    ShowChart();
    ASSERT_EQ(console_->snapshots.size(), 5u);
    EXPECT_NE(console_->snapshots[3].text.find("[1M]"), std::string::npos);
    EXPECT_NE(console_->snapshots[4].text.find("[1M]"), std::string::npos);
}

TEST_F(ChartWindowTest, DepotValueWithAPartialSale) {
    // Two holdings: SAP bought 15.06.2023, 10 held now after 5 were sold on 01.12.2023;
    // a fund in USD with its rate kept, bought 01.08.2023, a month before its first close.
    ASSERT_TRUE(MergeHistory("SAP.DE", WaveHistory()));
    PriceHistory fund, usd;
    for (sys_days d = Day(2023, 9, 1); d <= Day(2024, 3, 29); d += days{1}) {
        fund.push_back({d, 50});
        usd.push_back({d, d < Day(2024, 1, 1) ? 0.9L : 1.0L});
    }
    ASSERT_TRUE(MergeHistory("US0001.DFK", fund));
    ASSERT_TRUE(MergeHistory("USD", usd));
    TAktie watch = MakeHolding("999999", "Beobachtet");
    watch.Symbol = "SAP.DE";
    watch.Beobachten = true;
    TAktie f = MakeHolding({.wkn = "US0001",
                            .boerse = "DFK",
                            .waehrung = "USD",
                            .name = "Fonds",
                            .stueckzahl = 20,
                            .stueckpreis = 50});
    f.Kaufdatum = DayNumber(1, 8, 2023);
    f.Faktor = 1.0L;
    Holdings = {Sap(), watch, f};
    Booking sale;
    sale.date = {1, 12, 2023};
    sale.depot = "Mein Depot";
    sale.wkn = "716460";
    sale.symbol = "SAP.DE";
    sale.units = 5;
    ASSERT_EQ(AppendBooking(sale), 0);
    SetChartGlyphsForTesting(ChartGlyphs::kAscii);
    const std::string screen = ShowWith({CharKey(kKeyTab), CharKey(kKeyEsc)}, 1);
    ExpectGolden("chart_depot_value.txt", screen);
    EXPECT_NE(screen.find("vollständig ab 01.09.2023"), std::string::npos) << screen;

    // Discreet: the amounts go, the percentages stay.
    console_->snapshots.clear();
    Config.DiskretMode = true;
    const std::string discreet = ShowWith({CharKey(kKeyTab), CharKey(kKeyEsc)}, 1);
    EXPECT_EQ(discreet.find(" EUR"), std::string::npos);
    EXPECT_NE(discreet.find(" %"), std::string::npos);
}

TEST_F(ChartWindowTest, WithoutHistoryOneLineSaysHowToGetIt) {
    Holdings = {Sap()};
    const std::string screen = ShowWith({CharKey(kKeyEsc)});
    EXPECT_NE(screen.find("Noch kein Kursverlauf gespeichert: W holt ihn (online)."),
              std::string::npos);

    // An empty depot opens on its value, which no download can give.
    Holdings.clear();
    console_->snapshots.clear();
    const std::string empty = ShowWith({CharKey(kKeyEsc)});
    EXPECT_NE(empty.find("Depotwert"), std::string::npos) << empty;
    EXPECT_NE(empty.find("Keine Werte im Depot: Einfg kauft einen."), std::string::npos) << empty;
    EXPECT_EQ(empty.find("W holt ihn"), std::string::npos);
}

}  // namespace
}  // namespace mardun::testing
