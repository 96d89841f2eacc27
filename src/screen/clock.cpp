#include "screen/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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

// The thread sleeps on this until the next second begins; StopClock wakes it at once.
std::mutex g_wake_mutex;
std::condition_variable g_wake;

// Sleeps until just after the wall clock's next full second, or until StopClock.
void SleepToNextSecond() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto next = floor<seconds>(now) + seconds(1) + milliseconds(2);
    std::unique_lock lock(g_wake_mutex);
    g_wake.wait_for(lock, next - now, [] { return g_stop.load(); });
}

// The thread and the main thread write the text under this lock, each reading the
// time inside it: whichever writes last writes the later time.
std::mutex g_draw_mutex;
// The second the cells show; -1: none yet.
int g_shown_second = -1;

// Writes the time now unless the cells show this second already (a wake-up a hair
// early, the clocks of the sleep and of the date may differ). True when it wrote.
bool DrawTime(bool always) {
    const std::lock_guard lock(g_draw_mutex);
    const DateTimeParts now = NowParts();
    if (!always && now.second == g_shown_second) return false;
    g_shown_second = now.second;
    WriteAt(2, 1, ClockText(now), static_cast<std::uint8_t>(g_attr.load()));
    return true;
}

// One wake-up a second: an idle program costs next to nothing. The text of the
// moment the clock started is on the screen already.
void ClockThread(void* /*parameter*/) {
    for (;;) {
        SleepToNextSecond();
        if (g_stop) break;
        if (DrawTime(false)) FlushScreen();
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
    DrawTime(true);
    g_stop = false;
    g_thread = StartThread(ClockThread, kClockStack, nullptr);
    if (g_thread == 0) g_stop = true;  // no thread: the program runs without a clock
}

void RedrawClock() {
    if (!g_stop) DrawTime(true);
}

void StopClock() {
    if (g_stop) return;
    {
        // Under the mutex, so the thread cannot miss the wake-up between its test of
        // the flag and its wait.
        const std::lock_guard lock(g_wake_mutex);
        g_stop = true;
    }
    g_wake.notify_all();
    JoinThread(g_thread);
    g_thread = 0;
}

bool ClockRunning() {
    return !g_stop;
}

}  // namespace mardun
