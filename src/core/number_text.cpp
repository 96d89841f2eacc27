/*
 * Formats numbers as padded text and works out a holding's gain in percent. The real-number
 * formatters share Fixed for the digits and PadLeft for the width, which counts bytes; that fits
 * code page 850, where a character is one byte.
 */
#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/depot_store.h"
#include "core/gains.h"

namespace mardun {
namespace {

std::string PadLeft(std::string s, int w) {
    if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

std::string Fixed(long double value, int d) {
    // Infinity and NaN print as zero, so no "inf" or "nan" reaches a column.
    if (!std::isfinite(value)) value = 0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*Lf", d, value);
    return buf;
}

}  // namespace

std::string IntText(std::int64_t n) {
    return std::to_string(n);
}

std::string ZeroPad(std::int64_t n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::string RealText(long double value, int w, int d) {
    return PadLeft(Fixed(value, d), w);
}

// The sign comes from the value before rounding: 0.001 with two decimals is "+0.00", not "±0.00".
// fabs keeps a second "-" out.
std::string SignedText(long double value, int w, int d) {
    std::string sign;
    if (value > 0) {
        sign = "+";
    } else if (value == 0) {
        sign = "\xF1";  // "±" in code page 850
    } else {
        sign = "-";
    }
    return PadLeft(sign + Fixed(std::fabs(value), d), w);
}

std::string IntWidthText(long long value, int w) {
    return PadLeft(std::to_string(value), w);
}

std::string FitText(std::string text, int w) {
    const auto width = static_cast<std::size_t>(std::max(w, 0));
    if (text.size() > width) text.assign(width, '*');
    return text;
}

// A Kaufwert of 200 and an Istwert of 250 give 25.
long double GewinnProzent(int pos) {
    if (Holding(pos).Stueckpreis.value() <= 0) return 0;
    const long double kauf = Kaufwert(pos);
    if (kauf == 0) return 0;
    return Istwert(pos) * 100 / kauf - 100;
}

}  // namespace mardun
