#include "platform/sound.h"

#include <unistd.h>

#include <atomic>

#include "platform/console.h"

namespace mardun {
namespace {

void DefaultBell() {
    if (::isatty(STDOUT_FILENO)) {
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, "\a", 1);
    }
}

std::atomic<BellFunction> g_bell{DefaultBell};
std::atomic<int> g_tones{0};

}  // namespace

void SetBellFunction(BellFunction bell) {
    g_bell = bell ? bell : DefaultBell;
}

void Tone(int /*hertz*/, int milliseconds) {
    ++g_tones;
    g_bell.load()();
    // The console's sleep: the terminal shows the screen first, and a headless run
    // counts the pause instead of spending it.
    ActiveConsole().Sleep(milliseconds);
}

void ErrorBeep() {
    Tone(400, 30);
    Tone(800, 30);
}

int ToneCount() {
    return g_tones;
}

}  // namespace mardun
