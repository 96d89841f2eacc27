/*
 * Turns series of points into a rectangle of character cells and writes it to the console.
 * RenderChart allocates the grid and hands it to RenderBraille or RenderCells; both blank it, put
 * down the reference line and the marker, then draw the layers in order. For each layer
 * ResampleLast gives one value per column, or none, and ValueRow turns it into a row. AxisTicks
 * and FitLabels prepare axis texts for a caller and take no part in the drawing.
 */
#include "screen/chart.h"

#include <algorithm>
#include <cmath>

namespace mardun {
namespace {

// The braille bit of dot (dx, dy) in a cell: dots 1-2-3 and 7 down the left column,
// 4-5-6 and 8 down the right.
constexpr std::uint8_t kBrailleBits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

// Cells lie row after row. At checks no bounds; it relies on ColumnOf and ValueRow clamping their
// results to the grid.
struct Grid {
    int cols;
    int rows;
    std::vector<Cell> cells;
    Cell& At(int c, int r) { return cells[static_cast<std::size_t>(r * cols + c)]; }
};

// The rows a column's mark covers so that the line stays joined to the column before:
// from the row next to the previous one up to its own.
void JoinedRows(int previous, int row, bool joined, int& from, int& to) {
    from = to = row;
    if (!joined || previous == row) return;
    // The previous row itself is left out, as the column before has drawn it: going from 2 to 5
    // covers rows 3 to 5, going from 5 to 2 covers rows 2 to 4.
    if (previous < row) {
        from = previous + 1;
    } else {
        to = previous - 1;
    }
}

void RenderBraille(Grid& g, const ChartFrame& f, std::span<const ChartLayer> layers) {
    const int dot_cols = g.cols * 2;
    const int dot_rows = g.rows * 4;
    auto set_dot = [&](int dx, int dy, std::uint8_t attr) {
        Cell& cell = g.At(dx / 2, dy / 4);
        cell.glyphs = Glyphs::kBraille;
        // Dots are added by OR, so lines that meet in a cell all stay visible, in the colour of
        // the last one. Dot (5, 6) goes to cell (2, 1) with bit [1][2], 0x20.
        cell.ch = static_cast<std::uint8_t>(cell.ch | kBrailleBits[dx % 2][dy % 4]);
        cell.attr = attr;
    };
    // Starts from pattern 0, not from a space, whose code 0x20 would already count as a dot.
    for (Cell& cell : g.cells) cell = Cell{0, f.attr, Glyphs::kBraille};
    if (f.reference) {
        const int dy = ValueRow(*f.reference, f.y_low, f.y_high, dot_rows);
        for (int dx = 0; dx < dot_cols; ++dx) {
            if ((dx / 2) % 2 == 0) set_dot(dx, dy, f.reference_attr);
        }
    }
    if (f.marker && *f.marker >= f.x_first && *f.marker <= f.x_last) {
        const int dx = ColumnOf(*f.marker, f.x_first, f.x_last, dot_cols);
        for (int dy = 0; dy < dot_rows; dy += 2) set_dot(dx, dy, f.reference_attr);
    }
    for (const ChartLayer& layer : layers) {
        const auto values = ResampleLast(layer.points, f.x_first, f.x_last, dot_cols, f.max_gap);
        int previous = -1;
        for (int dx = 0; dx < dot_cols; ++dx) {
            const auto& v = values[static_cast<std::size_t>(dx)];
            if (!v) {
                previous = -1;
                continue;
            }
            const int dy = ValueRow(*v, f.y_low, f.y_high, dot_rows);
            int from = 0, to = 0;
            JoinedRows(previous, dy, previous >= 0, from, to);
            // Remembered before the dash test, so that a dash joins on to the height of the column
            // just skipped.
            previous = dy;
            if (layer.dashed && (dx / 2) % 2 != 0) continue;
            for (int y = from; y <= to; ++y) set_dot(dx, y, layer.attr);
        }
    }
    // A cell without dots is a blank: the empty braille pattern would show as a blank
    // too, but copies of the screen read better with spaces.
    for (Cell& cell : g.cells) {
        if (cell.glyphs == Glyphs::kBraille && cell.ch == 0)
            cell = Cell{' ', f.attr, Glyphs::kCp850};
    }
}

void RenderCells(Grid& g, const ChartFrame& f, std::span<const ChartLayer> layers) {
    const bool blocks = f.glyphs == ChartGlyphs::kBlocks;
    for (Cell& cell : g.cells) cell = Cell{' ', f.attr, Glyphs::kCp850};
    if (f.reference) {
        const int r = ValueRow(*f.reference, f.y_low, f.y_high, g.rows);
        for (int c = 0; c < g.cols; c += 2)
            g.At(c, r) = Cell{'-', f.reference_attr, Glyphs::kCp850};
    }
    if (f.marker && *f.marker >= f.x_first && *f.marker <= f.x_last) {
        const int c = ColumnOf(*f.marker, f.x_first, f.x_last, g.cols);
        for (int r = 0; r < g.rows; ++r) g.At(c, r) = Cell{':', f.reference_attr, Glyphs::kCp850};
    }
    bool first = true;
    for (const ChartLayer& layer : layers) {
        const auto values = ResampleLast(layer.points, f.x_first, f.x_last, g.cols, f.max_gap);
        int previous = -1;
        for (int c = 0; c < g.cols; ++c) {
            const auto& v = values[static_cast<std::size_t>(c)];
            if (!v) {
                previous = -1;
                continue;
            }
            if (layer.dashed && c % 2 != 0) {
                previous = -1;
                continue;
            }
            if (blocks) {
                // Height in eighths of a cell, at least one so that the lowest value shows.
                const int eighths = g.rows * 8 - ValueRow(*v, f.y_low, f.y_high, g.rows * 8);
                // With 4 rows, a height of 20 eighths gives full = 2, top_row = 1 and top = 4.
                // Subtracting 1 first keeps top in 1..8: 16 eighths are one full cell and a top of
                // 8, not two and an empty top.
                const int full = (eighths - 1) / 8;
                const int top_row = g.rows - 1 - full;
                const auto top = static_cast<std::uint8_t>(eighths - full * 8);
                g.At(c, top_row) = Cell{top, layer.attr, Glyphs::kBlocks};
                if (first) {
                    for (int r = top_row + 1; r < g.rows; ++r)
                        g.At(c, r) = Cell{8, layer.attr, Glyphs::kBlocks};
                }
            } else {
                const int r = ValueRow(*v, f.y_low, f.y_high, g.rows);
                int from = 0, to = 0;
                JoinedRows(previous, r, previous >= 0, from, to);
                for (int y = from; y <= to; ++y) {
                    const std::uint8_t ch = y == r ? (first ? '*' : '+') : '|';
                    g.At(c, y) = Cell{ch, layer.attr, Glyphs::kCp850};
                }
                previous = r;
            }
        }
        first = false;
    }
}

}  // namespace

std::vector<std::optional<long double>> ResampleLast(std::span<const ChartPoint> points,
                                                     std::int64_t x_first, std::int64_t x_last,
                                                     int slots, std::int64_t max_gap) {
    std::vector<std::optional<long double>> out(static_cast<std::size_t>(std::max(slots, 0)));
    if (slots <= 0 || x_last < x_first) return out;
    const std::int64_t span = x_last - x_first + 1;
    // The x at which a slot begins.
    auto slot_start = [&](int s) { return x_first + (span * s + slots - 1) / slots; };
    std::vector<std::int64_t> last_x(out.size(), 0);
    for (const ChartPoint& p : points) {
        if (p.x < x_first || p.x > x_last) continue;
        const auto s = static_cast<std::size_t>((p.x - x_first) * slots / span);
        // A later point in the same slot overwrites the earlier one; this is the last by x because
        // points ascend.
        out[s] = p.y;
        last_x[s] = p.x;
    }
    // A point before the range carries into its first slots as any other would.
    std::optional<long double> carry;
    std::int64_t carry_x = 0;
    for (const ChartPoint& p : points) {
        if (p.x >= x_first) break;
        carry = p.y;
        carry_x = p.x;
    }
    // A slot starts at the first x that the division above assigns to it: for x 0..9 and 4 slots
    // at 0, 3, 5 and 8. A lone point at 0 with max_gap 4 fills slots 0 and 1 and leaves the others
    // empty.
    for (int s = 0; s < slots; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (out[i]) {
            carry = out[i];
            // The x of the real point, which repeating a value does not move; otherwise a value
            // could carry itself across a gap of any length.
            carry_x = last_x[i];
        } else if (carry && slot_start(s) - carry_x <= max_gap) {
            out[i] = carry;
        }
    }
    return out;
}

int ColumnOf(std::int64_t x, std::int64_t x_first, std::int64_t x_last, int cols) {
    if (cols <= 0 || x_last < x_first) return 0;
    const std::int64_t span = x_last - x_first + 1;
    // The same division as in ResampleLast, so a marker falls into the column that a point with
    // its x fills.
    return static_cast<int>(std::clamp<std::int64_t>((x - x_first) * cols / span, 0, cols - 1));
}

int ValueRow(long double y, long double low, long double high, int rows) {
    if (rows <= 1) return 0;
    if (!(high > low)) return rows / 2;
    const long double share = (high - y) / (high - low);
    // There are rows - 1 steps from top to bottom: y = 90 in 50..100 with 11 rows has share 0.2
    // and lands in row 2. Values outside low..high move to the edge row.
    const auto row = static_cast<int>(std::lround(share * static_cast<long double>(rows - 1)));
    return std::clamp(row, 0, rows - 1);
}

std::vector<long double> AxisTicks(long double low, long double high) {
    if (!(high > low)) return {low};
    const long double range = high - low;
    // Starts two powers of ten below the range's own; the first step that gives 3 to 5 ticks wins.
    // For 103..147 the search begins at 0.1; step 5 still gives 9 ticks, step 10 gives 110, 120,
    // 130 and 140.
    long double unit = std::pow(10.0L, std::floor(std::log10(range)) - 2);
    for (int round = 0; round < 8; ++round, unit *= 10) {
        for (const long double m : {1.0L, 2.0L, 2.5L, 5.0L}) {
            const long double step = unit * m;
            const long double first = std::ceil(low / step) * step;
            // The small addend keeps a tick that falls on high itself when rounding puts the
            // quotient just below a whole number.
            const auto count = static_cast<int>(std::floor((high - first) / step + 1e-9L)) + 1;
            if (count >= 3 && count <= 5) {
                std::vector<long double> ticks;
                for (int k = 0; k < count; ++k) ticks.push_back(first + step * k);
                return ticks;
            }
        }
    }
    return {low, high};
}

// Labels must come in ascending order of column. Success turns column from the wanted middle into
// the start; after false the labels before the failing one are already moved, so another try needs
// fresh columns.
bool FitLabels(std::vector<AxisLabel>& labels, int width) {
    int next_free = 0;
    for (AxisLabel& label : labels) {
        const int w = static_cast<int>(label.text.size());
        int start = std::clamp(label.column - (w - 1) / 2, 0, std::max(0, width - w));
        if (start < next_free || start + w > width) return false;
        label.column = start;
        // A label of 5 characters wanted at column 10 takes 8 to 12; the next may start at 14,
        // leaving 13 blank.
        next_free = start + w + 1;
    }
    return true;
}

std::vector<Cell> RenderChart(const ChartFrame& frame, std::span<const ChartLayer> layers) {
    Grid g{std::max(frame.cols, 0), std::max(frame.rows, 0), {}};
    g.cells.resize(static_cast<std::size_t>(g.cols * g.rows));
    // A chart without area ends here, before a renderer addresses a cell.
    if (g.cells.empty()) return g.cells;
    if (frame.glyphs == ChartGlyphs::kBraille) {
        RenderBraille(g, frame, layers);
    } else {
        RenderCells(g, frame, layers);
    }
    return g.cells;
}

void DrawChart(int col, int row, const ChartFrame& frame, std::span<const ChartLayer> layers) {
    const std::vector<Cell> cells = RenderChart(frame, layers);
    Console& console = ActiveConsole();
    for (int r = 0; r < frame.rows; ++r) {
        console.WriteCells(col, row + r, cells.data() + static_cast<std::ptrdiff_t>(r * frame.cols),
                           frame.cols);
    }
}

}  // namespace mardun
