#include "mainscreen/import_dialog.h"

#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "screen/error_window.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kNameCol = 13;
constexpr int kNameWidth = 63;

void ShowCannotLoad() {
    ShowErrorWindow(40, 3, "[Fehler]",
                    {{1, "Kann Datei nicht laden", true}, {2, "Weiter mit beliebiger Taste"}});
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
        if (FileExists(name)) {
            CloseWindow();
            ImportDepotFile(CurrentDepot, name);
            SaveDepot();
            ApplySortSetting();
            return true;
        }
        ShowCannotLoad();  // the name stays in the field to be corrected
    }
}

}  // namespace mardun
