#pragma once
// The download command file "WGet.Cmd": a /bin/sh script with one wget call per
// request (German quotes, other quotes, one exchange rate per currency, one page per
// fund). The program never goes on the network itself; key W runs this file.
#include <string>

namespace mardun {

// Set by the command-line option /nowget: the command file is then never written.
extern bool NoWGet;

// Program directory + "WGet.Cmd": the one name the file is written and run under.
std::string WGetCmdPath();

// Writes the command file for the holdings in memory, inside its progress window.
// Saves the depot first and leaves the holdings in the order they had.
// Does nothing while NoWGet is set.
void WriteWGetCmd();

// The file half of WriteWGetCmd, without a window: false when the file could not be
// created (logged; nothing saved, nothing sorted).
bool WriteWGetCmdFile();

// The text of the command file for the holdings in memory, which it leaves in the
// order of the currencies. Lines end with LF: /bin/sh reads a CR as part of the last
// word, which would end up in the address and in the name of the file to delete.
std::string WGetCmdText();

// Runs the command file with /bin/sh and waits for its end. The exit status of the
// shell, or -1 when the shell could not be started.
int RunWGetCmd();

}  // namespace mardun
