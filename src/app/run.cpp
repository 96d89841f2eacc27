#include "app/run.h"

#include <cstdio>

#include "core/depot_store.h"

namespace mardun {

const char* const VersionText = "0.70 (19.01.2001)";

int RunMardun(int /*argc*/, char** /*argv*/) {
    RecoverInterruptedSave();
    ReadDepotNames();
    ReadAktien(0);
    std::printf("Mardun v%s: %d Bestände in Depot.Dat\n", VersionText, HoldingCount());
    return 0;
}

}  // namespace mardun
