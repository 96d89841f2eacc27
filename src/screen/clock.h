#pragma once
// The clock in the top line of the main screen: a thread of its own writes weekday,
// date and time into fixed cells once a second, the separator between hour and
// minute blinking. It writes only through WriteAt (the console's lock keeps it apart
// from the main thread's drawing) and brings the terminal up to date after each tick.
#include <string>

#include "core/packed_time.h"

namespace mardun {

// Starts the clock thread unless it runs.
void StartClock();
// Tells the clock thread to stop and waits until it has ended. Nothing when it does
// not run.
void StopClock();
bool ClockRunning();

// What the clock shows at a moment: "[Fre, 19.01.01 14:05]", with "·" (code page
// 850 0xFA) instead of ":" in odd seconds.
std::string ClockText(const DateTimeParts& now);

}  // namespace mardun
