/*
 * Shows a question in a centred window, its three text parts joined on one row, and holds the
 * caller until J, N or Esc is pressed.
 */
#include "screen/yes_no_question.h"

#include "core/config.h"
#include "platform/keys.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {

bool AskYesNo(int width, std::string_view title, int x, std::string_view before,
              std::string_view name, std::string_view after) {
    OpenCenteredWindow(width, 4, 0, Config.ColorWarn, title);
    WriteXY(x, 2, before, Config.ColorWarn);
    x += static_cast<int>(before.size());
    WriteXY(x, 2, name, Config.ColorWarnHi);
    x += static_cast<int>(name.size());
    WriteXY(x, 2, after, Config.ColorWarn);

    Key key;
    do {
        key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kDiscard);
    } while (!key.Is('J') && !key.Is('N') && !key.Is(kKeyEsc));
    CloseWindow();
    // N and Esc both give false, so cancelling counts as no.
    return key.Is('J');
}

}  // namespace mardun
