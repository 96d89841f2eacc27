#pragma once
// The yes/no question: "before »name« after" in a window in the warning colour.
#include <string_view>

namespace mardun {

// Opens a window of width × 4 centred on the screen in ColorWarn with the title and
// writes before, name (in ColorWarnHi) and after on row 2 from column x. Waits for J,
// N or Esc, in either case, throwing away whatever was typed ahead after each key;
// closes the window. True when answered with J.
bool AskYesNo(int width, std::string_view title, int x, std::string_view before,
              std::string_view name, std::string_view after);

}  // namespace mardun
