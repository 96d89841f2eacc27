#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <string_view>

#include "calendar/calendar.h"
#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/log.h"
#include "core/safe_text.h"
#include "core/sorting.h"
#include "core/version.h"
#include "export/account_export.h"
#include "export/exports.h"
#include "export/returns_report.h"
#include "import/broker_import.h"
#include "links/wget_cmd.h"
#include "mainscreen/quote_chain.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/plain_output.h"

namespace mardun {
namespace {

// Option words are matched without regard to case; the rest of an argument (the
// file name of /el and /es) is used as typed, as the file system needs it.
bool StartsWithOption(const std::string& arg, std::string_view option) {
    if (arg.size() < option.size()) return false;
    for (std::size_t i = 0; i < option.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(arg[i])) != option[i]) return false;
    }
    return true;
}

std::string UpperAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The parameter comes from the command line or the file system (both UTF-8): shown in
// the program's code page, and printed, not obeyed as terminal codes.
void ExportErrorLine(const std::string& parameter) {
    PlainLine("Fehler beim Exportieren, Parameter ist: " + PrintableText(ShownFileName(parameter)));
}

// /el<x>[file] and /es<x>[file]: one depot exported, then the run ends: 0 when the file
// is written or there was nothing to export, 4 when the file could not be written.
int CommandLineExport(const std::string& arg, bool list) {
    if (arg.size() < 4 || !std::isdigit(static_cast<unsigned char>(arg[3]))) {
        ExportErrorLine(UpperAscii(arg));
        return 0;
    }
    const int depot = arg[3] - '0';
    if (!DepotExists(depot)) return 0;
    const std::string file = arg.substr(4);
    // The start read the configuration and all depots and saved them: the depot is
    // cut from that list, and neither file is read a second time.
    ReadAktienFromSave(depot);
    ApplySortSetting();
    const ExportResult result = list ? ExportList(file) : ExportSMS(file);
    // From cron a silent failure would read as success: the line and the exit code
    // say it.
    if (!result.Written()) {
        ExportErrorLine(result.file);
        WriteLog(std::string("CommandLineExport ") + (list ? "ExportList " : "ExportSMS ") +
                 result.file + ": " + SystemErrorText(result.error));
        return kExportFailedExitCode;
    }
    return 0;
}

constexpr const char* kAccountUsageLine =
    "/ejJJJJ - JJJJ = Jahr - Buchungen des Jahres schreiben und beenden, z.B. mardun /ej2026";

// /ej<yyyy>[file]: the account of a year from the journal, then the run ends, with the
// exit codes of the other exports. Without a year there is nothing to export: a usage
// error. A journal that cannot be read ends the run as an unreadable "Depot.Dat" does
// (the export throws): an empty account would look like a year without bookings.
int CommandLineAccountExport(const std::string& arg) {
    const std::string digits = arg.substr(3, 4);
    if (digits.size() != 4 || digits.find_first_not_of("0123456789") != std::string::npos) {
        PlainLine(kAccountUsageLine);
        return kUsageErrorExitCode;
    }
    const std::string file = arg.substr(7);
    const ExportResult result = ExportAccount(std::stoi(digits), file);
    if (!result.Written()) {
        ExportErrorLine(result.file);
        WriteLog("CommandLineExport ExportAccount " + result.file + ": " +
                 SystemErrorText(result.error));
        return kExportFailedExitCode;
    }
    return 0;
}

// /er[file]: the returns report of all depots, then the run ends, with the exit codes
// of the other exports.
int CommandLineReturnsExport(const std::string& arg) {
    const ExportResult result = ExportReturns(arg.substr(3), Today());
    if (!result.Written()) {
        ExportErrorLine(result.file);
        WriteLog("CommandLineExport ExportReturns " + result.file + ": " +
                 SystemErrorText(result.error));
        return kExportFailedExitCode;
    }
    return 0;
}

// /ib<file>[,<depot>]: a bank's CSV file imported into depot 1 or the one named, the
// preview printed as M shows it. 0 when imported (or nothing new in the file), 1 when
// the file cannot be read or is not understood (nothing written), 4 when a write
// failed (the old files stand).
int CommandLineImport(const std::string& arg) {
    std::string file = arg.substr(3);
    int depot = 1;
    if (const std::size_t comma = file.rfind(',');
        comma != std::string::npos && comma + 2 == file.size() &&
        std::isdigit(static_cast<unsigned char>(file.back())) && file.back() != '0') {
        depot = file.back() - '0';
        file.resize(comma);
    }
    const std::string shown = PrintableText(ShownFileName(file));
    if (file.empty() || !DepotExists(depot)) {
        PlainLine("Import: " + (file.empty()
                                    ? std::string("Dateiname fehlt")
                                    : "Depot " + std::to_string(depot) + " gibt es nicht"));
        return kImportRefusedExitCode;
    }
    std::string bytes;
    if (const int err = ReadFileBytes(file, bytes, "CommandLineImport", kImportFileLimit);
        err != 0) {
        PlainLine("Import: " + shown + ": " +
                  (err == EFBIG ? Cp("Datei größer als 16 MB") : SystemErrorText(err)));
        WriteLog("CommandLineImport " + shown + ": " + SystemErrorText(err));
        return kImportRefusedExitCode;
    }
    ReadAktienFromSave(depot);
    ImportRequest request;
    request.depot = depot;
    request.depot_name = DepotName(depot);
    request.holdings = Holdings;
    request.default_date = Today();
    request.known_ids = ReadImportIds();
    request.user_presets = ReadUserPresets();
    const ImportPlan plan = PlanImport(bytes, request);
    PlainLine("Import " + shown);
    for (const std::string& line : PlanSummary(plan, 200)) PlainLine(PrintableText(line));
    if (!plan.Ok()) {
        WriteLog("CommandLineImport " + shown + ": " + plan.error);
        return kImportRefusedExitCode;
    }
    if (plan.Empty()) {
        PlainLine("Nichts zu importieren.");
        return 0;
    }
    const ImportWriteResult result = WriteImportPlan(plan, false);
    if (!result.Written()) {
        PlainLine(result.error == EBUSY
                      ? Cp("Import nicht geschrieben: eine frühere Buchung (") + result.step +
                            Cp(") ist nicht abgeschlossen; der nächste Start schließt sie ab")
                      : "Import nicht geschrieben: " + result.step + ": " +
                            SystemErrorText(result.error));
        return kExportFailedExitCode;
    }
    if (result.ids_error != 0) {
        PlainLine(std::string(kImportIdsFile) +
                  " nicht geschrieben: " + SystemErrorText(result.ids_error));
    }
    PlainLine("Importiert.");
    return 0;
}

// /w: the online run without the screen: downloads, reads, saves, prints the account
// of the run. 0 when at least one holding got a new price, 6 when none did; a quit
// signal during the downloads ends the run with 128 + signal.
int CommandLineOnlineRun() {
    ReadAktien(0);
    if (!NoWGet) WriteWGetCmdFile();
    const ChainOutcome outcome = RunQuoteChain();
    LogOutcome(outcome);
    if (outcome.signal != 0) return 128 + outcome.signal;
    for (const std::string& line : OutcomeLines(outcome, outcome.kept.size())) {
        PlainLine(PrintableText(line));
    }
    if (!SaveDepot()) {
        PlainLine("Depot.Dat nicht gespeichert (siehe Mardun.Log)");
        return kExportFailedExitCode;
    }
    return outcome.renewed > 0 ? 0 : kNoNewPriceExitCode;
}

}  // namespace

bool CommandLineWantsOnlineRun(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (UpperAscii(arg) == "/W") return true;
    }
    return false;
}

void ShowUsage() {
    PlainClear();
    PrintUsageLines();
}

void PrintUsageLines(bool all_options) {
    PlainLine("Mardun Parameter:");
    PlainLine("");
    PlainLine("/nowget = wget.cmd nicht schreiben");
    PlainLine("/elx  - x = Depot Nummer (1..9) - Liste mit Depot x schreiben und beenden");
    PlainLine("/esx  - x = Depot Nummer (1..9) - SMS-Liste mit Depot x schreiben und beenden");
    if (all_options) {
        PlainLine("/w    - Kurse abrufen, speichern und beenden (Exit 0: neue Kurse, 6: keine)");
        PlainLine(kAccountUsageLine);
        PlainLine("/er[Datei] - Rendite (IZF, TTWROR) aller Depots nach Rendite.txt und beenden");
        PlainLine(
            "/ibDatei[,x] - Bank-CSV-Datei in Depot x (1..9, sonst 1) importieren und beenden");
        PlainLine("--help, -h = diese Hilfe");
        PlainLine("--version, -V = Version anzeigen");
    }
    PlainLine("z.B. mardun /el1");
}

bool CommandLineWrites(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (StartsWithOption(arg, "/IB")) return true;
    }
    return false;
}

bool CommandLineEndsRun(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (StartsWithOption(arg, "/EL") || StartsWithOption(arg, "/ES") ||
            StartsWithOption(arg, "/EJ") || StartsWithOption(arg, "/ER") ||
            StartsWithOption(arg, "/IB")) {
            return true;
        }
        if (UpperAscii(arg) == "/W") return true;
        if (StartsWithOption(arg, "/NOWGET")) continue;
        if (StartsWithOption(arg, "/?") || StartsWithOption(arg, "/H")) return true;
    }
    return false;
}

std::optional<int> HandleInformationOptions(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            PrintUsageLines(true);
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            PlainLine(std::string("Mardun v") + VersionText);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> HandleCommandLine(const std::vector<std::string>& args) {
    NoWGet = false;
    for (const std::string& arg : args) {
        if (StartsWithOption(arg, "/EL")) return CommandLineExport(arg, true);
        if (StartsWithOption(arg, "/ES")) return CommandLineExport(arg, false);
        if (StartsWithOption(arg, "/EJ")) return CommandLineAccountExport(arg);
        if (StartsWithOption(arg, "/ER")) return CommandLineReturnsExport(arg);
        if (StartsWithOption(arg, "/IB")) return CommandLineImport(arg);
        if (UpperAscii(arg) == "/W") return CommandLineOnlineRun();
        if (StartsWithOption(arg, "/NOWGET")) {
            NoWGet = true;
            WriteLog("noweget");
            continue;
        }
        if (StartsWithOption(arg, "/?") || StartsWithOption(arg, "/H")) {
            ShowUsage();
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace mardun
