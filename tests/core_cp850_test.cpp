#include <gtest/gtest.h>

#include "platform/cp850.h"

namespace mardun {
namespace {

TEST(Cp850, EveryByteRoundTripsThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // The cells 0x14 and 0x15 show ¶ and §, which the code page also has as
        // letters (0xF4, 0xF5): typed, they mean the letters.
        const std::string back = b == 0 ? " " : b == 0x14 ? "\xF4" : b == 0x15 ? "\xF5" : one;
        EXPECT_EQ(FromUtf8(ToUtf8(one)), back) << b;
    }
    EXPECT_EQ(ToUtf8("\x18\x19\x1B\x1A"), "↑↓←→");
    EXPECT_EQ(ToUtf8("B\x94rse \xC9\xCD\xBB"), "Börse ╔═╗");
    EXPECT_EQ(Cp("Währung € ß"), "W\x84hrung  \xE1");  // € is not in the code page
}

TEST(Cp850, UpperCaseCoversUmlautsAndAccents) {
    EXPECT_EQ(UpperCp850(Cp("äöüéàñ abc ß")), Cp("ÄÖÜÉÀÑ ABC ß"));
    EXPECT_EQ(UpperCp850(Cp("ÄÖÜ123")), Cp("ÄÖÜ123"));
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(UpperCp850(UpperCp850(c)), UpperCp850(c)) << b;
    }
}

}  // namespace
}  // namespace mardun
