#pragma once
// The keys that the screen tests' key scripts use, made from the program's own key
// codes rather than numbers of their own.
#include "platform/keys.h"

namespace mardun::testing {

inline constexpr Key kTab = CharKey(kKeyTab);
inline constexpr Key kCtrlEnter = CharKey(kKeyCtrlEnter);
inline constexpr Key kEnter = CharKey(kKeyEnter);
inline constexpr Key kEsc = CharKey(kKeyEsc);
inline constexpr Key kAltS = ScanKey(kKeyAltS);
inline constexpr Key kAltX = ScanKey(kKeyAltX);
inline constexpr Key kUp = ScanKey(kKeyUp);
inline constexpr Key kDown = ScanKey(kKeyDown);
inline constexpr Key kDel = ScanKey(kKeyDel);

}  // namespace mardun::testing
