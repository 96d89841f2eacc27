#include "mainscreen/main_loop.h"

#include "platform/keys.h"
#include "screen/windows.h"

namespace mardun {

void RunMainScreen() {
    for (;;) {
        const int ch = ReadKey();
        const int scan = ch == kKeyExtended ? ReadKey() : 0;
        while (KeyPressed()) ReadKey();
        if (ch == kKeyExtended && scan == kKeyAltX) return;
    }
}

}  // namespace mardun
