/*
 * Shows a table of the depots with a total row below, and waits for a key. Header and rows are
 * built as text by separate functions that must agree on the column widths, since nothing else
 * lines them up. Discreet mode blanks the amounts but leaves the percentages readable.
 */
#include "mainscreen/overview_window.h"

#include <vector>

#include "core/config.h"
#include "core/number_text.h"
#include "platform/cp850.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kWidth = 78;
constexpr std::size_t kNameWidth = 18;

// Cuts as well as pads, so a long depot name cannot push the amounts to the right.
std::string Column(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Amounts of money in 11 cells, blanks in discreet mode, as the depot totals do; "*"
// across the cells for an amount wider than them.
std::string Money(long double value, bool discreet, bool sign) {
    if (discreet) return std::string(11, ' ');
    return FitText(sign ? SignedText(value, 11, 2) : RealText(value, 11, 2), 11);
}

// Pads only: a text wider than the column comes back whole and would shift what follows.
std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string OverviewHeaderText() {
    return Column("Depot", kNameWidth) + Right("Kaufwert", 11) + " " + Right("Istwert", 11) + " " +
           Right("Gewinn EUR", 11) + " " + Right("Gewinn%", 8) + " " + Right("Vortag EUR", 11);
}

// The percentage takes 7 cells and its sign one more, together the 8 cells of the heading. A row
// is 18 + 3 * 12 + 9 + 11 = 74 cells, as long as the header.
std::string OverviewRowText(const DepotSummary& row, bool discreet) {
    return Column(row.name, kNameWidth) + Money(row.kaufwert, discreet, false) + " " +
           Money(row.istwert, discreet, false) + " " + Money(row.Gewinn(), discreet, true) + " " +
           FitText(SignedText(row.GewinnProzent(), 7, 2), 7) + "% " +
           Money(row.DayChange(), discreet, true);
}

RedrawSet ShowOverview() {
    std::vector<DepotSummary> rows = DepotOverview();
    DepotSummary total = OverviewTotal(rows);
    total.name = "Summe";
    const int count = static_cast<int>(rows.size());
    // Header, the depots, a rule, the total, the frame.
    OpenCenteredWindow(kWidth, count + 4, 0, Config.ColorKaufen, Cp("[Übersicht aller Depots]"));
    WriteXY(2, 1, OverviewHeaderText(), Config.ColorKaufenHi);
    for (int i = 0; i < count; ++i) {
        WriteXY(2, 2 + i, OverviewRowText(rows[static_cast<std::size_t>(i)], Config.DiskretMode),
                Config.ColorKaufen);
    }
    // The rule takes its length from the header text, so it follows a change of the columns.
    WriteXY(2, 2 + count, RepeatChar(Cp("─")[0], static_cast<int>(OverviewHeaderText().size())),
            Config.ColorKaufen);
    WriteXY(2, 3 + count, OverviewRowText(total, Config.DiskretMode), Config.ColorKaufenHi);
    WaitForKey();
    CloseWindow();
    return kRedrawNothing;
}

}  // namespace mardun
