#include <gtest/gtest.h>

#include <cmath>

#include "core/real48.h"

namespace mardun {
namespace {

using Bytes = Real48::Bytes;

struct BitCase {
    long double value;
    Bytes bytes;
};

// Patterns worked out by hand from the layout: exponent byte, then the 40-bit word
// (sign in its top bit) least significant byte first.
const BitCase kBitCases[] = {
    {1.0L, {0x81, 0, 0, 0, 0, 0}},
    {-1.0L, {0x81, 0, 0, 0, 0, 0x80}},
    {2.0L, {0x82, 0, 0, 0, 0, 0}},
    {0.5L, {0x80, 0, 0, 0, 0, 0}},
    {1.5L, {0x81, 0, 0, 0, 0, 0x40}},
    {-12.5L, {0x84, 0, 0, 0, 0, 0xC8}},  // 1.5625 * 2^3: fraction .1001 -> 0x48, sign 0x80
    {100.0L, {0x87, 0, 0, 0, 0, 0x48}},  // 1.5625 * 2^6
    {0.0L, {0, 0, 0, 0, 0, 0}},
    {1.0L + 0x1p-39L, {0x81, 1, 0, 0, 0, 0}},  // lowest fraction bit
    {0x1p-128L, {0x01, 0, 0, 0, 0, 0}},        // smallest magnitude kept
};

TEST(Real48, EncodesAndDecodesKnownPatterns) {
    for (const auto& c : kBitCases) {
        EXPECT_EQ(Real48::Encode(c.value), c.bytes) << static_cast<double>(c.value);
        EXPECT_EQ(Real48::Decode(c.bytes), c.value) << static_cast<double>(c.value);
    }
}

TEST(Real48, RoundsAtTheThirtyNinthBitHalvesAwayFromZero) {
    const long double ulp = 0x1p-39L;
    struct {
        long double in;
        long double out;
    } cases[] = {
        {1.0L + ulp / 2, 1.0L + ulp},          // exactly half: away from zero
        {-(1.0L + ulp / 2), -(1.0L + ulp)},    // the same for negatives
        {1.0L + ulp / 2 - 0x1p-60L, 1.0L},     // just below half: down
        {1.0L + 3 * ulp / 2, 1.0L + 2 * ulp},  // half above an odd fraction: still away
        {2.0L - ulp / 2, 2.0L},                // rounding carries into the exponent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundReal48(c.in), c.out) << static_cast<double>(c.in);
    }
    EXPECT_EQ(Real48::Encode(2.0L - ulp / 2), (Bytes{0x82, 0, 0, 0, 0, 0}));
}

TEST(Real48, UnderflowAndExponentZero) {
    EXPECT_EQ(Real48::Encode(0x1p-129L), (Bytes{}));
    EXPECT_EQ(Real48::Encode(-0x1.fffp-129L), (Bytes{}));
    // Exponent 0 is zero whatever the other bytes say.
    EXPECT_EQ(Real48::Decode(Bytes{0, 0xFF, 0x12, 0x34, 0x56, 0xFF}), 0.0L);
    // Such a record field keeps its bytes when it is stored back unchanged.
    const Bytes odd{0, 0xFF, 0x12, 0x34, 0x56, 0xFF};
    EXPECT_EQ(Real48::FromBytes(odd).bytes(), odd);
}

TEST(Real48, EveryStoredValueSurvivesTheRoundTrip) {
    const long double values[] = {0.01L, 12.34L, -987654.321L, 1e-30L, 3e30L, 1.0L / 3};
    for (long double v : values) {
        const long double r = RoundReal48(v);
        EXPECT_EQ(RoundReal48(r), r);
        EXPECT_NEAR(static_cast<double>(r / v), 1.0, 1e-11);
    }
}

TEST(Real48, OutOfRangeValuesSaturateInsteadOfWrapping) {
    EXPECT_EQ(RoundReal48(1e300L), Real48::Max());
    EXPECT_EQ(RoundReal48(-1e300L), -Real48::Max());
    EXPECT_EQ(RoundReal48(NAN), 0.0L);
    EXPECT_EQ(Real48::Encode(Real48::Max())[0], 0xFF);
}

}  // namespace
}  // namespace mardun
