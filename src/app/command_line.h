#pragma once
// The command line: /nowget, /w, /el<x>[file], /es<x>[file], /ej<yyyy>[file], /er[file],
// /ib<file>[,x], /? and /h.
#include <optional>
#include <string>
#include <vector>

namespace mardun {

// A command-line export that could not write its file.
inline constexpr int kExportFailedExitCode = 4;
// An option that cannot be understood (as a configuration error ends a run).
inline constexpr int kUsageErrorExitCode = 1;
// /ib on a file it cannot read or does not understand: nothing written.
inline constexpr int kImportRefusedExitCode = 1;
// /w: no holding got a new price (a cron job or timer can alert on it).
inline constexpr int kNoNewPriceExitCode = 6;

// True when the arguments ask for the online run without the screen (/w), which
// needs the program lock to write.
bool CommandLineWantsOnlineRun(const std::vector<std::string>& args);

// Handles the arguments in order; returns the exit code when one of them ends the
// run (an export or the usage text), nothing when the screen should open. An export
// writes nothing but its own file: the start-up save, if any, is done before.
std::optional<int> HandleCommandLine(const std::vector<std::string>& args);

// True when the arguments end the run before the screen would open: an export or
// the usage text comes before anything else that decides.
bool CommandLineEndsRun(const std::vector<std::string>& args);

// True when an argument changes the program's files (/ib): such a run must hold the
// program lock, unlike an export beside a session.
bool CommandLineWrites(const std::vector<std::string>& args);

// --help, -h, --version and -V, whole arguments in this spelling only. They are
// answered before the configuration is read; returns the exit code when one is there.
std::optional<int> HandleInformationOptions(const std::vector<std::string>& args);

// The usage text of /? and /h on the plain console.
void ShowUsage();
// The usage text alone, without clearing the terminal; all_options (--help) adds the
// options beyond the usage text of /? and /h: /ej, --help, --version.
void PrintUsageLines(bool all_options = false);

}  // namespace mardun
