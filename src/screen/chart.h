#pragma once
// A line chart in character cells: one or more series of (x, y) points drawn into a
// rectangle of the cell grid in braille dots (2 × 4 dots a cell), lower blocks or plain
// ASCII. It knows nothing of holdings or days: x is any whole-numbered axis (the chart
// window gives day numbers), y any value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/console.h"

namespace mardun {

struct ChartPoint {
    std::int64_t x = 0;
    long double y = 0;
};

// Each of slots equal parts of [x_first, x_last] gets the y of its last point, never a
// made-up value. A slot without a point of its own repeats the value before it while
// that value's point lies at most max_gap before the slot (a weekend, a holiday, or
// more slots than points); after a longer gap it stays empty, and so does every slot
// before the first point. points ascend by x.
std::vector<std::optional<long double>> ResampleLast(std::span<const ChartPoint> points,
                                                     std::int64_t x_first, std::int64_t x_last,
                                                     int slots, std::int64_t max_gap);

// Row 0..rows-1 (0 at the top) of y between low (bottom row) and high (top row); the
// middle row when the two are equal.
int ValueRow(long double y, long double low, long double high, int rows);

// 3 to 5 round values (steps of 1, 2, 2.5 or 5 times a power of ten) inside [low, high],
// ascending; low and high themselves when the range is too narrow for round steps.
std::vector<long double> AxisTicks(long double low, long double high);

// Labels placed along a line of width cells: each wanted at a column (0-based) where its
// middle should stand, moved inside the line where needed. True and the start columns when
// all fit with at least one blank between neighbours; false when any two would touch.
struct AxisLabel {
    int column = 0;
    std::string text;
};
bool FitLabels(std::vector<AxisLabel>& labels, int width);

struct ChartLayer {
    std::span<const ChartPoint> points;
    std::uint8_t attr = 0x07;
    // Drawn in every other cell only, so that a second line stays apart from the first
    // without colours.
    bool dashed = false;
};

struct ChartFrame {
    int cols = 0;
    int rows = 0;
    std::int64_t x_first = 0;
    std::int64_t x_last = 0;
    long double y_low = 0;
    long double y_high = 0;
    std::int64_t max_gap = 7;
    ChartGlyphs glyphs = ChartGlyphs::kBraille;
    std::uint8_t attr = 0x07;  // empty cells
    // A dashed horizontal line at this value (the purchase price), in reference_attr.
    std::optional<long double> reference;
    std::uint8_t reference_attr = 0x07;
    // A dotted vertical line at this x (the purchase day), in reference_attr.
    std::optional<std::int64_t> marker;
};

// The column (0-based) of x in a chart of cols columns over [x_first, x_last].
int ColumnOf(std::int64_t x, std::int64_t x_first, std::int64_t x_last, int cols);

// The chart's cells, rows × cols, row after row. The first layer is the main series (in
// blocks an area from the bottom); later ones are drawn over it as lines.
std::vector<Cell> RenderChart(const ChartFrame& frame, std::span<const ChartLayer> layers);

// The cells of RenderChart written to the console with their upper left cell at (col, row).
void DrawChart(int col, int row, const ChartFrame& frame, std::span<const ChartLayer> layers);

}  // namespace mardun
