#pragma once
// Key B (Buchungen: bookings): the year's account, the bookings of one year from
// "Buchungen.csv" with their sums. Left and Right change the year, Up and Down scroll
// the bookings, Esc closes.
#include "mainscreen/main_loop.h"

namespace mardun {

RedrawSet ShowAccount();

}  // namespace mardun
