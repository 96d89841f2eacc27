#pragma once
// The nine depot lines that the depot dialog and the move/copy dialog show.
namespace mardun {

// Row i of the open window: the number i at column 2, the name of depot i at column 4.
void ListDepots();

}  // namespace mardun
