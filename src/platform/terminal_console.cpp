#include "platform/console.h"

namespace mardun {

bool OpenTerminalConsole() {
    return false;
}

}  // namespace mardun
