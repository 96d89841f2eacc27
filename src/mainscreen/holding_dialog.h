#pragma once
// The holding form (Einfg: buy a holding, Enter: change the current one): the
// thirteen fields a user enters of a holding, edited in place in the list.
#include <string>
#include <string_view>

namespace mardun {

// index 0 adds a new holding at the end of the list; 1..HoldingCount() changes that
// holding. Ctrl-Enter or Alt-S keeps the changes, Esc restores the record (and gives
// a new place back). True exactly when a new holding was added. Nothing is saved.
bool HoldingDialog(int index);

// A typed purchase date as "DD.MM.YYYY", or an empty text when it is not a date of
// the calendar. Accepts day.month.year with one or two digits for day and month and
// a year of four digits, or of two (80..99 → 19yy, 00..79 → 20yy); commas count as
// points, blanks around the text are ignored.
std::string NormalizeDateText(std::string_view typed);

}  // namespace mardun
