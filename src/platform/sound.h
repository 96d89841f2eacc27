#pragma once
// Tones. A terminal has no tone generator; the bell stands in for it.
namespace mardun {

// A tone of the given frequency and duration: the terminal bell, then a pause of
// the tone's length on the active console so that two tones stay two.
void Tone(int hertz, int milliseconds);

// The error signal of every refused action: 400 Hz, then 800 Hz, 30 ms each.
void ErrorBeep();

// Where the bell goes. The terminal console sets its own while the full screen is
// open (it must not write around the screen); by default the bell goes to standard
// output when that is a terminal and nowhere otherwise.
using BellFunction = void (*)();
void SetBellFunction(BellFunction bell);

// Number of tones sounded so far (tests).
int ToneCount();

}  // namespace mardun
