// The main screen: the table of the current depot's holdings with the selection bar,
// the detail panel (Details) of the current holding and the two lines of depot totals.
#include "mainscreen/main_view.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/date_text.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/grouped_number.h"
#include "core/number_text.h"
#include "mainscreen/main_view.h"
#include "platform/cp850.h"
#include "screen/clock.h"
#include "screen/windows.h"

namespace mardun {

MainViewState MainView;

namespace {

// Days shown for a purchase date after today and the most the column shows.
constexpr int kMaxDays = 9999;

// Frame characters of the left edge and the scroll arrows, code page 437 cells.
constexpr char kFrameLine = '\xB3';  // │
constexpr char kArrowUp = '\x1E';    // ▲
constexpr char kArrowDown = '\x1F';  // ▼

// Colour by the sign of a value: losses in COLORMINUS, everything else in COLORPLUS.
std::uint8_t SignColor(long double value) {
    return value < 0 ? Config.ColorMinus : Config.ColorPlus;
}

// The text a field of width cells shows: the text padded with blanks to the whole
// width, so nothing of an earlier value stays, or "*" across the field when the text
// is wider: a value cut short would show a wrong number, and one that runs on would
// cover its neighbour or the frame.
std::string Fit(std::string_view text, int width) {
    const auto w = static_cast<std::size_t>(std::max(0, width));
    if (text.size() > w) return std::string(w, '*');
    std::string cells(text);
    cells.append(w - text.size(), ' ');
    return cells;
}

// A field of a table row at list column col, width cells wide.
void WriteField(int col, int row, int width, std::string_view text, std::uint8_t attr) {
    WriteXY(col, row, Fit(text, width), attr);
}

// The smallest screen the layout fills; a larger one gets more rows in the list and a
// wider first column.
constexpr int kLayoutCols = 80;
constexpr int kLayoutRows = 18;
// Width of the first column on an 80-column screen.
constexpr int kNameWidth = 16;

// Columns beyond 80: they widen the first column, and every field right of it moves
// along.
int ExtraCols() {
    return std::max(0, ScreenCols() - kLayoutCols);
}

// First column: WKN (securities number) and name, the name alone without a WKN, the
// ticker symbol when both are empty.
std::string NameColumnText(const TAktie& a) {
    std::string text = a.WKN.empty() ? a.Name : a.WKN + " " + a.Name;
    if (text.empty()) text = a.Symbol;
    const auto width = static_cast<std::size_t>(kNameWidth + ExtraCols());
    if (text.size() > width) text.resize(width);
    return text;
}

// Calendar days since the purchase, as the Tage (days) column shows them.
int ShownDays(std::int32_t kaufdatum) {
    const std::int32_t days = DaysSince(kaufdatum);
    if (days == NoDate || days > kMaxDays || days < 0) return kMaxDays;
    return days;
}

void WriteLabel(int col, int row, std::string_view utf8) {
    WriteAt(col, row, Cp(utf8), Config.ColorNormal);
}

// A value of the detail panel or the totals: its width cells blanked in clear_attr,
// then the text, or "*" across them when it is wider.
void WriteValue(int col, int row, int width, std::uint8_t clear_attr, const std::string& text,
                std::uint8_t attr) {
    WriteAt(col, row, RepeatChar(' ', width), clear_attr);
    if (static_cast<int>(text.size()) > width) {
        WriteAt(col, row, RepeatChar('*', width), attr);
    } else {
        WriteAt(col, row, text, attr);
    }
}

// The labels of the detail panel; "oder" (or) only outside discreet mode, blanked in it.
void DrawDetailLabels(int r) {
    WriteLabel(2, r + 2, "       Name:");
    WriteLabel(2, r + 3, "  Kaufdatum:");
    WriteLabel(26, r + 3, "Börse:");
    WriteLabel(37, r + 3, "Währung:");
    WriteLabel(50, r + 3, "Faktor:");
    WriteLabel(2, r + 5, "  Kursdatum:");
    WriteLabel(42, r + 5, "Höchstkurs:");
    WriteLabel(65, r + 5, "am:");
    WriteLabel(2, r + 6, " Handelsvol:");
    WriteLabel(42, r + 6, "Tiefstkurs:");
    WriteLabel(65, r + 6, "am:");
    WriteLabel(2, r + 7, "Kurs in EUR:");
    WriteLabel(42, r + 7, "Vortagkurs:");
    WriteLabel(2, r + 8, "      Depot:");
    WriteLabel(42, r + 8, "Aktienwert:");
    const char* oder = Config.DiskretMode ? "    " : "oder";
    WriteLabel(65, r + 7, oder);
    WriteLabel(65, r + 8, oder);
}

void DrawDepotNameDetail(int r) {
    std::string name =
        CurrentDepot >= 1 && CurrentDepot <= kDepotCount ? DepotName(CurrentDepot) : std::string();
    if (name.size() > 26) name.resize(26);
    WriteValue(15, r + 8, 26, Config.ColorNormal, name, Config.ColorFix);
}

}  // namespace

void ResetMainView() {
    MainView = MainViewState{};
}

namespace {

// Header, frames and totals for the screen's size, with the list area as the output
// window; ListBottom follows the rows.
void DrawLayout() {
    const int cols = ScreenCols();
    WriteAt(2, 2,
            Cp("WKN Name         ") + RepeatChar(' ', ExtraCols()) +
                Cp("Kaufpreis  Stück      Kurs  Vortag% Tage  Gewinn EUR  Gewinn%"),
            Config.ColorNormalHi);
    MainView.ListBottom = ScreenRows() - 12;
    SetOutputWindow(ScreenRect{2, 3, cols - 1, MainView.ListBottom - 1});
    SetCurrentAttr(Config.ColorNormal);
    DrawFrame(1, 1, 1, cols, MainView.ListBottom);
    DrawFrame(1, 1, MainView.ListBottom + 1, cols, ScreenRows());
    DrawTotals();
    // The frame's top line is the clock's line: the frame comes with the time.
    RedrawClock();
}

// The list area from holding top on, the bar on BarRow.
void DrawListFrom(int top) {
    MainViewState& v = MainView;
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    v.TopIndex = top;
    v.LastIndex = std::min(HoldingCount(), top + v.ListRows() - 1);
    for (int i = top; i <= v.LastIndex; ++i) DrawHoldingRow(i, i - top + 1);
    ToggleBar();
}

void RedrawForNewSize() {
    RedrawWholeMainScreen();
}

}  // namespace

void FollowTerminalWithMainScreen() {
    FollowTerminalSize(RedrawForNewSize, kLayoutCols, kLayoutRows);
}

void InitMainScreen() {
    DrawLayout();
    MainView.TopIndex = 1;
    MainView.ResetToTop();
    DrawHoldingList();
    MainView.DetailIndex = 0;
}

void RedrawWholeMainScreen() {
    MainViewState& v = MainView;
    SetOutputWindow(ScreenRect{1, 1, ScreenCols(), ScreenRows()});
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    DrawLayout();
    // The current holding stays where the bar can be; a taller list shows the holdings
    // above it rather than empty rows below the last.
    const int count = HoldingCount();
    const int rows = v.ListRows();
    int top = v.TopIndex;
    if (v.CurrentIndex - top + 1 > rows) top = v.CurrentIndex - rows + 1;
    top = std::max(1, std::min(top, count - rows + 1));
    top = std::min(top, std::max(v.CurrentIndex, 1));
    v.BarRow = std::max(1, v.CurrentIndex - top + 1);
    DrawListFrom(top);
    DrawHoldingDetails(v.CurrentIndex);
    v.DetailIndex = v.CurrentIndex;
    DrawScrollMarkers();
}

void DrawHoldingList() {
    // Dialogs leave their own colour as the current attribute.
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    MainView.TopIndex = 1;
    MainView.LastIndex = std::min(HoldingCount(), MainView.ListRows());
    for (int i = 1; i <= MainView.LastIndex; ++i) DrawHoldingRow(i, i);
    InvertBar(1, 1, ScreenCols() - 2);
}

void DrawHoldingRow(int index, int row) {
    const TAktie& a = Holding(index);
    const bool watch = a.Beobachten;
    const bool discreet = Config.DiskretMode;
    const std::uint8_t normal = Config.ColorNormal;
    const std::uint8_t watched = Config.ColorBeobachten;
    // The watch-only colour covers every field except the name, where the mark of a
    // price corrected for a decimal error (Komma: decimal point) comes first.
    auto field_color = [&](std::uint8_t own) { return watch ? watched : own; };

    WriteXY(1, row, RepeatChar(' ', ScreenCols() - 2), normal);

    std::uint8_t name_color = normal;
    if ((a.Status & (1u << kStatusKommaFehler)) != 0) {
        name_color = Config.ColorKomma;
    } else if (watch) {
        name_color = watched;
    }
    const int x = ExtraCols();  // the fields right of the wider first column move along
    WriteField(1, row, kNameWidth + x, NameColumnText(a), name_color);

    WriteField(18 + x, row, 9, RealText(a.Stueckpreis, 9, 2), field_color(normal));
    WriteField(28 + x, row, 6, discreet ? RepeatChar(' ', 6) : IntWidthText(a.Stueckzahl, 6),
               field_color(normal));
    WriteField(35 + x, row, 9, RealText(a.Kurs, 9, 2),
               field_color(IsToday(a.Kursdatum) ? normal : Config.ColorKursdatum));

    const long double gain_percent = GewinnProzent(index);
    const std::uint8_t gain_color = field_color(SignColor(gain_percent));
    WriteField(70 + x, row, 9, SignedText(gain_percent, 8, 2) + "%", gain_color);
    WriteField(59 + x, row, 11,
               discreet ? RepeatChar(' ', 11) : SignedText(Istwert(index) - Kaufwert(index), 11, 2),
               gain_color);

    const int days = ShownDays(a.Kaufdatum);
    WriteField(54 + x, row, 4, IntWidthText(days, 4),
               field_color(days > Config.Steuerfrei ? Config.ColorSteuerfrei : normal));

    const long double day_change = ProzentAenderung(a.Vortag, a.Kurs);
    WriteField(45 + x, row, 8, SignedText(day_change, 7, 2) + "%",
               field_color(SignColor(day_change)));
}

void DrawHoldingDetails(int index) {
    const int r = MainView.ListBottom;
    const std::uint8_t normal = Config.ColorNormal;
    const std::uint8_t hi = Config.ColorNormalHi;
    const std::uint8_t fix = Config.ColorFix;

    if (index < 1 || index > HoldingCount()) {
        // No holding to show: an empty panel that still names the depot.
        for (int row : {r + 2, r + 3, r + 5, r + 6, r + 7, r + 8}) {
            WriteAt(2, row, RepeatChar(' ', ScreenCols() - 2), normal);
        }
        DrawDetailLabels(r);
        DrawDepotNameDetail(r);
        return;
    }

    const TAktie& a = Holding(index);
    DrawDetailLabels(r);
    WriteValue(15, r + 2, 60 + ExtraCols(), fix, a.Name, fix);
    WriteValue(15, r + 3, 10, fix, FormatDate("DD.MM.YYYY", a.Kaufdatum), fix);
    WriteValue(33, r + 3, 3, fix, a.Boerse, fix);
    WriteValue(46, r + 3, 3, fix, a.Waehrung, fix);
    WriteValue(58, r + 3, 12, normal, RealText(a.Faktor, 0, 6), fix);

    WriteValue(15, r + 5, 26, normal, FormatDateTimeText(a.Kursdatum) + "Uhr", hi);
    WriteValue(54, r + 5, 10, hi, RealText(a.Hoechstkurs, 10, 2), hi);
    WriteValue(69, r + 5, 10, hi, FormatDateText(a.HoechstDatum), hi);

    WriteValue(15, r + 6, 26, normal,
               a.Handelsvol == 0 ? std::string("0") : GroupedText(a.Handelsvol), hi);
    WriteValue(54, r + 6, 10, hi, RealText(a.Tiefstkurs, 10, 2), hi);
    WriteValue(69, r + 6, 10, hi, FormatDateText(a.TiefstDatum), hi);

    const long double kurs = a.Kurs;
    const long double change = kurs - a.Vortag;
    WriteValue(15, r + 7, 26, normal, RealText(kurs * a.Faktor, 10, 2), hi);
    WriteValue(54, r + 7, 10, normal, RealText(a.Vortag, 10, 2), hi);
    WriteValue(69, r + 7, 10, hi, SignedText(change, 10, 2), SignColor(change));

    DrawDepotNameDetail(r);
    const long double units = a.Stueckzahl;
    if (Config.DiskretMode) {
        WriteValue(54, r + 8, 10, normal, std::string(), hi);
        WriteAt(69, r + 8, RepeatChar(' ', 10), Config.ColorMinus);
    } else {
        WriteValue(54, r + 8, 10, normal, RealText(kurs * units, 10, 2), hi);
        WriteValue(69, r + 8, 10, normal, SignedText(change * units, 10, 2), SignColor(change));
    }
}

void DrawTotals() {
    const int rows = ScreenRows();
    const bool discreet = Config.DiskretMode;
    const long double kauf = DepotKaufwert();
    const long double ist = DepotIstwert();
    const long double vortag = DepotVortagWert();
    const long double day_percent = DepotVortagProzent();

    if (HoldingCount() == 0) {
        // An empty depot has no change to show; its place tells a new user where to start.
        WriteValue(2, rows - 2, ScreenCols() - 2, Config.ColorNormal,
                   Cp("Das Depot ist leer: Einfg nimmt eine Aktie auf, F1 zeigt alle Tasten"),
                   Config.ColorNormalHi);
    } else {
        // The change runs to the frame; the totals row below has one place per value.
        WriteAt(2, rows - 2, Cp("Veränderung Vortag: "), Config.ColorNormal);
        std::string change = SignedText(day_percent, 0, 2) + "%";
        if (!discreet) change += " (" + SignedText(ist - vortag, 0, 2) + " EUR)";
        WriteValue(22, rows - 2, ScreenCols() - 22, Config.ColorNormal, change,
                   SignColor(day_percent));
    }

    const int row = rows - 1;
    const std::uint8_t normal = Config.ColorNormal;
    const std::string blank;
    WriteAt(2, row, "Depotwert Kauf:", normal);
    WriteValue(17, row, 10, normal, discreet ? blank : RealText(kauf, 10, 2), Config.ColorFix);
    WriteAt(27, row, " Ist:", normal);
    WriteValue(32, row, 10, normal, discreet ? blank : RealText(ist, 10, 2), Config.ColorNormalHi);
    WriteAt(42, row, " GewinnE:", normal);
    // Hidden, the gain's place keeps the loss colour of its blanks.
    WriteValue(51, row, 10, discreet ? Config.ColorMinus : normal,
               discreet ? blank : SignedText(ist - kauf, 10, 2), SignColor(ist - kauf));
    WriteAt(61, row, " Gewinn%: ", normal);
    // Cells 71 to 79 belong to the percentage; with nothing bought it is zero, in the
    // same place, so that a blank stays between it and the frame.
    const long double percent = kauf > 0 ? DepotGewinnProzent() : 0;
    WriteValue(71, row, 9, normal, SignedText(percent, 8, 2), SignColor(percent));
}

void ToggleBar() {
    InvertBar(1, MainView.BarRow, ScreenCols() - 2);
}

void DrawScrollMarkers() {
    const char down = MainView.LastIndex < HoldingCount() ? kArrowDown : kFrameLine;
    const char up = MainView.TopIndex > 1 ? kArrowUp : kFrameLine;
    WriteAt(1, 4, std::string(1, down), Config.ColorNormal);
    WriteAt(1, 3, std::string(1, up), Config.ColorNormal);
}

void MoveBarDown() {
    MainViewState& v = MainView;
    if (v.CurrentIndex >= HoldingCount()) return;
    ToggleBar();
    ++v.CurrentIndex;
    if (v.BarRow < v.ListRows()) {
        ++v.BarRow;
    } else {
        ++v.TopIndex;
        ++v.LastIndex;
        GotoXY(1, 1);
        DelLine();
        DrawHoldingRow(v.CurrentIndex, v.BarRow);
    }
    ToggleBar();
}

void MoveBarUp() {
    MainViewState& v = MainView;
    if (v.CurrentIndex <= 1) return;
    ToggleBar();
    --v.CurrentIndex;
    if (v.BarRow > 1) {
        --v.BarRow;
    } else {
        --v.TopIndex;
        --v.LastIndex;
        GotoXY(1, 1);
        InsLine();
        DrawHoldingRow(v.CurrentIndex, v.BarRow);
    }
    ToggleBar();
}

void MoveBarTo(int index) {
    MainViewState& v = MainView;
    const int count = HoldingCount();
    if (count == 0) return;
    index = std::clamp(index, 1, count);
    if (index == v.CurrentIndex) return;
    const int rows = v.ListRows();
    int top = v.TopIndex;
    if (index < top) top = index;
    if (index > top + rows - 1) top = index - rows + 1;
    if (top == v.TopIndex) {
        ToggleBar();
        v.CurrentIndex = index;
        v.BarRow = index - top + 1;
        ToggleBar();
        return;
    }
    // A jump further than a line: the list area is drawn again from the new top.
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    v.TopIndex = top;
    v.LastIndex = std::min(count, top + rows - 1);
    for (int i = top; i <= v.LastIndex; ++i) DrawHoldingRow(i, i - top + 1);
    v.CurrentIndex = index;
    v.BarRow = index - top + 1;
    ToggleBar();
}

}  // namespace mardun
