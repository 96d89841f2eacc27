// The HTML page: one table, a title row and a row of six cells per holding.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "calendar/calendar.h"
#include "core/date_text.h"
#include "core/depot_history.h"
#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/gains.h"
#include "core/history.h"
#include "core/listings.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "core/version.h"
#include "export/export_file.h"
#include "export/exports.h"

namespace mardun {
namespace {

// A change in percent, green with its sign when it is a rise or none, red when it is a
// fall. The minus is written here as well, so red always comes with a minus even when
// the value rounds to 0.00.
std::string ColoredChange(long double v) {
    if (v > 0) return "<font color=\"#009f00\">+" + RealText(v, 0, 2);
    if (v == 0) return "<font color=\"#009f00\">&plusmn;" + RealText(v, 0, 2);
    return "<font color=\"#ee0000\">-" + RealText(std::fabs(v), 0, 2);
}

// The last year of a series as an inline SVG line: sized by its viewBox so that it
// scales with the page, named by its <title> for screen readers, no script and no
// outside file. Empty below two points.
std::string SvgChart(const PriceHistory& series, const std::string& title_html) {
    using std::chrono::days;
    if (series.empty()) return {};
    const std::chrono::sys_days last = series.back().day;
    // A year back, or from the first kept day when that is later: the line fills the width.
    const std::chrono::sys_days first = std::max(last - days{365}, series.front().day);
    const long double span =
        static_cast<long double>(std::max<std::int64_t>((last - first).count(), 1));
    long double low = 0, high = 0;
    std::size_t count = 0;
    for (const HistoryPoint& p : series) {
        if (p.day < first) continue;
        if (count == 0 || p.close < low) low = p.close;
        if (count == 0 || p.close > high) high = p.close;
        ++count;
    }
    if (count < 2) return {};
    constexpr int kWidth = 600, kHeight = 120, kMargin = 4;
    const long double range = high > low ? high - low : 1;
    std::string points;
    for (const HistoryPoint& p : series) {
        if (p.day < first) continue;
        const long double x = static_cast<long double>((p.day - first).count()) * kWidth / span;
        const long double y = high > low
                                  ? kMargin + (high - p.close) / range * (kHeight - 2 * kMargin)
                                  : kHeight / 2.0L;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%.1Lf,%.1Lf", points.empty() ? "" : " ", x, y);
        points += buf;
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(kWidth) +
           " " + std::to_string(kHeight) + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
           std::to_string(kHeight) + "\" role=\"img\"><title>" + title_html +
           "</title><polyline fill=\"none\" stroke=\"#0000ee\" stroke-width=\"1.5\" points=\"" +
           points + "\"/></svg>";
}

std::chrono::sys_days CalendarDay(std::int32_t n) {
    const CalendarDate d = DayToDate(n);
    return std::chrono::sys_days{std::chrono::year{d.year} /
                                 std::chrono::month{static_cast<unsigned>(d.month)} /
                                 std::chrono::day{static_cast<unsigned>(d.day)}};
}

void AppendBlock(std::string& out, int pos) {
    const TAktie& a = Holding(pos);
    const long double p = ProzentAenderung(a.Vortag, a.Kurs);
    const long double g = GewinnProzent(pos);
    AppendLine(out, "<tr bgcolor=\"#eeeeee\" color=\"00ff00\">");
    AppendLine(out, "<td><b><font color=\"#0000ee\">" + HtmlEscape(a.WKN) + "." +
                        HtmlEscape(a.Boerse) +
                        "</font></b></td><td nowrap colspan=5><font color=\"#000000\"><b>" +
                        HtmlEscape(a.Name) + "</b></font></td></tr>");
    AppendLine(out, "<tr align=center valign=top>");
    AppendLine(out, "<td nowrap>Letzte Notierung");
    AppendLine(out, "<br>");
    AppendLine(out, FormatDateTimeText(a.Kursdatum) + "</td>");
    AppendLine(out, "<td nowrap>Kurs<br> " + HtmlEscape(a.Waehrung) + " " + RealText(a.Kurs, 0, 2) +
                        "</td>");
    AppendLine(out, "<td nowrap>Vortag, &Auml;nderung<br>" + RealText(a.Vortag, 0, 2) + ", " +
                        ColoredChange(p) + "%</font></td>");
    AppendLine(out, "<td nowrap>Kursspanne<br>" + RealText(a.TagesTief, 0, 2) + " - " +
                        RealText(a.TagesHoch, 0, 2) + "</td>");
    AppendLine(out, "<td nowrap>Volumen<br>" + IntText(a.Handelsvol) + "</td>");
    AppendLine(out, "<td nowrap>Kaufkurs, &Auml;nderung<br>" + RealText(a.Stueckpreis, 0, 2) +
                        ", " + ColoredChange(g) + "%</td>");
    AppendLine(out, "</tr>");
    const std::string key = HistoryKey(a);
    if (!key.empty()) {
        const std::string svg =
            SvgChart(ReadHistory(key), "Kursverlauf der letzten 12 Monate: " +
                                           HtmlEscape(a.Name.empty() ? a.WKN : a.Name));
        if (!svg.empty()) AppendLine(out, "<tr><td colspan=6>" + svg + "</td></tr>");
    }
}

}  // namespace

ExportResult ExportHTML() {
    ExportResult result{ExportFileName(".html")};
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportHTML");
    if (!result.Written()) return result;

    std::string out;
    // Browsers know no code page 850: the page declares its encoding only when it is
    // one they can read.
    AppendLine(out, std::string("<html><head>") +
                        (TextFilesInUtf8() ? "<meta charset=\"utf-8\">" : "") +
                        "<title>Mardun Kurse</title></head>");
    AppendLine(out, "<body bgcolor=\"ffffff\">");
    AppendLine(out, std::string("<b><font color=\"#ee0000\">Mardun v") + VersionText +
                        " Kurse</font></b><p>");
    AppendLine(out, "<table border=1 cellpadding=2 cellspacing=0>");
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (!IsExportedHolding(i)) continue;
        AppendBlock(out, i);
        // A spacer row after every block but the one of the last holding in memory.
        if (i != HoldingCount()) AppendLine(out, "<tr><td colspan=6>&nbsp</td></tr>");
    }
    ClearMarks(false);
    PriceHistory depot;
    for (const DepotValuePoint& p : CurrentDepotValueOverTime(CalendarDay).points) {
        if (p.value > 0) depot.push_back({p.day, p.value});
    }
    // Without a history the page ends as it always did.
    const std::string svg = SvgChart(depot, "Depotwert der letzten 12 Monate");
    if (svg.empty()) {
        AppendLine(out, "</table></body></html>");
    } else {
        AppendLine(out, "</table>");
        AppendLine(out, "<p>" + svg + "</p>");
        AppendLine(out, "</body></html>");
    }
    result.error = FinishExportFile(*file, FileText(out));
    return result;
}

}  // namespace mardun
