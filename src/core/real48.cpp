/*
 * Converts between long double and the 6-byte form: encoding settles NaN, zero and both range ends
 * first, then rounds to 40 bits and packs them, and decoding undoes the packing without rounding.
 */
#include "core/real48.h"

#include <cmath>

namespace mardun {

long double Real48::Max() {
    return std::ldexp(2.0L - std::ldexp(1.0L, -39), 126);
}

Real48::Bytes Real48::Encode(long double value) {
    Bytes out{};
    if (std::isnan(value) || value == 0.0L) return out;
    const bool negative = std::signbit(value);
    long double magnitude = std::fabs(value);
    // 2^-128 is the smallest magnitude with exponent byte 1; anything less would need byte 0,
    // which means zero.
    if (magnitude < std::ldexp(1.0L, -128)) return out;
    if (magnitude > Max()) magnitude = Max();

    int exp2 = 0;
    long double fraction =
        std::frexp(magnitude, &exp2);  // magnitude = fraction * 2^exp2, fraction in [0.5, 1)
    // 40 significant bits: the hidden 1 and 39 fraction bits.
    long double mantissa = std::round(std::ldexp(fraction, 40));  // halves away from zero
    int exponent = exp2 + 128;
    // 2 - 2^-41 scales to 2^40 - 0.25 and rounds to 2^40, so it is stored as 2.0 with exponent 130
    // instead of 129.
    if (mantissa >= std::ldexp(1.0L, 40)) {  // rounding carried into a new bit
        mantissa = std::ldexp(1.0L, 39);
        ++exponent;
    }
    if (exponent > 255) {  // only Max() rounded up can get here
        exponent = 255;
        mantissa = std::ldexp(1.0L, 40) - 1;
    }
    // The hidden 1 is dropped and its bit takes the sign: -1.5 gives exponent 129 and bits 2^39 +
    // 2^38.
    auto bits = static_cast<std::uint64_t>(mantissa) - (std::uint64_t{1} << 39);
    if (negative) bits |= std::uint64_t{1} << 39;
    out[0] = static_cast<std::uint8_t>(exponent);
    for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return out;
}

long double Real48::Decode(const Bytes& bytes) {
    // Exponent 0 decodes to zero whatever the other five bytes hold.
    if (bytes[0] == 0) return 0.0L;
    std::uint64_t bits = 0;
    for (int i = 0; i < 5; ++i) bits |= std::uint64_t{bytes[1 + i]} << (8 * i);
    const bool negative = (bits >> 39) & 1;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 39) - 1);
    long double value = std::ldexp(static_cast<long double>(fraction + (std::uint64_t{1} << 39)),
                                   bytes[0] - 129 - 39);
    return negative ? -value : value;
}

long double RoundReal48(long double value) {
    return Real48::Decode(Real48::Encode(value));
}

}  // namespace mardun
