/*
 * Writes one year's account as a text file. The journal is read first, then the target is created,
 * and only then are the bookings and the tax page computed from the same journal and tax sources.
 * All lines gather in one string that is written and committed in a single step.
 */
#include "export/account_export.h"

#include <optional>
#include <vector>

#include "core/account.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/journal.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/tax.h"
#include "core/tax_sources.h"
#include "export/export_file.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"

namespace mardun {

ExportResult ExportAccount(std::int32_t year, const std::string& file_name) {
    ExportResult result{file_name.empty() ? ProgramDir() + "Buchungen." + ZeroPad(year, 4) + ".txt"
                                          : file_name};
    std::vector<Booking> journal;
    // Reading comes before the target is created, so a journal error ends the export with no file
    // begun.
    if (const int err = ReadJournal(journal); err != 0) {
        throw FatalError("ReadJournal", ProgramDir() + kJournalFile, err);
    }
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportAccount");
    // From here on the optional holds a file; the dereference at the end relies on this return.
    if (!result.Written()) return result;

    const YearAccount account = ComputeYearAccount(journal, year, Config.Steuerfrei);
    std::string out;
    const TaxSources sources = HoldingTaxSources(ReadDepotRecords(0));
    // Captures sources by reference, so sources must outlive the AccountText call that uses it.
    auto pot_of = [&sources](const Booking& b) { return BookingPotText(b, sources); };
    for (const std::string& line : AccountText(account, Config.Steuerfrei, pot_of)) {
        AppendLine(out, ToUtf8(line));
    }
    // The tax page follows the bookings, as the window's second page.
    AppendLine(out, "");
    for (const std::string& line : TaxPageLines(ProgramTaxPage(journal, year, sources))) {
        AppendLine(out, ToUtf8(line));
    }
    // A full disk is a failed export (reported with its exit code), not a fatal error.
    result.error = FinishExportFile(*file, out);
    return result;
}

}  // namespace mardun
