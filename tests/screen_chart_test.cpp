// The chart widget: resampling a series to the columns, the axis helpers, and the
// braille, block and ASCII drawings of small series.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/utf8.h"
#include "screen/chart.h"

namespace mardun::testing {
namespace {

using Slots = std::vector<std::optional<long double>>;
constexpr std::nullopt_t kNone = std::nullopt;

TEST(ChartResample, EachSlotShowsTheLastPointOrCarriesAShortGap) {
    struct Case {
        const char* what;
        std::vector<ChartPoint> points;
        std::int64_t x_first, x_last;
        int slots;
        std::int64_t max_gap;
        Slots expected;
    };
    const std::vector<Case> cases = {
        {"one point a slot", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, 0, 3, 4, 7, {1, 2, 3, 4}},
        {"the last of two in a slot", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, 0, 3, 2, 7, {2, 4}},
        {"a flat series", {{0, 5}, {1, 5}, {2, 5}, {3, 5}}, 0, 3, 2, 7, {5, 5}},
        {"a single point, nothing before it", {{2, 9}}, 0, 3, 4, 7, {kNone, kNone, 9, 9}},
        {"a weekend carries the Friday",
         {{0, 1}, {4, 2}, {7, 3}},
         0,
         7,
         8,
         7,
         {1, 1, 1, 1, 2, 2, 2, 3}},
        {"a long gap stays empty",
         {{0, 1}, {20, 2}},
         0,
         23,
         24 / 2,
         7,
         {1, 1, 1, 1, kNone, kNone, kNone, kNone, kNone, kNone, 2, 2}},
        {"a point before the range carries in", {{-2, 7}, {3, 8}}, 0, 3, 4, 7, {7, 7, 7, 8}},
        {"points outside are ignored", {{5, 1}}, 0, 3, 2, 1, {kNone, kNone}},
        {"more slots than days", {{0, 1}, {1, 2}}, 0, 1, 4, 7, {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResampleLast(c.points, c.x_first, c.x_last, c.slots, c.max_gap), c.expected);
    }
}

TEST(ChartAxes, TicksRowsAndLabels) {
    struct TickCase {
        long double low, high;
        std::vector<long double> ticks;
    };
    const TickCase ticks[] = {
        {0, 100, {0, 25, 50, 75, 100}},
        {97.3L, 131.8L, {100, 110, 120, 130}},
        {0.91L, 0.96L, {0.92L, 0.94L, 0.96L}},
        {5, 5, {5}},
    };
    for (const TickCase& c : ticks) {
        const std::vector<long double> got = AxisTicks(c.low, c.high);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.low << ".." << c.high;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(static_cast<double>(got[i]), static_cast<double>(c.ticks[i]), 1e-9);
        }
    }
    EXPECT_EQ(ValueRow(10, 0, 10, 5), 0);
    EXPECT_EQ(ValueRow(0, 0, 10, 5), 4);
    EXPECT_EQ(ValueRow(5, 5, 5, 5), 2);
    EXPECT_EQ(ValueRow(99, 0, 10, 5), 0);

    std::vector<AxisLabel> fit = {{0, "Jan"}, {10, "Feb"}, {19, "Mrz"}};
    ASSERT_TRUE(FitLabels(fit, 20));
    EXPECT_EQ(fit[0].column, 0);   // moved inside the line
    EXPECT_EQ(fit[1].column, 9);   // centred on its column
    EXPECT_EQ(fit[2].column, 17);  // moved inside at the right edge
    std::vector<AxisLabel> crowded = {{0, "2024"}, {4, "2025"}};
    EXPECT_FALSE(FitLabels(crowded, 20));
}

TEST(ChartGlyphChoice, FromLocaleAndTerminal) {
    struct Case {
        const char *lc_all, *lc_ctype, *lang, *term;
        ChartGlyphs expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "xterm-256color", ChartGlyphs::kBraille},
        {nullptr, "C.utf8", nullptr, "tmux-256color", ChartGlyphs::kBraille},
        {"", nullptr, "de_DE.UTF-8", "linux", ChartGlyphs::kBlocks},
        {"C", nullptr, "de_DE.UTF-8", "xterm", ChartGlyphs::kAscii},  // LC_ALL first
        {nullptr, nullptr, "de_DE.ISO-8859-1", "xterm", ChartGlyphs::kAscii},
        {nullptr, nullptr, nullptr, "xterm", ChartGlyphs::kAscii},
        {nullptr, nullptr, "en_US.UTF-8", "vt100", ChartGlyphs::kAscii},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseChartGlyphs(c.lc_all, c.lc_ctype, c.lang, c.term), c.expected)
            << (c.lang ? c.lang : "-") << " " << c.term;
    }
}

std::vector<std::string> Lines(const ChartFrame& f, const std::vector<ChartLayer>& layers) {
    const std::vector<Cell> cells = RenderChart(f, layers);
    std::vector<std::string> lines;
    for (int r = 0; r < f.rows; ++r) {
        std::string line;
        for (int c = 0; c < f.cols; ++c)
            AppendUtf8(line, CellGlyph(cells[static_cast<std::size_t>(r * f.cols + c)]));
        lines.push_back(line);
    }
    return lines;
}

TEST(ChartRender, BrailleBlocksAndAscii) {
    // Days 0..7 on 4 columns and 2 rows, values 0..3; a gap longer than one day is not
    // carried over. The rise: days 0..3 on 0..3, nothing on days 4..6, day 7 at 3.
    // Braille has 8 × 8 dots, one dot column a day: rows 7, 5, 2, 0 for days 0..3 (each
    // joined to the one before), day 4 carries day 3, days 5 and 6 stay empty.
    // ASCII and blocks have one column for two days: 1, 3, 3 (carried), 3.
    const std::vector<ChartPoint> rise = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
    const std::vector<ChartPoint> flat = {{0, 2}, {7, 2}};
    struct Case {
        const char* what;
        ChartGlyphs glyphs;
        std::vector<ChartPoint> points;
        long double low, high;
        std::optional<long double> reference;
        std::optional<std::int64_t> marker;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"braille", ChartGlyphs::kBraille, rise, 0, 3, {}, {}, {" ⡜⠁⠈", "⡰⠁  "}},
        // Purchase price 1.5 on dot row 4, dashed: dot columns 0, 1, 4, 5.
        {"braille purchase line", ChartGlyphs::kBraille, rise, 0, 3, 1.5L, {}, {" ⡜⠁⠈", "⡹⠁⠉ "}},
        // A flat series (low = high) in the middle: dot row 4.
        {"braille flat", ChartGlyphs::kBraille, flat, 2, 2, {}, {}, {"    ", "⠉  ⠈"}},
        {"single point", ChartGlyphs::kBraille, {{7, 1}}, 0, 3, {}, {}, {"    ", "   ⠐"}},
        // Heights in eighths of the 16 of two rows: 6, then 16.
        {"blocks", ChartGlyphs::kBlocks, rise, 0, 3, {}, {}, {" ███", "▆███"}},
        {"ascii", ChartGlyphs::kAscii, rise, 0, 3, {}, {}, {" ***", "*   "}},
        {"ascii purchase line", ChartGlyphs::kAscii, rise, 0, 3, 0.0L, {}, {" ***", "* - "}},
        {"ascii purchase day", ChartGlyphs::kAscii, rise, 0, 3, {}, 4, {" ***", "* : "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartFrame f;
        f.cols = 4;
        f.rows = 2;
        f.x_first = 0;
        f.x_last = 7;
        f.y_low = c.low;
        f.y_high = c.high;
        f.max_gap = 1;
        f.glyphs = c.glyphs;
        f.reference = c.reference;
        f.marker = c.marker;
        const std::vector<ChartLayer> layers = {{c.points, 0x0F}};
        EXPECT_EQ(Lines(f, layers), c.expected);
    }
}

}  // namespace
}  // namespace mardun::testing
