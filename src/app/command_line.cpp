#include "app/command_line.h"

#include <cctype>
#include <string_view>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/sorting.h"
#include "core/version.h"
#include "export/exports.h"
#include "links/wget_cmd.h"
#include "platform/fatal_error.h"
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

void ExportErrorLine(const std::string& parameter) {
    PlainLine("Fehler beim Exportieren, Parameter ist: " + parameter);
}

// /el<x>[file] and /es<x>[file]: one depot exported, then the run ends with 0.
int CommandLineExport(const std::string& arg, bool list) {
    if (arg.size() < 4 || !std::isdigit(static_cast<unsigned char>(arg[3]))) {
        ExportErrorLine(UpperAscii(arg));
        return 0;
    }
    const int depot = arg[3] - '0';
    if (!DepotExists(depot)) return 0;
    const std::string file = arg.substr(4);
    try {
        ReadConfigFile();
        ReadAktien(depot);
        ApplySortSetting();
        const ExportResult result = list ? ExportList(file) : ExportSMS(file);
        // The export itself stays silent when it cannot create its file; from cron
        // that silence would read as success, so the line says it.
        if (!result.Written()) ExportErrorLine(result.file);
    } catch (const FatalError& e) {
        ExportErrorLine(file);
        WriteLog(std::string("CommandLineExport ") + e.what());
    }
    return 0;
}

}  // namespace

void ShowUsage() {
    PlainClear();
    PrintUsageLines();
}

void PrintUsageLines() {
    PlainLine("Mardun Parameter:");
    PlainLine("");
    PlainLine("/nowget = wget.cmd nicht schreiben");
    PlainLine("/elx  - x = Depot Nummer (1..9) - Liste mit Depot x schreiben und beenden");
    PlainLine("/esx  - x = Depot Nummer (1..9) - SMS-Liste mit Depot x schreiben und beenden");
    PlainLine("z.B. mardun /el1");
}

bool CommandLineEndsRun(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (StartsWithOption(arg, "/EL") || StartsWithOption(arg, "/ES")) return true;
        if (StartsWithOption(arg, "/NOWGET")) continue;
        if (StartsWithOption(arg, "/?") || StartsWithOption(arg, "/H")) return true;
    }
    return false;
}

std::optional<int> HandleInformationOptions(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            PrintUsageLines();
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
