#pragma once
// Inside the program every text is code page 850, as the data files hold it.
// These conversions are the edges: source literals, terminal output, typed keys.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mardun {

// Unicode code point of a code page 850 byte. Bytes below 0x20 and 0x7F map to the
// code page 437 glyphs (arrows, smileys) that a PC console shows for them.
char32_t Cp850ToUnicode(std::uint8_t byte);

// Code page 850 byte of a code point, or -1 when the code page has no such character.
// The glyphs of the control cells map back to their bytes as well.
int UnicodeToCp850(char32_t cp);

// UTF-8 text to code page 850; characters outside the code page are dropped.
std::string FromUtf8(std::string_view utf8);

// Code page 850 text to UTF-8, printable: control bytes come out as their glyphs,
// except TAB, CR and LF, which stay what they are.
std::string ToUtf8(std::string_view cp850);

// Short form for literals written in UTF-8 in the source: Cp("Börse").
inline std::string Cp(std::string_view utf8) {
    return FromUtf8(utf8);
}

namespace detail {
extern const std::array<unsigned char, 256> kUpperCp850;
}

// Upper case in code page 850, umlauts and accented letters included. A table lookup:
// the quote import compares every key of a file with every holding this way.
inline char UpperCp850(char c) {
    return static_cast<char>(detail::kUpperCp850[static_cast<unsigned char>(c)]);
}
std::string UpperCp850(std::string_view s);

}  // namespace mardun
