#pragma once
// The info window (key I): how far the current holding's price lies from the highest
// and the lowest price seen, in percent and in EUR for the units held.
namespace mardun {

// Shows the window for holding pos (1-based) and waits for a key. Changes nothing.
void InfoWindow(int pos);

}  // namespace mardun
