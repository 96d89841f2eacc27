#pragma once
// The program's run from the first to the last instruction.
namespace mardun {

// Runs Mardun and returns the exit code. Fatal errors and exit requests propagate as
// exceptions to main, which restores the terminal before it reports them.
int RunMardun(int argc, char** argv);

extern const char* const VersionText;

}  // namespace mardun
