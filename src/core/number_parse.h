#pragma once
// Typed numbers: the fields of the dialogs, the configuration, the quote files.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mardun {

// A number read from a text, or where the reading stopped: error is 0 when the whole
// text was a number, else the 1-based position (in the trimmed text) of the first
// character that is not part of one, and value is 0.
template <typename T>
struct NumberScan {
    T value = 0;
    std::int32_t error = 0;
};

NumberScan<std::int32_t> ScanInt(std::string_view text);
// "," counts as decimal point; the value is rounded to 6-byte real precision.
NumberScan<long double> ScanReal(std::string_view text);

// The number when the whole text (blanks at the ends aside) is one, else nothing.
std::optional<std::int32_t> ValInt(std::string_view text);
std::optional<long double> ValReal(std::string_view text);

// A number typed into a form by a German or an English hand: "12,5" and "12.5" are
// 12.5; points before a decimal comma group thousands ("1.234,56" is 1234.56), each
// group three digits. Nothing for any other text, an empty one included: a guess
// would store a wrong amount without a word.
std::optional<long double> ParseTypedAmount(std::string_view text);
// A typed count of units in millionths: a whole number, or one with up to six decimals
// behind a comma or a point ("0,0604", "2.5"). Refused: more decimals than a holding
// keeps, points that group thousands, and a point before exactly three digits ("1.000"
// is a thousand to one hand and one to the other).
std::optional<std::int64_t> ParseTypedUnits(std::string_view text);

}  // namespace mardun
