#include "screen/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/config.h"
#include "core/number_text.h"
#include "platform/thread.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr const char* kWeekdayNames[7] = {"Son", "Mon", "Die", "Mit", "Don", "Fre", "Sam"};
constexpr std::size_t kClockStack = 16 * 1024;

// True while no clock thread runs or the running one has been told to stop.
std::atomic<bool> g_stop{true};
ThreadId g_thread = 0;
// The attribute is taken when the clock starts, so the thread never reads the
// configuration while the main thread might write it.
std::atomic<int> g_attr{0x0F};

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ClockThread(void* /*parameter*/) {
    int shown_second = -1;
    while (!g_stop) {
        DateTimeParts now = NowParts();
        // From the second tick on, wait for a new second (the first text comes at once).
        while (shown_second >= 0 && now.second == shown_second && !g_stop) {
            Sleep(32);
            now = NowParts();
        }
        if (g_stop) break;
        shown_second = now.second;
        WriteAt(2, 1, ClockText(now), static_cast<std::uint8_t>(g_attr.load()));
        FlushScreen();
        if (!g_stop) Sleep(200);
    }
}

}  // namespace

std::string ClockText(const DateTimeParts& now) {
    const std::string year = ZeroPad(now.year, 4);
    const char separator = (now.second % 2 == 0) ? ':' : '\xFA';
    return std::string("[") + kWeekdayNames[static_cast<std::size_t>(now.weekday % 7)] + ", " +
           ZeroPad(now.day, 2) + "." + ZeroPad(now.month, 2) + "." + year.substr(2) + " " +
           ZeroPad(now.hour, 2) + separator + ZeroPad(now.minute, 2) + "]";
}

void StartClock() {
    if (!g_stop) return;
    g_attr = Config.FieldColor;
    g_stop = false;
    g_thread = StartThread(ClockThread, kClockStack, nullptr);
    if (g_thread == 0) g_stop = true;  // no thread: the program runs without a clock
}

void StopClock() {
    if (g_stop) return;
    g_stop = true;
    JoinThread(g_thread);
    g_thread = 0;
}

bool ClockRunning() {
    return !g_stop;
}

}  // namespace mardun
