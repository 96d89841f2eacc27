// The CSV file: prices converted to EUR, for a spreadsheet.
#include <initializer_list>

#include "calendar/calendar.h"
#include "core/all_returns.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/listings.h"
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

// A number: quoted with a decimal point in the plain form; for a German spreadsheet
// (CSVFORMAT DE) bare and with a decimal comma, so that it is read as a number that can
// be summed and not as text.
std::string Number(std::string plain) {
    if (!Config.CsvFormatDE) return Field(plain);
    for (char& c : plain) {
        if (c == '.') c = ',';
    }
    return plain;
}

// A German spreadsheet takes ";" between the fields, as the comma is its decimal sign.
std::string CsvLine(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty()) line += Config.CsvFormatDE ? ';' : ',';
        line += field;
    }
    return line;
}

// A return in percent, or an empty field where there is none: a spreadsheet takes an
// empty cell for "no value", and a dash for text.
std::string ReturnNumber(const std::optional<long double>& r) {
    return r ? Number(RealText(*r * 100, 0, 2)) : (Config.CsvFormatDE ? "" : Field(""));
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
    AppendLine(out, CsvLine({Field("Name"), Field("WKN"), Field("Kurs Euro"), Field("Vortag"),
                             Field("Handelsvol"), Field("IZF p.a. %"), Field("TTWROR p.a. %")}));
    const AllReturns returns = ComputeAllReturns(Today(), true);
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (!IsExportedHolding(i)) continue;
        const TAktie& a = Holding(i);
        const HoldingReturns* r = FindHoldingReturns(returns, CurrentDepot, i);
        const Returns none;
        const Returns& since = r ? r->figures.since : none;
        // Faktor: the EUR value of one unit of the holding's currency.
        // The text cells are guarded against formulas; the numbers are numbers.
        AppendLine(
            out,
            CsvLine({Field(CsvTextCell(a.Name)), Field(CsvTextCell(a.WKN + "." + a.Boerse)),
                     Number(RealText(a.Kurs * a.Faktor, 0, 2)),
                     Number(RealText(a.Vortag * a.Faktor, 0, 2)), Number(IntText(a.Handelsvol)),
                     ReturnNumber(since.izf), ReturnNumber(since.ttwror_pa)}));
    }
    ClearMarks(false);
    // The byte-order mark tells a spreadsheet that the file is UTF-8; without it the
    // import guesses the system's old code page and garbles every umlaut.
    result.error =
        FinishExportFile(*file, TextFilesInUtf8() ? "\xEF\xBB\xBF" + FileText(out) : out);
    if (!result.Written()) WriteLog(ErrorLogText("ExportCSV", result.error));
    return result;
}

}  // namespace mardun
