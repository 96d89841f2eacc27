#pragma once
// C: the chart window ("Kursverlauf": course of the price). The current holding's kept
// closes over a period chosen with ← and → (1M 3M 6M 1J 3J 5J Max), and with Tab the
// depot's value over time beside its purchase value. The window covers the screen at
// whatever size the terminal has; the histories are read when it opens.
#include <optional>

#include "mainscreen/main_loop.h"
#include "platform/console.h"

namespace mardun {

RedrawSet ShowChart();

// The periods ← and → step through: 1M 3M 6M 1J 3J 5J Max, numbered from 0.
inline constexpr int kChartPeriodCount = 7;

// Tests and benchmarks: the glyphs to draw with instead of the terminal's choice.
void SetChartGlyphsForTesting(std::optional<ChartGlyphs> glyphs);

// The window drawn once for the current holding (depot_view: the depot's value) over
// the period and closed again without waiting for a key: the benchmark's frame.
void DrawChartOnceForTesting(bool depot_view, int period);

}  // namespace mardun
