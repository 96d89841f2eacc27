#pragma once
// Number texts of the table, the windows and the exports. Always "." as decimal point,
// whatever the locale says.
#include <cstdint>
#include <string>

namespace mardun {

// A whole number as digits, "-" before it below zero.
std::string IntText(std::int64_t n);
// The same with zeros in front up to width digits ("07").
std::string ZeroPad(std::int64_t n, int width);

// The value with d decimals, right-aligned in w characters; a longer text is not cut.
std::string RealText(long double value, int w, int d);
// The same with "+" before values above zero, "±" before exactly zero, "-" below.
std::string SignedText(long double value, int w, int d);
// A whole number right-aligned in w characters.
std::string IntWidthText(long long value, int w);
// A count of units: a whole count as IntText writes it, a fraction of a unit with up to
// six decimals and no trailing zeros ("0.0604", or "0,0604" with decimal ','),
// right-aligned in w characters; a longer text is not cut.
std::string UnitsText(long double units, int w, char decimal = '.');
// The same for a column of w cells: a fraction loses decimals (rounded) until the text
// fits, so 12.0604 in six cells reads "12.06"; a whole count is written as ever.
std::string UnitsFitText(long double units, int w);
// The text of a field of w cells: as it is when it fits, else "*" across the field. A
// number cut short would read as another number, and one that runs on would push the
// columns after it out of place.
std::string FitText(std::string text, int w);

// Gain of holding pos in percent: Istwert * 100 / Kaufwert - 100 while the purchase
// price is above zero; 0 otherwise (and 0 when the purchase value is 0, where the
// division would give no number at all).
long double GewinnProzent(int pos);

}  // namespace mardun
