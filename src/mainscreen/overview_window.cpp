#include "mainscreen/overview_window.h"

#include <optional>
#include <vector>

#include "calendar/calendar.h"
#include "core/all_returns.h"
#include "core/config.h"
#include "core/number_text.h"
#include "platform/cp850.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kWidth = 78;
constexpr std::size_t kNameWidth = 18;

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

std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A return in its field of 11 cells: a blank, then the text right-aligned in 10, or
// "*" across them when it is wider.
std::string ReturnField(const std::string& text) {
    if (text.size() > 10) return " " + std::string(10, '*');
    return Right(text, 11);
}

void DrawValues(const std::vector<DepotSummary>& rows, const DepotSummary& total) {
    const int count = static_cast<int>(rows.size());
    WriteXY(2, 1, OverviewHeaderText(), Config.ColorKaufenHi);
    for (int i = 0; i < count; ++i) {
        WriteXY(2, 2 + i, OverviewRowText(rows[static_cast<std::size_t>(i)], Config.DiskretMode),
                Config.ColorKaufen);
    }
    WriteXY(2, 2 + count, RepeatChar(Cp("─")[0], static_cast<int>(OverviewHeaderText().size())),
            Config.ColorKaufen);
    WriteXY(2, 3 + count, OverviewRowText(total, Config.DiskretMode), Config.ColorKaufenHi);
}

void DrawReturns(const AllReturns& all) {
    const int count = static_cast<int>(all.depots.size());
    const std::vector<std::string> header = OverviewReturnsHeaderText(all.year);
    WriteXY(2, 1, header[0], Config.ColorKaufenHi);
    WriteXY(2, 2, header[1], Config.ColorKaufenHi);
    for (int i = 0; i < count; ++i) {
        WriteXY(2, 3 + i, OverviewReturnsRowText(all.depots[static_cast<std::size_t>(i)]),
                Config.ColorKaufen);
    }
    WriteXY(2, 3 + count, RepeatChar(Cp("─")[0], static_cast<int>(header[1].size())),
            Config.ColorKaufen);
    WriteXY(2, 4 + count, OverviewReturnsRowText(all.total), Config.ColorKaufenHi);
}

}  // namespace

std::vector<std::string> OverviewReturnsHeaderText(int year) {
    return {Column("", kNameWidth) + Column("   seit Beginn", 22) + "   " + IntText(year),
            Column("Depot", kNameWidth) + Right("IZF p.a.", 11) + Right("TTWROR p.a.", 11) +
                Right("IZF p.a.", 11) + Right("TTWROR", 11) + Right("TTWROR p.a.", 11)};
}

// Rates only: they tell no amount, so discreet mode shows them.
std::string OverviewReturnsRowText(const DepotReturns& row) {
    const ReturnsPair& f = row.figures;
    return Column(row.name, kNameWidth) + ReturnField(IzfText(f.since)) +
           ReturnField(TtwrorPerYearText(f.since)) + ReturnField(IzfText(f.year)) +
           ReturnField(ReturnText(f.year.ttwror)) + ReturnField(TtwrorPerYearText(f.year));
}

std::string OverviewHeaderText() {
    return Column("Depot", kNameWidth) + Right("Kaufwert", 11) + " " + Right("Istwert", 11) + " " +
           Right("Gewinn EUR", 11) + " " + Right("Gewinn%", 8) + " " + Right("Vortag EUR", 11);
}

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
    // Two header lines, the depots, a rule, the total, the key line, the frame.
    const int height = count + 6;
    OpenCenteredWindow(kWidth, height, 0, Config.ColorKaufen, Cp("[Übersicht aller Depots]"));
    // Tab turns between the values and the returns; the returns are computed the first
    // time they are asked for.
    std::optional<AllReturns> returns;
    bool showing_returns = false;
    for (;;) {
        SetCurrentAttr(Config.ColorKaufen);
        ClrScr();
        if (showing_returns) {
            if (!returns) returns = ComputeAllReturns(Today(), false);
            DrawReturns(*returns);
        } else {
            DrawValues(rows, total);
        }
        const std::string keys =
            showing_returns ? Cp("Tab: Werte  ¹ unter 1 Jahr: hochgerechnet  ─ keine Zahl: /er")
                            : "Tab: Rendite (IZF, TTWROR)";
        WriteXY(2, height - 1, keys, Config.ColorKaufen);
        const Key key = ReadKeyPress(Letters::kAsTyped, TypeAhead::kDiscard);
        if (!key.Is(9)) break;
        showing_returns = !showing_returns;
    }
    CloseWindow();
    return kRedrawNothing;
}

}  // namespace mardun
