#pragma once
// The terminal back end: ncurses (wide) draws the cell buffer on a real terminal in
// the alternate screen, keys are read raw from the input and decoded by KeyDecoder.
// ncurses starts at the first flush or key read, not before, so a run that only
// prints plain lines never switches the terminal. Only the main thread reads keys;
// everything that calls ncurses runs under the console's lock.
#include <memory>
#include <string>

#include "platform/console.h"

namespace mardun {

struct TerminalOptions {
    int in_fd = 0;
    int out_fd = 1;
    std::string term;                     // terminal type; empty: $TERM
    bool install_signal_handlers = true;  // restore the terminal on signals and exit
    int esc_delay_ms = 100;               // how long an Esc waits for the rest of a sequence
};

// A terminal console of the given size (the program's screen; a smaller terminal
// shows its upper left part). Nothing is sent to the terminal until the first flush.
std::unique_ptr<Console> MakeTerminalConsole(int cols, int rows, const TerminalOptions& options);

// True when the terminal type is known to terminfo.
bool TerminalTypeKnown(const std::string& term, int fd);

}  // namespace mardun
