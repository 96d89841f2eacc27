/*
 * Converts single characters and whole strings between code page 850 and Unicode, and upper-cases
 * text without leaving the code page. Everything rests on two glyph tables: a byte finds its code
 * point by index, and a hash map made from the same tables serves the way back. The string
 * converters walk their input and hand each character to the single-character functions, treating
 * control characters apart in each direction. The table of capitals is worked out at compile time
 * from the same data.
 */
#include "platform/cp850.h"

#include <array>
#include <unordered_map>

#include "platform/utf8.h"

namespace mardun {
namespace {

// Code page 437 glyphs of the control cells 0x00..0x1F.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Code page 850, bytes 0x80..0xFF.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Built on the first call and only read afterwards; the language makes the initialisation of a
// local static thread-safe.
const std::unordered_map<char32_t, std::uint8_t>& ReverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, std::uint8_t> t;
        for (int b = 0x80; b <= 0xFF; ++b) t.emplace(kHigh[b - 0x80], static_cast<std::uint8_t>(b));
        // emplace keeps an entry that is already there, so the order of the loops matters: U+00B6
        // and U+00A7 map to 0xF4 and 0xF5, not to 0x14 and 0x15. Byte 0 is left out because its
        // glyph is the blank, which belongs to 0x20.
        for (int b = 1; b < 0x20; ++b) t.emplace(kLowGlyphs[b], static_cast<std::uint8_t>(b));
        t.emplace(U'\u2302', 0x7F);
        return t;
    }();
    return table;
}

// A lower-case letter whose capital is also in the code page becomes that capital
// (ä -> Ä, é -> É); others (ß, ÿ, ı) stay as they are.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 32);
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char32_t cp = kHigh[static_cast<std::size_t>(b - 0x80)];
        // In this range a small letter lies 0x20 above its capital. 0xF7 is the division sign;
        // without the exception it would turn into the multiplication sign 0xD7, which the code
        // page also has.
        if (cp < 0xE0 || cp > 0xFE || cp == 0xF7) continue;
        for (int u = 0x80; u <= 0xFF; ++u) {
            // Byte 0x84 holds U+00E4; 0xE4 - 0x20 = 0xC4 is found at byte 0x8E, so t[0x84] becomes
            // 0x8E. With no match the entry keeps its own byte.
            if (kHigh[static_cast<std::size_t>(u - 0x80)] == cp - 0x20) {
                t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(u);
            }
        }
    }
    return t;
}

}  // namespace

namespace detail {
// constinit guarantees that the table is filled before any dynamic initialisation runs, so static
// objects elsewhere may already upper-case text.
constinit const std::array<unsigned char, 256> kUpperCp850 = MakeUpperTable();
}  // namespace detail

char32_t Cp850ToUnicode(std::uint8_t byte) {
    // Byte 0 gives a blank and so does not survive a round trip: it comes back as 0x20.
    if (byte < 0x20) return kLowGlyphs[byte];
    if (byte == 0x7F) return U'\u2302';
    if (byte < 0x80) return byte;
    return kHigh[byte - 0x80];
}

int UnicodeToCp850(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    const auto& table = ReverseTable();
    auto it = table.find(cp);
    return it == table.end() ? -1 : it->second;
}

std::string FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const Utf8Char u = DecodeUtf8(utf8.substr(i));
        // An incomplete sequence ends the conversion; the text converted up to there is returned.
        if (u.status == Utf8Status::kIncomplete) break;
        if (u.status == Utf8Status::kInvalid) {
            ++i;  // a stray continuation byte or a broken sequence
            continue;
        }
        i += u.length;
        const char32_t cp = u.cp;
        // Control characters of the literal stay control characters.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        int byte = UnicodeToCp850(cp);
        if (byte >= 0) out += static_cast<char>(byte);
    }
    return out;
}

std::string ToUtf8(std::string_view cp850) {
    std::string out;
    // Only a starting size: box-drawing characters take three bytes each in UTF-8, so the string
    // may still grow.
    out.reserve(cp850.size() * 2);
    for (char c : cp850) {
        auto b = static_cast<unsigned char>(c);
        if (b == '\t' || b == '\r' || b == '\n') {
            out += c;
        } else {
            AppendUtf8(out, Cp850ToUnicode(b));
        }
    }
    return out;
}

std::string UpperCp850(std::string_view s) {
    std::string out(s);
    // c is a char, so this picks the inline table lookup, not this function again.
    for (auto& c : out) c = UpperCp850(c);
    return out;
}

}  // namespace mardun
