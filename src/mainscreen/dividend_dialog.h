#pragma once
// Key G (Gutschrift: credit): a dividend received on the current holding. It is
// written to the journal first, then added to the holding's dividend per unit and the
// depot is saved.
#include "mainscreen/main_loop.h"

namespace mardun {

RedrawSet BookDividend();

}  // namespace mardun
