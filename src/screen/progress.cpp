#include "screen/progress.h"

#include <algorithm>

#include "core/config.h"
#include "core/number_text.h"
#include "screen/windows.h"

namespace mardun {

namespace {

// A progress window reaches the terminal only once its work has taken this long: a
// window that comes and goes within a few milliseconds is a flicker, not a message.
constexpr auto kShowAfter = std::chrono::milliseconds(100);
std::chrono::steady_clock::time_point g_opened{};

}  // namespace

ProgressWindow::ProgressWindow(int width, int height, std::string_view title,
                               std::string_view text) {
    OpenCenteredWindow(width, height, 0, Config.ColorWarn, title);
    if (!text.empty()) WriteXY(2, 1, text, Config.ColorWarn);
    g_opened = std::chrono::steady_clock::now();
}

ProgressWindow::~ProgressWindow() {
    CloseWindow();
}

bool ProgressPacer::Due() {
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(50)) {
        skipped_ = true;
        return false;
    }
    drawn_ = true;
    skipped_ = false;
    last_ = now;
    return true;
}

void ShowCsvProgress(const std::string& file_name, const std::string& key, int line_no) {
    SetCurrentAttr(Config.ColorWarn);
    ClrScr();
    // Cut at the window's edge: a key from a downloaded file can be of any length, and
    // what is written beyond the window would stay on the screen after it closes.
    const std::size_t room = static_cast<std::size_t>(std::max(0, OutputWindow().Width() - 1));
    WriteXY(2, 1, (file_name + ": " + key).substr(0, room), Config.ColorWarnHi);
    WriteXY(2, 2, ("Zeile " + IntText(line_no)).substr(0, room), Config.ColorWarn);
    if (std::chrono::steady_clock::now() - g_opened >= kShowAfter) FlushScreen();
}

}  // namespace mardun
