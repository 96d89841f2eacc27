// The CSV file: prices converted to EUR, for a spreadsheet.
#include "core/depot_store.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/safe_text.h"
#include "export/export_file.h"
#include "export/exports.h"

namespace mardun {
namespace {

// A field in double quotes; a quote inside it is doubled, so a name holding one
// cannot end the field early.
std::string Field(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvLine(std::string_view a, std::string_view b, std::string_view c, std::string_view d,
                    std::string_view e) {
    return Field(a) + "," + Field(b) + "," + Field(c) + "," + Field(d) + "," + Field(e);
}

}  // namespace

ExportResult ExportCSV() {
    ExportResult result{ExportFileName(".csv")};
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportCSV");
    if (!result.Written()) {
        WriteLog(ErrorLogText("ExportCSV", result.error));
        return result;
    }

    std::string out;
    AppendLine(out, CsvLine("Name", "WKN", "Kurs Euro", "Vortag", "Handelsvol"));
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (!IsExportedHolding(i)) continue;
        const TAktie& a = Holding(i);
        // Faktor: the EUR value of one unit of the holding's currency.
        // The text cells are guarded against formulas; the numbers are numbers.
        AppendLine(out, CsvLine(CsvTextCell(a.Name), CsvTextCell(a.WKN + "." + a.Boerse),
                                RealText(a.Kurs * a.Faktor, 0, 2),
                                RealText(a.Vortag * a.Faktor, 0, 2), IntText(a.Handelsvol)));
    }
    ClearMarks(false);
    result.error = FinishExportFile(*file, out);
    if (!result.Written()) WriteLog(ErrorLogText("ExportCSV", result.error));
    return result;
}

}  // namespace mardun
