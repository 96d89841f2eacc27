// "Mardun.Cfg" with any content: the reader sets the settings it understands, reports
// the rest, and ends a run only through its exit request (code 1).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "core/config.h"
#include "fuzz_support.h"
#include "platform/fatal_error.h"

using namespace mardun;

namespace {
bool g_in_reader = false;
}

// The reader sounds the error signal (two 30 ms tones) for every unknown keyword;
// inside a fuzz run that time is skipped. Everything else sleeps as it should.
extern "C" int nanosleep(const struct timespec* req, struct timespec* rem) {
    if (g_in_reader) return 0;
    return clock_nanosleep(CLOCK_REALTIME, 0, req, rem);
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The reader talks to the console line by line; the fuzzer's own report goes to
    // standard error and stays visible.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ProgramDirOnce();
    fuzz::ForgetLog();
    fuzz::WriteProgramFile("Mardun.Cfg", fuzz::AsText(data, size));
    g_in_reader = true;
    try {
        ReadConfigFile();
    } catch (const ExitRequest& e) {
        MARDUN_FUZZ_CHECK(e.code == 1);
    }
    g_in_reader = false;
    MARDUN_FUZZ_CHECK(Config.SortMode >= 0 && Config.SortMode <= 4);
    MARDUN_FUZZ_CHECK(!Config.MardunPfad.empty() && Config.MardunPfad.back() == '/');
    MARDUN_FUZZ_CHECK(Config.Steuerfrei >= 0);
    return 0;
}
