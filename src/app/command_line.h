#pragma once
// The command line: /nowget, /el<x>[file], /es<x>[file], /? and /h.
#include <optional>
#include <string>
#include <vector>

namespace mardun {

// A command-line export that could not write its file.
inline constexpr int kExportFailedExitCode = 4;

// Handles the arguments in order; returns the exit code when one of them ends the
// run (an export or the usage text), nothing when the screen should open. An export
// writes nothing but its own file: the start-up save, if any, is done before.
std::optional<int> HandleCommandLine(const std::vector<std::string>& args);

// True when HandleCommandLine would let the screen open (no export, no usage text):
// decided before anything is read, so that a second session touches no file.
bool CommandLineOpensScreen(const std::vector<std::string>& args);

// The usage text of /? and /h on the plain console.
void ShowUsage();

}  // namespace mardun
