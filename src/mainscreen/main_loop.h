#pragma once
// The key loop of the main screen: one key at a time, each command run to its end,
// then the parts it changed redrawn. Returns on Alt-X; the caller saves.
namespace mardun {

void RunMainScreen();

}  // namespace mardun
