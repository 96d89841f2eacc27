/*
 * Asks for a file name and imports the file into the depot, by one of two paths. A file of holding
 * records is appended, saved and sorted at once. Other content is taken as a bank's file: Plan
 * works out what it would change, CsvPreview shows that, and nothing is written until Enter. Both
 * paths act on CurrentDepot and end with ApplySortSetting after a complete import. The result
 * tells the caller whether the holdings in memory may have changed and need a redraw.
 */
#include "mainscreen/import_dialog.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/sorting.h"
#include "import/broker_import.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "screen/error_window.h"
#include "screen/key_reader.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// The label takes columns 2 to 11, so the field covers 13 to 75, the last column inside the 77
// wide frame.
constexpr int kNameCol = 13;
constexpr int kNameWidth = 63;
constexpr int kPreviewWidth = 78;

void ShowCannotLoad() {
    ShowErrorWindow(40, 3, "[Fehler]",
                    {{1, "Kann Datei nicht laden", true}, {2, "Weiter mit beliebiger Taste"}});
}

// The program's own record files (".Import") hold binary numbers; a bank's file is text.
bool HasRecordFileName(const std::string& name) {
    // The seven characters are the length of ".Import"; upper and lower case count the same.
    return name.size() >= 7 && UpperCp850(name.substr(name.size() - 7)) == ".IMPORT";
}
// Empty bytes count as records because ImportDialog does not read a file named ".Import" and
// passes them empty. Binary content must also be a whole number of records; with any other length
// it goes on to the bank preview.
bool IsRecordFile(const std::string& bytes) {
    return bytes.empty() || (LooksBinary(bytes) && bytes.size() % kAktieSize == 0);
}

// Writes nothing itself. The ids of earlier imports and the user's presets are read afresh on each
// call, so a plan made again after a date change uses their present state.
ImportPlan Plan(const std::string& bytes, std::int32_t default_date) {
    ImportRequest request;
    request.depot = CurrentDepot;
    request.depot_name = DepotName(CurrentDepot);
    request.holdings = Holdings;
    request.default_date = default_date;
    request.known_ids = ReadImportIds();
    request.user_presets = ReadUserPresets();
    return PlanImport(bytes, request);
}

// Cuts a longer text as well as filling a shorter one, so a row written with it covers what stood
// there and never runs past the width.
std::string Padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// The preview of a bank's file: what the import will create and leave out. Enter
// writes it, Esc nothing; D sets the purchase date of positions the file has none for.
bool CsvPreview(const std::string& bytes) {
    std::int32_t default_date = Today();
    ImportPlan plan = Plan(bytes, default_date);
    WriteLog("Import-Vorschau: " + (plan.Ok() ? plan.format : plan.error));
    const int height = ScreenRows() - 2;
    // With 25 screen rows the window is 23 high and the list has 19 rows: 1 to 19, then a blank
    // row, then the keys in row 21.
    const int list_rows = height - 4;
    const int width = kPreviewWidth - 4;
    OpenCenteredWindow(kPreviewWidth, height, 2, Config.ColorKaufen, "[Depot importieren]");
    int top = 0;
    for (;;) {
        std::vector<std::string> lines = PlanSummary(plan, static_cast<std::size_t>(width));
        if (plan.Ok() && plan.kind == ImportKind::kPositions) {
            // The date line becomes index 2 of the list, so the summary of such a plan must have
            // at least two lines before it. The D key below counts on this place.
            lines.insert(lines.begin() + 2, Cp("Kaufdatum für Zeilen ohne Datum: ") +
                                                FormatDate("DD.MM.YYYY", default_date) +
                                                " (D: ändern)");
        }
        const int count = static_cast<int>(lines.size());
        for (int r = 0; r < list_rows; ++r) {
            const int i = top + r;
            WriteXY(2, 1 + r, Padded(i < count ? lines[static_cast<std::size_t>(i)] : "", width),
                    Config.ColorKaufen);
        }
        // Column 1 is kept for the markers; the text starts in column 2.
        WriteXY(1, 1, top > 0 ? Cp("▲") : " ", Config.ColorKaufenHi);
        WriteXY(1, list_rows, top + list_rows < count ? Cp("▼") : " ", Config.ColorKaufenHi);
        const bool can_import = plan.Ok() && !plan.Empty();
        WriteXY(2, height - 2, Padded("", width), Config.ColorKaufen);
        // The literals hold CP850 bytes already and do not go through Cp. The second one is split
        // after \x81 because the c of "ck" would otherwise be read as a further hex digit.
        WriteHotText(2, height - 2,
                     can_import ? "E^n^t^e^r^ importieren, E^s^c^ Abbruch, ^\x18^\x19 bl\x84ttern"
                                : "E^s^c^ zur\x81"
                                  "ck, ^\x18^\x19 bl\x84ttern",
                     Config.ColorKaufenHi);
        const Key key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
        if (key.Is(kKeyEsc)) break;
        if (key.Is(kKeyEnter) && can_import) {
            CloseWindow();
            const ImportWriteResult result = WriteImportPlan(plan, true);
            if (!result.Written()) {
                WriteLog("Import " + result.step + ": " + SystemErrorText(result.error));
                const std::string line = result.error == EBUSY
                                             ? Cp("Frühere Buchung nicht abgeschlossen: Neustart")
                                             : result.step + " nicht geschrieben";
                ShowErrorWindow(44, 3, "[Fehler]",
                                {{1, line, true}, {2, "Weiter mit beliebiger Taste"}});
                return result.step == kDepotFile;  // the list in memory holds the import
            }
            // The holdings are written by now, so a failure of the ids file is only reported and
            // the import still counts as done.
            if (result.ids_error != 0) {
                ShowErrorWindow(50, 3, "[Fehler]",
                                {{1, std::string(kImportIdsFile) + " nicht geschrieben", true},
                                 {2, "Weiter mit beliebiger Taste"}});
            }
            ApplySortSetting();
            return true;
        }
        if (key.Is('D') && plan.Ok() && plan.kind == ImportKind::kPositions) {
            // Index 2 stands in row 3 when top is 0 and in row 1 when top is 2. Scrolled further
            // it is out of sight, and D does nothing.
            const int row = 1 + 2 - top;
            if (row >= 1 && row <= list_rows) {
                // In CP850 each character is one byte, so the size of the label is its width on
                // the screen: 33, which puts the date in column 35.
                const int col =
                    2 + static_cast<int>(Cp("Kaufdatum für Zeilen ohne Datum: ").size());
                WriteXY(col, row, Padded(FormatDate("DD.MM.YYYY", default_date), 12),
                        Config.ColorNormal);
                const EditResult typed = EditField(col, row, Config.ColorNormal, 10, false);
                const DateCell d = ParseDateCell(typed.text, DateStyle::kDayMonthYear);
                if (typed.outcome != EditOutcome::kEsc && d.ok && d.day) {
                    default_date = *d.day;
                    // The whole plan is made again, as the date is part of the request; the next
                    // pass draws the new summary.
                    plan = Plan(bytes, default_date);
                } else if (typed.outcome != EditOutcome::kEsc) {
                    ErrorBeep();
                }
            }
        } else if (key.IsScan(kKeyUp) && top > 0) {
            --top;
        } else if (key.IsScan(kKeyDown) && top + list_rows < count) {
            ++top;
        } else if (key.IsScan(kKeyPageUp)) {
            top = std::max(0, top - list_rows);
        } else if (key.IsScan(kKeyPageDown)) {
            // Stops with the last line at the bottom: 30 lines in 19 rows go from top 0 to 11, not
            // 19. A list shorter than the window gives a negative value, which becomes 0.
            top = std::max(0, std::min(top + list_rows, count - list_rows));
        }
    }
    CloseWindow();
    return false;
}

}  // namespace

bool ImportDialog() {
    OpenCenteredWindow(77, 4, 0, Config.ColorKaufen, "[Importieren]");
    WriteXY(2, 1, "Dateiname:", Config.ColorKaufenHi);  // file name
    WriteXY(kNameCol, 1, RepeatChar(' ', kNameWidth), Config.ColorNormal);
    WriteHotText(2, 3, "E^n^t^e^r^ OK, E^s^c^ Abbruch", Config.ColorKaufenHi);

    for (;;) {
        const EditResult result = EditField(kNameCol, 1, Config.ColorNormal, kNameWidth, true);
        if (LeavesForm(result.outcome)) {
            CloseWindow();
            return false;
        }
        // The name as typed; one without a directory is in the current directory.
        const std::string& name = result.text;
        if (!FileExists(name)) {
            ShowCannotLoad();  // the name stays in the field to be corrected
            continue;
        }
        std::string bytes;
        const int err = HasRecordFileName(name)
                            ? 0
                            : ReadFileBytes(name, bytes, "ImportDialog", kImportFileLimit);
        // The error must be checked first: a failed read may leave bytes empty, and empty bytes
        // pass as a record file.
        if (err == 0 && IsRecordFile(bytes)) {
            CloseWindow();
            ImportDepotFile(CurrentDepot, name);
            SaveDepot();
            ApplySortSetting();
            return true;
        }
        if (err == EFBIG) {
            ShowErrorWindow(
                44, 3, "[Fehler]",
                {{1, Cp("Datei größer als 16 MB"), true}, {2, "Weiter mit beliebiger Taste"}});
            continue;
        }
        if (err != 0) {
            ShowCannotLoad();
            continue;
        }
        // Record files have left the loop above, so they are imported even when CurrentDepot is 0.
        if (CurrentDepot == 0) {
            // A bank's file goes into one depot: the one shown.
            ShowErrorWindow(44, 3, "[Fehler]",
                            {{1, Cp("Erst ein Depot (1..9) wählen"), true},
                             {2, "Weiter mit beliebiger Taste"}});
            continue;
        }
        // From here Esc in the preview ends the whole import; it does not lead back to the name
        // field.
        CloseWindow();
        return CsvPreview(bytes);
    }
}

}  // namespace mardun
