// The record file that another installation reads back with its import dialog.
#include "calendar/calendar.h"
#include "core/depot_store.h"
#include "core/listings.h"
#include "export/export_file.h"
#include "export/exports.h"

namespace mardun {

ExportResult ExportImport(bool discreet) {
    ExportResult result{ExportFileName(".Import")};
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportImport");
    if (!result.Written()) return result;

    std::string out;
    for (int i = 1; i <= HoldingCount(); ++i) {
        TAktie copy = Holding(i);
        if (discreet) {
            // Nothing of what was paid leaves the house: one unit (Stueck), bought today
            // at the last price, without fees (Gebuehr) or dividends (Dividende).
            SetUnits(copy, 1);
            copy.Stueckpreis = copy.Kurs;
            copy.Gebuehr1 = 0;
            copy.Gebuehr2 = 0;
            copy.Gebuehr3 = 0;
            copy.Dividende = 0;
            copy.Kaufdatum = Today();
        }
        const AktieImage image = copy.Encode();
        out.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    ClearMarks(false);
    result.error = FinishExportFile(*file, out);
    return result;
}

}  // namespace mardun
