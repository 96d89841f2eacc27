/*
 * Encoding 1.0 must put the exponent byte 0x81 first.
 */
#include <gtest/gtest.h>

#include "core/real48.h"

TEST(Smoke, OneIsStoredAs81) {
    const auto b = mardun::Real48::Encode(1.0L);
    EXPECT_EQ(b[0], 0x81);
}
