#pragma once
// Key W: the online run.
namespace mardun {

// Runs the download command file on the plain terminal, reads the quotes into all
// depots and draws the whole main screen again. False when the shell could not be
// started (the holdings are then left as they were).
bool OnlineRun();

}  // namespace mardun
