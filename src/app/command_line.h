#pragma once
// The command line: /nowget, /el<x>[file], /es<x>[file], /? and /h.
#include <optional>
#include <string>
#include <vector>

namespace mardun {

// Handles the arguments in order; returns the exit code when one of them ends the
// run (an export or the usage text), nothing when the screen should open.
std::optional<int> HandleCommandLine(const std::vector<std::string>& args);

// The usage text of /? and /h on the plain console.
void ShowUsage();

}  // namespace mardun
