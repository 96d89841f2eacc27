#include "mainscreen/dialog_keys.h"

#include "screen/windows.h"

namespace mardun {

DialogKey ReadSingleKey() {
    DialogKey key;
    const int code = ReadKey();
    if (code == 0) {
        // The scan code always follows; reading it here keeps it from being taken
        // for a character (scan 0x31 of Alt-N is the digit 1).
        key.scan = ReadKey();
        return key;
    }
    key.ch = (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
    return key;
}

DialogKey ReadDialogKey() {
    const DialogKey key = ReadSingleKey();
    DiscardPendingKeys();
    return key;
}

}  // namespace mardun
