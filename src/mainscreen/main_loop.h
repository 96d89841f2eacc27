#pragma once
// The key loop of the main screen: one key at a time, each command run to its end,
// then the parts it changed redrawn. Returns on Alt-X; the caller saves.
//
// The commands are a table from key to handler, each entry beside its line of the key
// help. A handler does its work and returns what it changed; the loop redraws that,
// so no command can forget a redraw.
#include <string>
#include <vector>

#include "platform/keys.h"

namespace mardun {

void RunMainScreen();

// What a command changed, as bits; the loop redraws in this order.
using RedrawSet = unsigned;
inline constexpr RedrawSet kRedrawNothing = 0;
// The whole main screen (InitMainScreen), as after the online run.
inline constexpr RedrawSet kRedrawScreen = 1u << 0;
// The list from the first holding, the bar back on the top row.
inline constexpr RedrawSet kRedrawList = 1u << 1;
// The current holding's row and its bar.
inline constexpr RedrawSet kRedrawRow = 1u << 2;
inline constexpr RedrawSet kRedrawTotals = 1u << 3;
// The detail panel of the current holding, even when it shows that holding already.
inline constexpr RedrawSet kRedrawDetails = 1u << 4;
// Leave the loop (Alt-X).
inline constexpr RedrawSet kLeaveLoop = 1u << 5;
// A new depot or a new order: list, totals and details from the first holding.
inline constexpr RedrawSet kRedrawDepot = kRedrawList | kRedrawTotals | kRedrawDetails;

// Carries out a redraw set on the main screen.
void RedrawMainScreen(RedrawSet what);

using KeyHandler = RedrawSet (*)();

struct KeyCommand {
    Key key;
    // Acts on the current holding: nothing happens while the depot is empty.
    bool needs_holding = false;
    // Its line in the key help (code page 850); empty for keys without a line of their
    // own (F1, and the second key of a pair that shares one line).
    std::string help_key;
    std::string help_text;
    KeyHandler handler = nullptr;
};

// The main screen's commands, in the order of the key help.
const std::vector<KeyCommand>& MainKeyTable();

}  // namespace mardun
