#pragma once
// The 6-byte real of the depot file: byte 0 the exponent (0 means zero), bytes 1..5 a
// 40-bit little-endian word with the sign in its top bit and 39 fraction bits below.
// value = (-1)^s * (1 + f / 2^39) * 2^(e - 129)
//
// Arithmetic runs in long double (64-bit mantissa), which holds every 6-byte value
// exactly; a value is rounded to this form only where it is stored.
#include <array>
#include <cstdint>

namespace mardun {

class Real48 {
  public:
    using Bytes = std::array<std::uint8_t, 6>;

    Real48() = default;
    // Implicit on purpose: storing a computed amount in a record field rounds it.
    Real48(long double value) : bytes_(Encode(value)) {}     // NOLINT(google-explicit-constructor)
    operator long double() const { return Decode(bytes_); }  // NOLINT

    static Real48 FromBytes(const Bytes& bytes) {
        Real48 r;
        r.bytes_ = bytes;
        return r;
    }
    const Bytes& bytes() const { return bytes_; }
    long double value() const { return Decode(bytes_); }

    // Largest magnitude the form holds: (2 - 2^-39) * 2^126.
    static long double Max();

    static Bytes Encode(long double value);
    static long double Decode(const Bytes& bytes);

  private:
    Bytes bytes_{};
};

// The value a long double becomes when stored as a 6-byte real: 39 fraction bits,
// halves away from zero, magnitudes below 2^-128 to 0. NaN becomes 0 and magnitudes
// beyond the range saturate at Real48::Max() with their sign, so no stored field can
// hold garbage (no valid price or amount comes near that range).
long double RoundReal48(long double value);

}  // namespace mardun
