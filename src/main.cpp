#include <cstdio>
#include <exception>

#include "app/run.h"
#include "core/fatal_error.h"

int main(int argc, char** argv) {
    try {
        return mardun::RunMardun(argc, argv);
    } catch (const mardun::ExitRequest& exit) {
        return exit.code;
    } catch (const mardun::FatalError& e) {
        std::fprintf(stderr, "Mardun: fataler Fehler: %s\n", e.what());
        return mardun::kFatalExitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Mardun: fataler Fehler: %s\n", e.what());
        return mardun::kFatalExitCode;
    }
}
