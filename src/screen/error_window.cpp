#include "screen/error_window.h"

#include <algorithm>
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
    // A word too long for the window (a path) widens it, up to the screen's width; only
    // a longer one is broken inside.
    std::size_t longest = 0;
    for (const ErrorLine& line : lines) {
        if (line.col != 0) continue;
        std::size_t start = 0;
        while (start <= line.text.size()) {
            std::size_t end = line.text.find(' ', start);
            if (end == std::string::npos) end = line.text.size();
            longest = std::max(longest, end - start);
            start = end + 1;
        }
    }
    if (static_cast<int>(longest) + 4 > width) {
        width = std::min(static_cast<int>(longest) + 4, ScreenCols() - 2);
    }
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
