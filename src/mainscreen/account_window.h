#pragma once
// Key B (Buchungen: bookings): the year's account, the bookings of one year from
// "Buchungen.csv" with their sums, and on a second page the year's estimated taxes.
// Left and Right change the year, Up and Down scroll, Tab (Shift-Tab, PgDn, PgUp) turns
// the page, Esc closes.
#include "mainscreen/main_loop.h"

namespace mardun {

RedrawSet ShowAccount();

}  // namespace mardun
