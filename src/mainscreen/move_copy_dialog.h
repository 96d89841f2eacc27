#pragma once
// Moving (key V) or copying (key K) the current holding into another depot.
namespace mardun {

// Asks for the target depot by its digit. Moving changes the holding's depot number;
// copying appends a copy under the target depot (the own depot included). True when
// the holding was moved or copied; the caller then saves and reloads.
bool MoveCopyDialog(int pos, bool move);

}  // namespace mardun
