#pragma once
// Key W: the online run.
namespace mardun {

// Writes the command file, runs the source chain on the plain terminal, reads the
// quotes into all depots, saves them, draws the whole main screen again and shows the
// account of the run. False when nothing could be downloaded. A quit signal during
// the downloads ends them and is thrown on as QuitRequest.
bool OnlineRun();

}  // namespace mardun
