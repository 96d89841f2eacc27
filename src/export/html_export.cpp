// The HTML page: one table, a title row and a row of six cells per holding.
#include <cmath>

#include "core/date_text.h"
#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/gains.h"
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
    AppendLine(out, "</table></body></html>");
    result.error = FinishExportFile(*file, FileText(out));
    return result;
}

}  // namespace mardun
