#pragma once
// The exports of the current depot: a text file, a fixed-column list, an HTML page, a
// CSV file, a record file for re-import and a one-line short-message text.
//
// These are the file halves only: each writes its file and returns what happened. The
// export menu around them closes its window and shows the confirmation or the error
// window; the command line calls ExportList and ExportSMS directly.
#include <string>
#include <string_view>

namespace mardun {

// What an export did.
struct ExportResult {
    std::string file;  // full name of the file (written, or the one that could not be created)
    int error = 0;     // 0: written; otherwise the system error of the failed create or write
    bool Written() const { return error == 0; }
};

// ProgramDir + "d." + name of the current depot + extension (".txt", ".Liste", ...).
// A "/" in the depot name would lead into another directory; it becomes "_".
std::string ExportFileName(std::string_view extension);

// "d.<Depot>.txt": one block of eleven lines per holding.
ExportResult ExportText();
// The fixed-column list with the depot's day change; file_name empty: "d.<Depot>.Liste".
ExportResult ExportList(const std::string& file_name);
// "d.<Depot>.html": a page with one table.
ExportResult ExportHTML();
// "d.<Depot>.csv": prices in EUR. A file that cannot be created is also logged
// ("ExportCSV rc:..."); the caller shows the error window.
ExportResult ExportCSV();
// "d.<Depot>.Import": the records of every holding, watch-only lines and duplicates
// included; discreet: one unit bought today at the last price, without fees.
ExportResult ExportImport(bool discreet);
// One line without line end, "SIE+1.5 ADI+0 "; file_name empty: "d.<Depot>.SMS".
ExportResult ExportSMS(const std::string& file_name);

}  // namespace mardun
