#pragma once
// Keys as the main screen's dialogs read them: the letters a–z upper-cased, an
// extended key as 0 with its scan code.
#include "screen/key_reader.h"

namespace mardun {

struct DialogKey {
    int ch = 0;    // the character, upper-cased for a–z; 0 for an extended key
    int scan = 0;  // the scan code of an extended key, else 0

    bool Is(int character) const { return ch == character && character != 0; }
    bool IsScan(int code) const { return ch == 0 && scan == code; }
};

// One key; everything typed ahead after it is thrown away, so a key pressed twice
// by accident does not run a second command.
DialogKey ReadDialogKey();

// One key, leaving whatever follows it waiting.
DialogKey ReadSingleKey();

}  // namespace mardun
