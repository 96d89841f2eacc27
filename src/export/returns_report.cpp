/*
 * Builds the returns report as fixed-width text and writes it to a file. ExportReturns creates the
 * target, has all returns computed and passes them to ReturnsReportLines, which lays out one table
 * per depot and a last one for all depots. While a table is built, the reasons for missing figures
 * collect in a separate list that is printed beneath it. Layout happens in the code page, where
 * one byte is one character; conversion to UTF-8 follows line by line.
 */
#include "export/returns_report.h"

#include <optional>

#include "calendar/calendar.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "export/export_file.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

// PositionLabel relies on this width too when it shortens the label of a sold position.
constexpr std::size_t kNameWidth = 26;

// Cuts or pads to exactly width bytes: a label of 30 keeps its first 26, "Depot 2001" gains 16
// spaces.
std::string Column(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Right-aligned in its width, "*" across it when wider, as on the screen.
std::string Right(const std::string& text, std::size_t width) {
    // Without this test the subtraction below would wrap around, as both sizes are unsigned. A day
    // count of 1234567 in a width of 6 becomes "******".
    if (text.size() > width) return std::string(width, '*');
    return std::string(width - text.size(), ' ') + text;
}

// Day and month get two digits, the year four, so the text is ten characters wide for years up to
// 9999 and fills the date column.
std::string DayText(Day d) {
    const std::chrono::year_month_day ymd{d};
    return ZeroPad(static_cast<unsigned>(ymd.day()), 2) + "." +
           ZeroPad(static_cast<unsigned>(ymd.month()), 2) + "." +
           ZeroPad(static_cast<int>(ymd.year()), 4);
}

// The widths must match those in FiguresLine, column by column, or the headings drift away from
// their figures.
std::string HeaderLine() {
    return Column("Bestand", kNameWidth) + " " + Column("Kaufdatum", 10) + Right("Tage", 6) +
           Right("IZF p.a.", 12) + Right("TTWROR", 12) + Right("TTWROR p.a.", 12) +
           Right("Dividenden", 12) + Right("Realisiert", 12);
}

std::string FiguresLine(const std::string& label, const Returns& r) {
    return Column(label, kNameWidth) + " " + Column(DayText(r.start), 10) +
           Right(IntText(r.days), 6) + Right(IzfText(r), 12) + Right(ReturnText(r.ttwror), 12) +
           Right(TtwrorPerYearText(r), 12) + Right(RealText(r.dividends, 0, 2), 12) +
           Right(SignedText(r.realised, 0, 2), 12);
}

// Why a figure is missing, under the table: the line's label and the reason.
void AddReason(std::vector<std::string>& reasons, const std::string& label, const Returns& r) {
    // One missing figure is enough for a reason line; a line with both figures adds none.
    if (r.izf && r.ttwror) return;
    std::string why = r.reason;
    // No recorded reason: the text then says that the payments yield no interest rate.
    if (why.empty()) why = "die Zahlungen ergeben keinen Zinssatz";
    if (r.history_from) why += "; TTWROR ab " + DayText(*r.history_from) + Cp(" möglich");
    reasons.push_back(std::string(kNoFigure) + " " + label + ": " + why);
}

// Prefers WKN and name, then the name alone, then the symbol. Holding 0 marks a sold position: its
// label is cut to 26 - 11 = 15 characters, so that the 11 of " (verkauft)" still fit into the name
// column.
std::string PositionLabel(const Position& p) {
    std::string label = p.record.WKN.empty() ? p.record.Name : p.record.WKN + " " + p.record.Name;
    if (label.empty()) label = p.record.Symbol;
    return p.holding == 0 ? label.substr(0, kNameWidth - 11) + " (verkauft)" : label;
}

void AddTotals(std::vector<std::string>& out, std::vector<std::string>& reasons,
               const std::string& what, const ReturnsPair& f, int year) {
    out.push_back(FiguresLine(what + " gesamt", f.since));
    // The label's year and the figures must belong together; both callers pass all.year with
    // figures from the same AllReturns.
    out.push_back(FiguresLine(what + " " + IntText(year), f.year));
    AddReason(reasons, what + " gesamt", f.since);
    AddReason(reasons, what + " " + IntText(year), f.year);
}

}  // namespace

std::vector<std::string> ReturnsReportLines(const AllReturns& all, std::int32_t today) {
    std::vector<std::string> out = {
        "Rendite am " + FormatDate("DD.MM.YYYY", today),
        "",
        Cp("IZF: interner Zinsfuß p.a., geldgewichtet (wie XIRR): der Zins, zu dem die "
           "Zahlungen aufgehen."),
        Cp("TTWROR: zeitgewichtete Rendite, unabhängig davon, wann wie viel Geld "
           "investiert war."),
        std::string(kUnderAYearMark) +
            Cp(" Zeitraum unter einem Jahr: hochgerechnet, keine Prognose.  ") + kNoFigure +
            Cp(" keine Zahl, der Grund steht unter der Tabelle."),
    };
    for (const DepotReturns& d : all.depots) {
        // Fresh for each depot, so a reason appears only under the table it belongs to.
        std::vector<std::string> reasons;
        out.emplace_back();
        out.push_back("Depot " + IntText(d.depot) + ": " + d.name);
        out.push_back(HeaderLine());
        for (const HoldingReturns& h : d.holdings) {
            // The position is dereferenced untested: each entry must point to one that lives as
            // long as the report is being built.
            const std::string label = PositionLabel(*h.position);
            out.push_back(FiguresLine(label, h.figures.since));
            AddReason(reasons, label, h.figures.since);
        }
        AddTotals(out, reasons, "Depot", d.figures, all.year);
        for (std::string& line : reasons) out.push_back("  " + line);
    }
    std::vector<std::string> reasons;
    out.emplace_back();
    out.push_back("Alle Depots");
    out.push_back(HeaderLine());
    AddTotals(out, reasons, "Alle Depots", all.total.figures, all.year);
    for (std::string& line : reasons) out.push_back("  " + line);
    return out;
}

ExportResult ExportReturns(const std::string& file_name, std::int32_t today) {
    ExportResult result{file_name.empty() ? ProgramDir() + kReturnsReportFile : file_name};
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportReturns");
    if (!result.Written()) return result;
    const AllReturns all = ComputeAllReturns(today, true);
    std::string out;
    for (const std::string& line : ReturnsReportLines(all, today)) {
        // Converted only after the columns are laid out, since an umlaut takes two bytes in UTF-8
        // and would upset the padding. The replacement below is as long as what it replaces and
        // does not match the search again, so the loop moves on.
        std::string utf8 = ToUtf8(line);
        // The code page has no dash for "no figure"; the file has.
        for (std::size_t at = 0; (at = utf8.find("\xE2\x94\x80", at)) != std::string::npos;)
            utf8.replace(at, 3, "\xE2\x80\x93");
        AppendLine(out, utf8);
    }
    result.error = FinishExportFile(*file, out);
    return result;
}

}  // namespace mardun
