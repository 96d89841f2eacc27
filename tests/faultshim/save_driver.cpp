// Runs one file writer of the program on a program directory and ends, so that the
// robustness tests can put a fault under exactly that writer (LD_PRELOAD shim, strace)
// in a process of its own. The interactive program reaches these writers only through
// the screen; here they are one call each, with the same ending as main: a fatal file
// error is reported on stderr and ends the run with exit code 3.
//
//   mardun_save_driver <program dir> save|names|text|list|html|csv|import|sms|wget
//   mardun_save_driver <program dir> sell4|sellall|dividend
//
// Before the writer runs, the depot names and depot 1 are loaded from the directory,
// and every writer gets something new to write: a changed price, a new depot name.
// The bookings are made on the first holding of depot 1 (4 of its units, all of them,
// a dividend of 30 EUR) as the forms make them; a failed save of "Depot.Dat" is given
// up at once, as the user's "Abbrechen" in the retry window does.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/booking.h"
#include "core/booking_commit.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "export/exports.h"
#include "links/wget_cmd.h"
#include "platform/console.h"
#include "platform/fatal_error.h"
#include "screen/windows.h"

namespace {

using namespace mardun;

// One line per run: what the writer says it did, for the test to read.
void Say(std::string_view what) {
    std::printf("%.*s\n", static_cast<int>(what.size()), what.data());
}

void Export(const ExportResult& r) {
    Say(r.Written() ? "written " + r.file : "not written " + r.file + " rc:" + IntText(r.error));
}

bool GiveUp(const std::string&, int) {
    return false;
}

const char* OutcomeText(CommitOutcome outcome) {
    switch (outcome) {
        case CommitOutcome::kBooked:
            return "booked";
        case CommitOutcome::kNotWritten:
            return "not written";
        case CommitOutcome::kDepotNotSaved:
            return "taken back";
        case CommitOutcome::kLeftOpen:
            return "left open";
        case CommitOutcome::kEarlierOpen:
            return "earlier open";
    }
    return "?";
}

void Book(const std::string& action) {
    const TAktie& a = Holding(1);
    Booking b;
    b.date = {2, 1, 2026};
    b.depot = DepotName(1);
    b.wkn = a.WKN;
    b.name = a.Name;
    b.waehrung = a.Waehrung;
    if (action == "dividend") {
        b.kind = BookingKind::kDividend;
        b.units = a.Stueckzahl;
        b.erloes = b.gewinn = 30;
    } else {
        b.units = action == "sellall" ? a.Stueckzahl : 4;
        b.kurs = 60;
        b.faktor = a.Faktor;
        const SaleAmounts x = ComputeSale(a, b.units, b.kurs, 0);
        b.erloes = x.erloes;
        b.einstand = x.einstand;
        b.gewinn = x.gewinn;
    }
    SetSaveFailureHandler(GiveUp);
    const CommitResult r = CommitBooking(b, 1);
    Say(std::string(OutcomeText(r.outcome)) + " rc:" + IntText(r.error));
}

int Run(const std::string& action) {
    if (action == "sell4" || action == "sellall" || action == "dividend") {
        Book(action);
    } else if (action == "save") {
        if (HoldingCount() > 0) Holding(1).Kurs = static_cast<long double>(Holding(1).Kurs) + 1;
        SaveDepot();
        Say("saved");
    } else if (action == "names") {
        DepotName(2) = "Neu";
        WriteDepotNames();
        Say("names written");
    } else if (action == "text") {
        Export(ExportText());
    } else if (action == "list") {
        Export(ExportList(""));
    } else if (action == "html") {
        Export(ExportHTML());
    } else if (action == "csv") {
        Export(ExportCSV());
    } else if (action == "import") {
        Export(ExportImport(false));
    } else if (action == "sms") {
        Export(ExportSMS(""));
    } else if (action == "wget") {
        Say(WriteWGetCmdFile() ? "command file done" : "command file not created");
    } else {
        std::fprintf(stderr, "unknown action %s\n", action.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program dir> <action>\n", argv[0]);
        return 2;
    }
    try {
        UseHeadlessConsole(80, 25);
        InitWindows();
        SetProgramDirForTesting(argv[1]);
        ResetConfig();
        Config.WGetPath = "wget";
        Config.MardunPfad = ProgramDir();
        ReadDepotNames();
        ReadAktien(1);
        return Run(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Mardun: fataler Fehler: %s\n", e.what());
        return kFatalExitCode;
    }
}
