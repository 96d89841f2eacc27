#pragma once
// The program's run from the first to the last instruction.
#include "core/version.h"
namespace mardun {

// Runs Mardun and returns the exit code. Fatal errors and exit requests propagate as
// exceptions to main, which restores the terminal before it reports them.
int RunMardun(int argc, char** argv);

// The terminal has fewer than 18 rows. POSIX keeps the low 8 bits: shells see 242.
inline constexpr int kTooFewRowsExitCode = 1010;
// The full screen was asked for while standard input or output is not a terminal.
inline constexpr int kNoTerminalExitCode = 2;
// A session runs in this program directory already.
inline constexpr int kAlreadyRunningExitCode = 5;

}  // namespace mardun
