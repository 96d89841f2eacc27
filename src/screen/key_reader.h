#pragma once
// The one reader of whole keys: the main screen, its menus and dialogs and the line
// editor all take their keys from here.
#include "platform/keys.h"

namespace mardun {

// Letters a–z as typed (the line editor), or upper-cased (commands and menus take
// either case).
enum class Letters { kAsTyped, kUpperCase };

// What happens to the keys typed after the one read: they stay waiting, or they are
// thrown away, so that a key pressed twice by accident does not run a second command.
enum class TypeAhead { kKeep, kDiscard };

// One key press: the character, or for an extended key 0 and its scan code, with the
// Shift state that came with it.
Key ReadKeyPress(Letters letters, TypeAhead rest);

// Throws away every key that is waiting.
void DiscardPendingKeys();

}  // namespace mardun
