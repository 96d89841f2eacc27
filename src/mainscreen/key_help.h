#pragma once
// The F1 window "[Tastaturbelegung]" (key assignments) of the main screen.
namespace mardun {

// Rows of the window: one per line of the key table's help, and its lower frame.
int KeyHelpHeight();

// Shows the window, drawn from the main screen's key table, and waits for a key.
void ShowKeyHelp();

}  // namespace mardun
