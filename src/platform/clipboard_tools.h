#pragma once
// Runs the desktop's clipboard helper programs (tmux, wl-copy/wl-paste, xclip)
// directly with an argument vector, never through a shell, with a time limit and a
// limit on what is read back.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mardun {

struct ToolResult {
    bool ran = false;  // the program was started and ended by itself in time
    int exit_code = -1;
    std::string output;      // its standard output, at most the limit asked for
    bool truncated = false;  // the limit was reached; the program was ended there
};

// Runs argv[0] (searched on PATH) with the arguments; input goes to its standard
// input. With want_output false its standard output goes nowhere (helpers that stay
// in the background to serve the clipboard must not hold a pipe of ours).
ToolResult RunTool(const std::vector<std::string>& argv, std::string_view input, bool want_output,
                   std::size_t max_output, int timeout_ms);

// True when a program of that name is an executable file in a directory of PATH.
bool ProgramOnPath(const std::string& name);
// The full path of that program, or an empty text.
std::string FindProgram(const std::string& name);

}  // namespace mardun
