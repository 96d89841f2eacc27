#pragma once
// Key A (Aktie verkaufen: sell a holding): the sale form on the current holding. The
// sale is written to the journal first, then the holding keeps the rest of its units
// (or is removed when all are sold) and the depot is saved.
#include "mainscreen/main_loop.h"

namespace mardun {

RedrawSet SellHolding();

}  // namespace mardun
