#pragma once
// The stock split (key P): the current holding's purchase data adjusted to a split
// ratio "A zu B", A new units for every B held; the split factor is A / B + 1.
#include <string>

namespace mardun {

// Asks for the ratio and, after OK, applies it to holding pos. True when applied;
// the caller redraws the list from the top. Nothing is saved.
bool SplitDialog(int pos);

// Divides price, high, low and dividend of holding pos by the factor and multiplies
// its units by it, rounded to the nearest whole number (halves away from zero).
void ApplySplit(int pos, long double factor);

// The factor as the dialog shows it, "###,##0.000" with the country's thousands
// separator: 4 → "4.000", 1234.5 → "1,234.500".
std::string SplitFactorText(long double factor);

}  // namespace mardun
