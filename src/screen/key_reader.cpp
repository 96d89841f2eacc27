#include "screen/key_reader.h"

#include <cstdint>

#include "screen/windows.h"

namespace mardun {

Key ReadKeyPress(Letters letters, TypeAhead rest) {
    Key key;
    const int code = ReadKey();
    if (code == kKeyExtended) {
        // The scan code always follows; reading it here keeps it from being taken
        // for a character (scan 0x31 of Alt-N is the digit 1).
        key.scan = static_cast<std::uint8_t>(ReadKey());
    } else if (letters == Letters::kUpperCase && code >= 'a' && code <= 'z') {
        key.ch = static_cast<std::uint8_t>(code - 'a' + 'A');
    } else {
        key.ch = static_cast<std::uint8_t>(code);
    }
    key.shift = ShiftPressed();
    if (rest == TypeAhead::kDiscard) DiscardPendingKeys();
    return key;
}

void DiscardPendingKeys() {
    while (KeyPressed()) ReadKey();
}

}  // namespace mardun
