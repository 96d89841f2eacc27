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
// The text of a field of w cells: as it is when it fits, else "*" across the field. A
// number cut short would read as another number, and one that runs on would push the
// columns after it out of place.
std::string FitText(std::string text, int w);

// Gain of holding pos in percent: Istwert * 100 / Kaufwert - 100 while the purchase
// price is above zero; 0 otherwise (and 0 when the purchase value is 0, where the
// division would give no number at all).
long double GewinnProzent(int pos);

}  // namespace mardun
