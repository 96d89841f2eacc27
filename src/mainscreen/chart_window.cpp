/*
 * Shows price and depot value charts in a window and runs its keys. HoldingData and DepotData each
 * turn their source into a ChartData; ChartView::Draw cuts that to the chosen period, works out
 * scale and labels and draws the plot. The title depends on figures that Draw computes, so
 * OpenAndDraw writes it into the frame last. ShowChart opens and closes the window once per key,
 * but loads each of the two sources at most once per call. All x values are day numbers, one unit
 * per day, and the series must be in ascending order of day.
 */
#include "mainscreen/chart_window.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/aktie.h"
#include "core/config.h"
#include "core/depot_history.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/history.h"
#include "core/number_text.h"
#include "mainscreen/main_view.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "screen/chart.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {
namespace {

using std::chrono::sys_days;

struct Period {
    const char* label;
    int days;  // 0: everything kept
};
// The order is the one Left and Right step through, and kDefaultPeriod is an index into it: 3 is
// "1J". The list must fill kChartPeriodCount entries, since an entry left out would have a null
// label, which Draw appends to a string.
constexpr Period kPeriods[kChartPeriodCount] = {
    {"1M", 31}, {"3M", 92}, {"6M", 183}, {"1J", 366}, {"3J", 1096}, {"5J", 1827}, {"Max", 0}};
constexpr int kDefaultPeriod = 3;

// While this is empty the terminal's own glyphs are used; a value set here stays until it is set
// again.
std::optional<ChartGlyphs> g_glyphs_for_testing;

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                       "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// Days since 1970-01-01, the epoch of sys_days; DayOfX is the inverse.
std::int64_t X(sys_days d) {
    return d.time_since_epoch().count();
}
sys_days DayOfX(std::int64_t x) {
    return sys_days{std::chrono::days{x}};
}

// Goes through the calendar date, so the day on which the program's own numbering starts does not
// matter to the chart.
sys_days CalendarDay(std::int32_t n) {
    const CalendarDate d = DayToDate(n);
    return sys_days{std::chrono::year{d.year} / std::chrono::month{static_cast<unsigned>(d.month)} /
                    std::chrono::day{static_cast<unsigned>(d.day)}};
}

std::string DayText(sys_days d) {
    const std::chrono::year_month_day ymd{d};
    return ZeroPad(static_cast<unsigned>(ymd.day()), 2) + "." +
           ZeroPad(static_cast<unsigned>(ymd.month()), 2) + "." +
           ZeroPad(static_cast<int>(ymd.year()), 4);
}

// What one view draws: the main series, perhaps a second one, the purchase marks.
struct ChartData {
    // Ascending by x: Draw takes front() and back() as the first and last day, and CloseOfFirstDay
    // stops at the first later point.
    std::vector<ChartPoint> main;
    std::vector<ChartPoint> second;  // the depot's purchase value
    std::optional<long double> reference;
    std::optional<std::int64_t> marker;
    bool amounts = false;       // values are sums of money: hidden in discreet mode
    long double eur_per = 1;    // EUR of one unit of change (units × Faktor of a holding)
    std::string title;          // "Kursverlauf SAP AG"
    std::string note;           // said in the title after the figures
    std::string empty_message;  // shown instead of a chart without points
};

ChartData HoldingData(const TAktie& a) {
    ChartData data;
    data.title = "Kursverlauf " + (a.Name.empty() ? a.WKN : a.Name);
    data.empty_message = "Noch kein Kursverlauf gespeichert: W holt ihn (online).";
    const std::string key = HistoryKey(a);
    // Without a key there is no history to read; main stays empty and Draw shows the message
    // instead of a plot.
    if (!key.empty()) {
        for (const HistoryPoint& p : ReadHistory(key)) data.main.push_back({X(p.day), p.close});
    }
    if (a.Stueckpreis > 0) data.reference = static_cast<long double>(a.Stueckpreis);
    if (a.Kaufdatum > 0) data.marker = X(CalendarDay(a.Kaufdatum));
    // A holding without units counts as one unit, so the title still gives the change of a single
    // one. With 10 units and a Faktor of 1, a rise of 2.50 is shown as 25.00 EUR.
    data.eur_per = (UnitsMillionths(a) > 0 ? Units(a) : 1) * static_cast<long double>(a.Faktor);
    return data;
}

ChartData DepotData() {
    ChartData data;
    const std::string depot =
        CurrentDepot >= 1 && CurrentDepot <= kDepotCount ? DepotName(CurrentDepot) : std::string();
    data.title = "Depotwert " + depot;
    data.amounts = true;
    // An empty depot has nothing a download could fill in: the way to a value is a purchase.
    data.empty_message = HoldingCount() == 0
                             ? "Keine Werte im Depot: Einfg kauft einen."
                             : "Noch kein Kursverlauf gespeichert: W holt ihn (online).";
    const DepotValueSeries series = CurrentDepotValueOverTime(CalendarDay);
    // Both series are filled from the same points, so value and purchase value share their days.
    for (const DepotValuePoint& p : series.points) {
        data.main.push_back({X(p.day), p.value});
        data.second.push_back({X(p.day), p.purchase});
    }
    // Without points no note is set at all, as Draw then shows only the message.
    if (series.complete_from) {
        data.note = Cp("vollständig ab ") + DayText(*series.complete_from);
    } else if (!series.points.empty()) {
        data.note = Cp("unvollständig");
    }
    return data;
}

// The number style of the table: two decimals, none for large sums.
std::string AxisText(long double v, bool whole) {
    return RealText(v, 0, whole ? 0 : 2);
}

// The x-axis labels: month starts at the widest step that fits, else year starts.
std::vector<AxisLabel> XLabels(std::int64_t x_first, std::int64_t x_last, int cols) {
    using namespace std::chrono;
    const year_month_day first{DayOfX(x_first)};
    const year_month_day last{DayOfX(x_last)};
    // Steps are tried from the finest up, and the first whose labels fit is taken.
    for (const int step : {1, 2, 3, 6}) {
        std::vector<AxisLabel> labels;
        // Starts with the month after the first day's month, so no label lies before the left edge
        // of the plot.
        for (year_month m = first.year() / first.month() + months{1};
             m <= last.year() / last.month(); m += months{1}) {
            const auto month_index = static_cast<unsigned>(m.month()) - 1;
            // Counted from January, not from the start of the period: step 3 keeps January, April,
            // July and October wherever the period begins.
            if (month_index % static_cast<unsigned>(step) != 0) continue;
            const std::int64_t x = X(sys_days{m / 1});
            labels.push_back({ColumnOf(x, x_first, x_last, cols),
                              month_index == 0 ? std::to_string(static_cast<int>(m.year()))
                                               : kMonthNames[month_index]});
        }
        // Two labels are the least that show a scale. The larger steps keep a subset of the months
        // of step 1, so a period with fewer than two month starts goes on to the years. Twelve
        // labels need at least 25 columns, as 12 * 2 must be less than cols.
        if (labels.size() >= 2 && labels.size() * 2 < static_cast<std::size_t>(cols) &&
            FitLabels(labels, cols)) {
            return labels;
        }
    }
    for (const int step : {1, 2, 5, 10, 20, 50}) {
        std::vector<AxisLabel> labels;
        for (int y = static_cast<int>(first.year()) + 1; y <= static_cast<int>(last.year()); ++y) {
            // Keeps round years: step 5 labels 2020 and 2025, not every fifth year from the first.
            if (y % step != 0) continue;
            labels.push_back({ColumnOf(X(sys_days{year{y} / January / 1}), x_first, x_last, cols),
                              std::to_string(y)});
        }
        if (FitLabels(labels, cols)) return labels;
    }
    return {};
}

// Lays out and draws the inside of the window. The constructor takes the frame's corners and keeps
// the interior: a frame from column 1 to 79 gives left_ = 2 and width_ = 77. Title and
// TitleFigures have their values only after Draw.
class ChartView {
  public:
    ChartView(int left, int top, int right, int bottom, ChartGlyphs glyphs)
        : left_(left + 1),
          top_(top + 1),
          width_(right - left - 1),
          height_(bottom - top - 1),
          glyphs_(glyphs) {}

    void Draw(const ChartData& data, int period, bool depot_view) {
        const std::uint8_t normal = Config.ColorNormal;
        const std::uint8_t hi = Config.ColorNormalHi;
        const std::uint8_t fix = Config.ColorFix;
        for (int y = 0; y < height_; ++y)
            WriteAt(left_, top_ + y, std::string(width_, ' '), normal);
        // Applies to sums of money only: the prices of a holding stay visible in discreet mode,
        // while the EUR figure in the title is left out for both views.
        const bool hide = data.amounts && Config.DiskretMode;

        // Row 1: the periods, the chosen one in brackets, and the legend.
        std::string periods;
        for (int p = 0; p < kChartPeriodCount; ++p) {
            periods += p == period ? "[" : " ";
            periods += kPeriods[p].label;
            periods += p == period ? "]" : " ";
        }
        WriteAt(left_ + 1, top_, periods, hi);
        std::string legend = depot_view ? "- - Kaufwert" : "";
        if (!depot_view && data.reference)
            legend = "- - Kaufkurs " + AxisText(*data.reference, false);
        if (!depot_view && data.marker) {
            legend += (legend.empty() ? "" : "   ") + std::string(": Kauf ") +
                      DayText(DayOfX(*data.marker));
        }
        // Right-aligned, with the last interior column left blank.
        WriteAt(left_ + width_ - 1 - static_cast<int>(legend.size()), top_, legend, fix);
        const std::string keys =
            Cp("←→ Zeitraum   Tab ") + (depot_view ? "Kursverlauf" : "Depotwert") + "   Esc Ende";
        WriteAt(left_ + 1, top_ + height_ - 1, keys, fix);

        if (data.main.empty()) {
            title_ = data.title;
            // Empty figures make OpenAndDraw write the name alone, without a colon.
            title_figures_.clear();
            const int row = top_ + height_ / 2;
            const std::string message = Cp(data.empty_message);
            WriteAt(left_ + std::max(0, (width_ - static_cast<int>(message.size())) / 2), row,
                    message, hi);
            return;
        }

        // The period: back from the last kept day, cut to the first.
        const std::int64_t x_last = data.main.back().x;
        std::int64_t x_first = data.main.front().x;
        // Both ends count: with the last day at 1000, a period of 31 days starts at 1000 - 31 + 1
        // = 970. A history that begins later keeps its own first day.
        if (kPeriods[period].days > 0)
            x_first = std::max(x_first, x_last - kPeriods[period].days + 1);
        long double low = 0, high = 0;
        std::int64_t low_x = 0, high_x = 0;
        bool any = false;
        for (const ChartPoint& p : data.main) {
            if (p.x < x_first) continue;
            // The first point inside the period sets both extremes, so the zeros they start from
            // never count. The comparisons are strict, so of several equal extremes the earliest
            // day is named.
            if (!any || p.y > high) {
                high = p.y;
                high_x = p.x;
            }
            if (!any || p.y < low) {
                low = p.y;
                low_x = p.x;
            }
            any = true;
        }
        // Kept before the second series widens the range, because the labels for high and low
        // belong to the main series alone.
        const long double main_low = low, main_high = high;
        std::optional<long double> reference;
        // The axis is not stretched to reach the purchase price. Outside the range of the period's
        // closes its line is left out, and the legend still gives the figure.
        if (data.reference && *data.reference >= low && *data.reference <= high)
            reference = data.reference;
        for (const ChartPoint& p : data.second) {
            if (p.x < x_first) continue;
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }

        // The title: the period's change from its first close to its last.
        const long double first = CloseOfFirstDay(data.main, x_first);
        const long double last = data.main.back().y;
        // In EUR the change is multiplied by eur_per: from 100 to 110 with eur_per 5 gives 50. For
        // the depot eur_per stays 1, as its values are sums already.
        std::string figures = SignedText(ProzentAenderung(first, last), 0, 2) + " %";
        if (!Config.DiskretMode)
            figures += " " + SignedText((last - first) * data.eur_per, 0, 2) + " EUR";
        if (!data.note.empty()) figures += ", " + data.note;
        title_figures_ = figures;
        title_ = data.title;

        // The y axis: 3 to 5 labels in the left columns.
        const bool whole = high >= 10000;
        std::vector<long double> ticks = AxisTicks(low, high);
        // Measured from the real texts even when they are hidden, so the plot keeps its place and
        // size in discreet mode.
        int label_width = 0;
        for (long double t : ticks)
            label_width = std::max(label_width, static_cast<int>(AxisText(t, whole).size()));
        // With width_ = 77 and labels 6 wide, the plot gets 77 - 6 - 3 = 68 columns. The three
        // others are a blank on each side of the labels and one at the right edge. The five rows
        // not given to the plot hold the periods, the high, the low, the x axis and the keys.
        const int plot_left = left_ + label_width + 2;
        const int plot_top = top_ + 2;
        const int plot_cols = width_ - label_width - 3;
        const int plot_rows = height_ - 5;
        int last_row = -1;
        for (long double t : ticks) {
            const int r = ValueRow(t, low, high, plot_rows);
            // Two ticks on the same row would overwrite each other, so the first one stays.
            if (r == last_row) continue;
            last_row = r;
            const std::string text = hide ? std::string() : AxisText(t, whole);
            WriteAt(plot_left - 1 - static_cast<int>(text.size()), plot_top + r, text, fix);
        }

        // The frame carries the visible range and the scale. The gap limit set below is at least 7
        // days and grows with the days per column, so that a wide period does not break up: 1827
        // days on 68 columns give 1827 / 68 + 1 = 27.
        ChartFrame frame;
        frame.cols = plot_cols;
        frame.rows = plot_rows;
        frame.x_first = x_first;
        frame.x_last = x_last;
        frame.y_low = low;
        frame.y_high = high;
        // Weekends and holidays are carried over; a longer gap in the history shows.
        frame.max_gap = std::max<std::int64_t>(7, (x_last - x_first + 1) / plot_cols + 1);
        frame.glyphs = glyphs_;
        frame.attr = normal;
        frame.reference = reference;
        frame.reference_attr = fix;
        frame.marker = data.marker;
        // The layers hold the whole series, including days before the period; the cut is given by
        // the frame's x_first and x_last.
        std::vector<ChartLayer> layers = {{data.main, hi, false}};
        if (!data.second.empty()) layers.push_back({data.second, fix, true});
        DrawChart(plot_left, plot_top, frame, layers);

        // High above the plot, low below it, each at its day's column.
        auto extreme = [&](const char* word, long double v, std::int64_t x, int row) {
            std::vector<AxisLabel> label = {{ColumnOf(x, x_first, x_last, plot_cols),
                                             std::string(word) +
                                                 (hide ? "" : " " + AxisText(v, whole)) + " " +
                                                 DayText(DayOfX(x))}};
            // A text that does not fit the plot's width is left out rather than written over the
            // frame.
            if (FitLabels(label, plot_cols))
                WriteAt(plot_left + label[0].column, row, label[0].text, hi);
        };
        extreme("Hoch", main_high, high_x, plot_top - 1);
        extreme("Tief", main_low, low_x, plot_top + plot_rows);

        // The x axis below the low's row.
        for (const AxisLabel& l : XLabels(x_first, x_last, plot_cols)) {
            WriteAt(plot_left + l.column, plot_top + plot_rows + 1, l.text, fix);
        }
    }

    // The name ("Kursverlauf SAP SE") and the period's figures; the window's title is
    // both, the name cut where the two do not fit.
    const std::string& Title() const { return title_; }
    const std::string& TitleFigures() const { return title_figures_; }

  private:
    // Needs at least one point, which Draw ensures by returning early on an empty series. With
    // points at 95, 98 and 101 and x_first = 100 the result is the value at 98, so the change
    // counts from the level at which the period opened.
    static long double CloseOfFirstDay(const std::vector<ChartPoint>& points,
                                       std::int64_t x_first) {
        // The close the period starts from: the last one on or before its first day.
        long double v = points.front().y;
        for (const ChartPoint& p : points) {
            if (p.x > x_first) break;
            v = p.y;
        }
        return v;
    }

    int left_;
    int top_;
    int width_;
    int height_;
    ChartGlyphs glyphs_;
    std::string title_;
    std::string title_figures_;
};

struct WindowPlace {
    int left, top, right, bottom;
};

// The whole screen below its first row, where the clock runs, but for the column and
// row the shadow takes.
WindowPlace Place() {
    const Console& console = ActiveConsole();
    // A screen of 80 by 25 gives columns 1 to 79 and rows 2 to 24. The lower limit of 11 for the
    // bottom row leaves 8 interior rows, and so 3 for the plot after the five fixed ones.
    return {1, 2, std::max(console.Cols() - 1, 20), std::max(console.Rows() - 1, 11)};
}

// Draws one frame: the window's title carries the period's figures, so the window is
// opened after the view has worked them out.
void OpenAndDraw(const ChartData& data, int period, bool depot_view) {
    const WindowPlace w = Place();
    const ChartGlyphs glyphs = g_glyphs_for_testing.value_or(TerminalChartGlyphs());
    OpenWindow(w.left, w.top, w.right, w.bottom, Config.ColorNormal, "");
    ChartView view(w.left, w.top, w.right, w.bottom, glyphs);
    view.Draw(data, period, depot_view);
    const std::string figures = view.TitleFigures().empty() ? "" : ": " + view.TitleFigures();
    // Leaves room for the brackets and a piece of frame on both sides. In a window from column 1
    // to 79 with 20 characters of figures, the name gets 78 - 3 - 20 - 2 = 53; the title is then
    // 75 long and starts 2 cells in. Only the name is cut, down to nothing if need be.
    const int room = w.right - w.left - 3 - static_cast<int>(figures.size()) - 2;
    std::string name = view.Title();
    if (static_cast<int>(name.size()) > room)
        name.resize(static_cast<std::size_t>(std::max(room, 0)));
    const std::string title = "[" + name + figures + "]";
    WriteAt(w.left + (w.right - w.left + 1 - static_cast<int>(title.size())) / 2, w.top, title,
            Config.ColorNormalHi);
}

}  // namespace

void SetChartGlyphsForTesting(std::optional<ChartGlyphs> glyphs) {
    g_glyphs_for_testing = glyphs;
}

// Neither argument is checked: period must be an index into kPeriods, and the holding view needs a
// holding at MainView.CurrentIndex.
void DrawChartOnceForTesting(bool depot_view, int period) {
    const ChartData data = depot_view ? DepotData() : HoldingData(Holding(MainView.CurrentIndex));
    OpenAndDraw(data, period, depot_view);
    CloseWindow();
}

RedrawSet ShowChart() {
    int period = kDefaultPeriod;
    // An empty depot has no holding to chart, so the depot view comes first, and Tab below cannot
    // leave it.
    bool depot_view = HoldingCount() == 0;
    // Filled when a view is first shown and kept until the window is left, so a change of period
    // or view does not read the history again.
    std::optional<ChartData> holding;
    std::optional<ChartData> depot;
    for (;;) {
        if (!depot_view && !holding) holding = HoldingData(Holding(MainView.CurrentIndex));
        if (depot_view && !depot) depot = DepotData();
        OpenAndDraw(depot_view ? *depot : *holding, period, depot_view);
        const Key key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
        // Closed before the key is acted on: the next round opens a window of its own, and the
        // return below leaves none open.
        CloseWindow();
        if (key.SameKey(ScanKey(kKeyLeft))) {
            // Stops at the shortest period, as Right does at the longest; neither wraps round.
            period = std::max(0, period - 1);
        } else if (key.SameKey(ScanKey(kKeyRight))) {
            period = std::min(kChartPeriodCount - 1, period + 1);
        } else if (key.SameKey(CharKey(kKeyTab))) {
            if (HoldingCount() > 0) depot_view = !depot_view;
        } else if (key.SameKey(CharKey(kKeyEsc)) || key.SameKey(CharKey(kKeyEnter)) ||
                   key.SameKey(CharKey('C'))) {
            return kRedrawNothing;
        }
    }
}

}  // namespace mardun
