/*
 * Reads typed numbers in two layers. ScanInt and ScanReal walk the trimmed text by hand, check its
 * whole form and give either a value or the place where they stopped; ValInt and ValReal reduce
 * that to a value or nothing. ParseTypedAmount takes the thousands points out before it hands the
 * text to ValReal. ParseTypedUnits reads its whole part through ValInt and builds the decimals in
 * integer arithmetic, so no binary rounding touches a count of units.
 */
#include "core/number_parse.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/real48.h"
#include "core/strings.h"

namespace mardun {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The position after the digits that start at s[i].
std::size_t ScanDigits(const std::string& s, std::size_t i) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

// position is already 1-based and must not be 0, which ValInt and ValReal take for success.
template <typename T>
NumberScan<T> StoppedAt(std::size_t position) {
    return NumberScan<T>{0, static_cast<std::int32_t>(position)};
}

}  // namespace

NumberScan<std::int32_t> ScanInt(std::string_view text) {
    const std::string s = Trim(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits_start = i;
    i = ScanDigits(s, i);
    // No digit at all: an empty text reports 1, a lone "-" reports 2.
    if (i == digits_start) return StoppedAt<std::int32_t>(i + 1);
    if (i != s.size()) return StoppedAt<std::int32_t>(i + 1);
    // Accumulate with a wide type; a number beyond int32 is not a whole number here.
    long long value = 0;
    for (std::size_t k = digits_start; k < i; ++k) {
        value = value * 10 + (s[k] - '0');
        // 2147483648 still passes, since with a "-" it is the lowest int32. Stopping at the first
        // excess also keeps a long row of digits from overflowing value.
        if (value > 2147483648LL) return StoppedAt<std::int32_t>(k + 1);
    }
    if (s[0] == '-') value = -value;
    if (value > 2147483647LL) return StoppedAt<std::int32_t>(i);
    return NumberScan<std::int32_t>{static_cast<std::int32_t>(value), 0};
}

NumberScan<long double> ScanReal(std::string_view text) {
    std::string s = Trim(text);
    for (auto& c : s) {
        if (c == ',') c = '.';
    }
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t int_start = i;
    i = ScanDigits(s, i);
    if (i == int_start) return StoppedAt<long double>(i + 1);
    // Digits behind the point are optional: "5," is 5, but ",5" has already stopped at position 1.
    if (i < s.size() && s[i] == '.') i = ScanDigits(s, i + 1);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp_start = j;
        j = ScanDigits(s, j);
        if (j == exp_start) return StoppedAt<long double>(j + 1);
        i = j;
    }
    if (i != s.size()) return StoppedAt<long double>(i + 1);
    // The scan has let through only a sign, decimal digits, a point and an exponent, so the
    // hexadecimal, "inf" and "nan" forms strtold also reads do not get this far.
    const long double value = std::strtold(s.c_str(), nullptr);
    // An exponent beyond long double, as in "1e9999", gives infinity and counts as no number.
    if (!std::isfinite(value)) return StoppedAt<long double>(1);
    return NumberScan<long double>{RoundReal48(value), 0};
}

std::optional<std::int32_t> ValInt(std::string_view text) {
    const NumberScan<std::int32_t> scan = ScanInt(text);
    if (scan.error != 0) return std::nullopt;
    return scan.value;
}

std::optional<long double> ValReal(std::string_view text) {
    const NumberScan<long double> scan = ScanReal(text);
    if (scan.error != 0) return std::nullopt;
    return scan.value;
}

std::optional<long double> ParseTypedAmount(std::string_view text) {
    std::string s = Trim(text);
    const std::size_t comma = s.find(',');
    if (comma != std::string::npos) {
        if (s.find(',', comma + 1) != std::string::npos) return std::nullopt;
        if (s.find('.', comma) != std::string::npos) return std::nullopt;
        // The part before the comma: digits, grouped by points into threes.
        const std::size_t first_point = s.find('.');
        if (first_point != std::string::npos) {
            const std::size_t digits_start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
            const std::size_t lead = first_point - digits_start;
            if (lead < 1 || lead > 3) return std::nullopt;
            // Each step must land on a point with three digits behind it, and the last group must
            // end at the comma. "1.234,56" has its point at 1 and its comma at 5: one round, then
            // p is 5. "1.23,4" fails because 1 + 4 passes the comma at 4. What stands before the
            // first point is left to ValReal.
            for (std::size_t p = first_point; p < comma; p += 4) {
                if (s[p] != '.' || p + 4 > comma) return std::nullopt;
                for (std::size_t k = p + 1; k < p + 4; ++k) {
                    if (!IsDigit(s[k])) return std::nullopt;
                }
            }
            std::string joined;
            for (char c : s) {
                if (c != '.') joined += c;
            }
            s = joined;
        }
    } else if (s.find('.') != s.rfind('.')) {
        return std::nullopt;  // "1.234.567" without a comma: no decimal point is certain
    }
    return ValReal(s);
}

std::optional<std::int64_t> ParseTypedUnits(std::string_view text) {
    const std::string s = Trim(text);
    const std::size_t mark = s.find_first_of(",.");
    const std::string whole_part = s.substr(0, mark);
    const auto whole = ValInt(whole_part);
    if (!whole) return std::nullopt;
    // Taken from the text, because "-0,5" has the whole part 0, which carries no sign.
    const bool negative = !whole_part.empty() && whole_part[0] == '-';
    std::int64_t millionths = std::int64_t{*whole} * 1'000'000;
    if (mark == std::string::npos) return millionths;
    const std::string decimals = s.substr(mark + 1);
    if (decimals.empty() || decimals.size() > 6) return std::nullopt;
    if (s[mark] == '.' && decimals.size() == 3) return std::nullopt;
    std::int64_t fraction = 0;
    for (char c : decimals) {
        if (!IsDigit(c)) return std::nullopt;
        fraction = fraction * 10 + (c - '0');
    }
    // Scales to millionths: "0,0604" gives 604 from four decimals, then 60400.
    for (std::size_t k = decimals.size(); k < 6; ++k) fraction *= 10;
    return negative ? millionths - fraction : millionths + fraction;
}

}  // namespace mardun
