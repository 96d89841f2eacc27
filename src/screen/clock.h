#pragma once
// The clock in the top line of the main screen: the main thread draws it with every
// full frame, and a thread of its own writes weekday, date and time into the same
// fixed cells at every new second, the separator between hour and
// minute blinking. It writes only through WriteAt (the console's lock keeps it apart
// from the main thread's drawing) and brings the terminal up to date after each tick.
#include <string>

#include "core/packed_time.h"

namespace mardun {

// Starts the clock thread unless it runs, and shows the time at once. The thread
// only updates it, from the next full second on.
void StartClock();
// The time into the top line now, when the clock runs: every full frame of the
// screen (at start, after a new size, after a window over the top line) draws it with
// the rest, so no frame is ever shown without it.
void RedrawClock();
// Tells the clock thread to stop and waits until it has ended. Nothing when it does
// not run.
void StopClock();
bool ClockRunning();

// What the clock shows at a moment: "[Fre, 19.01.01 14:05]", with "·" (code page
// 850 0xFA) instead of ":" in odd seconds.
std::string ClockText(const DateTimeParts& now);

}  // namespace mardun
