#include "screen/error_window.h"

#include <vector>

#include "core/config.h"
#include "platform/sound.h"
#include "screen/windows.h"

namespace mardun {

std::vector<std::string> WrapText(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    if (width == 0) return {std::string(text)};
    while (text.size() > width) {
        // The last blank that lets the line fit; a word wider than the line (a long
        // path) is broken inside, as nothing of it may be lost.
        std::size_t cut = text.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) {
            lines.emplace_back(text.substr(0, width));
            text.remove_prefix(width);
        } else {
            lines.emplace_back(text.substr(0, cut));
            text.remove_prefix(cut + 1);
        }
    }
    lines.emplace_back(text);
    return lines;
}

void ShowErrorWindow(int width, int height, std::string_view title,
                     std::initializer_list<ErrorLine> lines) {
    // A centred line too long for the window goes on in the rows below it, and the
    // window grows by those rows: a message cut at either end could hide the very name
    // of the file it is about.
    struct Placed {
        int row;
        std::string text;
        bool highlighted;
        int col;
    };
    const auto wrap = static_cast<std::size_t>(width > 4 ? width - 4 : 1);
    std::vector<Placed> placed;
    int extra = 0;
    for (const ErrorLine& line : lines) {
        if (line.col != 0) {
            placed.push_back({line.row + extra, line.text, line.highlighted, line.col});
            continue;
        }
        const std::vector<std::string> parts = WrapText(line.text, wrap);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            placed.push_back(
                {line.row + extra + static_cast<int>(i), parts[i], line.highlighted, 0});
        }
        extra += static_cast<int>(parts.size()) - 1;
    }
    OpenCenteredWindow(width, height + extra, 0, Config.ColorWarn, title);
    for (const Placed& line : placed) {
        const std::uint8_t attr = line.highlighted ? Config.ColorWarnHi : Config.ColorWarn;
        if (line.col == 0) {
            WriteCentered(line.row, line.text, attr);
        } else {
            GotoXY(line.col, line.row);
            SetCurrentAttr(attr);
            WriteText(line.text);
        }
    }
    ErrorBeep();
    WaitForKey();
    CloseWindow();
}

}  // namespace mardun
