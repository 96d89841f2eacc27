// The error window of a CSV export whose file could not be created. The export itself
// has written the log line.
#include "mainscreen/csv_error_window.h"

#include "core/config.h"
#include "core/file_text.h"
#include "mainscreen/export_menu.h"
#include "platform/error_text.h"
#include "platform/sound.h"
#include "screen/error_window.h"
#include "screen/windows.h"

namespace mardun {

void ShowCsvErrorWindow(const std::string& file, int error) {
    ShowErrorWindow(75, 6, "[Fehler]",
                    {{2, ShownFileName(file)}, {3, SystemErrorText(error), true, 2}});
}

}  // namespace mardun
