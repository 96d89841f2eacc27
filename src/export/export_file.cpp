#include "export/export_file.h"

#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/listings.h"
#include "core/program_dir.h"
#include "core/safe_text.h"
#include "export/exports.h"
#include "platform/fatal_error.h"

namespace mardun {

std::string ExportFileName(std::string_view extension) {
    std::string name =
        CurrentDepot >= 1 && CurrentDepot <= kDepotCount ? DepotName(CurrentDepot) : "";
    // The depot name is only a name: no directory of its own, and no NUL that would cut
    // the file name short.
    for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
    }
    // The name in the file system is UTF-8, as every other name on this system.
    std::string path = ProgramDir() + "d." + FileNameText(name);
    path += extension;
    return path;
}

int CreateExportFile(std::optional<AtomicFile>& file, const std::string& path,
                     std::string_view operation) {
    try {
        file.emplace(path, std::string(operation));
    } catch (const FatalError& e) {
        return e.ErrorNumber();
    }
    return 0;
}

int FinishExportFile(AtomicFile& file, std::string_view content) {
    try {
        file.Write(content);
        file.Commit();
    } catch (const FatalError& e) {
        return e.ErrorNumber();
    }
    return 0;
}

bool IsExportedHolding(int pos) {
    return !Holding(pos).Beobachten && !IsDuplicateQuote(pos);
}

void AppendLine(std::string& out, std::string_view line) {
    // A name holding a CR LF would split the line, an ESC act on the reader's terminal.
    out += PrintableText(line);
    out += "\r\n";
}

}  // namespace mardun
