// The text file (one block of eleven lines per holding) and the fixed-column list.
#include <array>

#include "calendar/calendar.h"
#include "core/date_text.h"
#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/gains.h"
#include "core/grouped_number.h"
#include "core/listings.h"
#include "core/number_text.h"
#include "core/packed_time.h"
#include "export/export_file.h"
#include "export/exports.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

// "Vortag" is the previous close, "Kurs" the last price.
long double DayChange(const TAktie& a) {
    // The previous close goes first, as the base of the percentage; swapped arguments would turn a
    // rise into a fall.
    return ProzentAenderung(a.Vortag, a.Kurs);
}

// Prices stay in the holding's own currency, unlike in the CSV file; the last line gives the rate
// to EUR with six decimals. Labels with an umlaut pass through Cp because the whole buffer is
// converted at once by FileText, so every line has to be in the same encoding.
void AppendTextBlock(std::string& out, const TAktie& a) {
    const std::string w = a.Waehrung + " ";
    AppendLine(out, "Name      : " + a.Name);
    AppendLine(out, "WKN       : " + a.WKN + "." + a.Boerse);
    AppendLine(out, "Kaufdatum : " + FormatDate("DD.MM.YYYY", a.Kaufdatum));
    AppendLine(out, "Kaufkurs  : " + w + RealText(a.Stueckpreis, 0, 2));
    AppendLine(out, "Kursdatum : " + FormatDateTimeText(a.Kursdatum));
    AppendLine(out, "Kurs      : " + w + RealText(a.Kurs, 0, 2));
    AppendLine(out, "Vortag    : " + w + RealText(a.Vortag, 0, 2) + " " +
                        SignedText(DayChange(a), 0, 2) + "%");
    AppendLine(out, "Handelsvol: " + GroupedText(a.Handelsvol));
    AppendLine(out, Cp("Höchstkurs: ") + w + RealText(a.Hoechstkurs, 0, 2) +
                        " am: " + FormatDateTimeText(a.HoechstDatum));
    AppendLine(out, "Tiefstkurs: " + w + RealText(a.Tiefstkurs, 0, 2) +
                        " am: " + FormatDateTimeText(a.TiefstDatum));
    AppendLine(out, Cp("Währung   : 1 ") + w + "= " + RealText(a.Faktor, 0, 6) + " EUR");
}

// The sum of the columns in ListLine: 41 for WKN and name, 10 + 1 + 10 for the two prices, 1 + 7 +
// 1 for the change and its percent sign. Change them together.
constexpr std::size_t kListWidth = 71;

// "Friday, 19.01.2001": English weekday names whatever the country settings say.
std::string ListDateLine() {
    // Indexed by the weekday number with Sunday as 0, so 5 gives "Friday"; the order must stay.
    static constexpr std::array<const char*, 7> kWeekdays = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const DateTimeParts now = NowParts();
    return std::string(kWeekdays[static_cast<std::size_t>(now.weekday)]) + ", " +
           ZeroPad(now.day, 2) + "." + ZeroPad(now.month, 2) + "." + ZeroPad(now.year, 4);
}

std::string ListLine(const TAktie& a) {
    // A name of 34 characters after a WKN of six and a space fills the 41 columns exactly.
    std::string t = a.Name.substr(0, 34);
    if (!a.WKN.empty()) t = a.WKN + " " + t;
    // Only pads, never cuts: a WKN of eight characters before a full name makes 43 and moves the
    // prices of that line two columns to the right.
    if (t.size() < 41) t.resize(41, ' ');
    return t + RealText(a.Kurs, 10, 2) + " " + RealText(a.Vortag, 10, 2) + " " +
           SignedText(DayChange(a), 7, 2) + "%";
}

}  // namespace

ExportResult ExportText() {
    ExportResult result{ExportFileName(".txt")};
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportText");
    // Without a target nothing is built; the caller learns of it from the error in the result.
    if (!result.Written()) return result;

    std::string out;
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (!IsExportedHolding(i)) continue;
        AppendTextBlock(out, Holding(i));
        // The separator goes after every block but the one of the last holding in
        // memory; a file whose last holdings are left out thus ends with "---".
        if (i != HoldingCount()) AppendLine(out, "---");
    }
    ClearMarks(false);
    // The conversion covers the finished text in one go, after the last line has been appended.
    result.error = FinishExportFile(*file, FileText(out));
    return result;
}

ExportResult ExportList(const std::string& file_name) {
    ExportResult result{file_name.empty() ? ExportFileName(".Liste") : file_name};
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportList");
    if (!result.Written()) return result;

    const std::string dashes(kListWidth, '-');
    std::string out;
    AppendLine(out, ListDateLine());
    AppendLine(out, dashes);
    // Spaced to match ListLine: "Name" starts in column 8, behind a WKN of six, and "Kurs",
    // "Vortag" and "Diff" end in columns 51, 62 and 71, where their values end.
    AppendLine(out, "WKN    Name" + std::string(36, ' ') + "Kurs     Vortag     Diff");
    // The duplicate test works with marks on the holdings; marks left from an earlier walk could
    // hide a holding from this list.
    ClearMarks(false);
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (IsExportedHolding(i)) AppendLine(out, ListLine(Holding(i)));
    }
    ClearMarks(false);
    AppendLine(out, dashes);
    // The depot's own figure, not a sum or average of the percentages listed above.
    AppendLine(out, Cp("Veränderung Vortag: ") + SignedText(DepotVortagProzent(), 0, 2) + "%");
    result.error = FinishExportFile(*file, FileText(out));
    return result;
}

}  // namespace mardun
