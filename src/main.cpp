#include <cstdio>
#include <exception>

#include "app/run.h"
#include "core/safe_text.h"
#include "platform/console.h"
#include "platform/fatal_error.h"
#include "screen/clock.h"

namespace {

// Every way out restores the terminal before anything is printed, so the report
// lands on the user's normal screen and the shell is usable again.
int Fail(const char* what) {
    mardun::StopClock();
    mardun::RestoreConsole();
    // The report names files made from depot names: no control byte of theirs reaches
    // the terminal (an ESC sequence there would retitle or repaint it).
    std::fprintf(stderr, "Mardun: fataler Fehler: %s\n", mardun::PrintableText(what).c_str());
    return mardun::kFatalExitCode;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int code = mardun::RunMardun(argc, argv);
        mardun::RestoreConsole();
        return code;
    } catch (const mardun::ExitRequest& exit) {
        mardun::StopClock();
        mardun::RestoreConsole();
        return exit.code;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
