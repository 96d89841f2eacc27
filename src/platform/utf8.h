#pragma once
// UTF-8, the encoding of the terminal, the clipboard and every text file that leaves
// the program: one encoder and one decoder for all of them.
#include <cstddef>
#include <string>
#include <string_view>

namespace mardun {

// Appends the UTF-8 bytes of code point cp.
void AppendUtf8(std::string& out, char32_t cp);

enum class Utf8Status {
    kChar,        // a character: cp and length are set
    kInvalid,     // the first byte starts no character here; skip it
    kIncomplete,  // a lead byte whose sequence is cut off by the end of bytes
};

struct Utf8Char {
    Utf8Status status = Utf8Status::kInvalid;
    char32_t cp = 0;
    std::size_t length = 0;
};

// The character at the front of bytes (which must not be empty). Lead bytes are
// C2..DF, E0..EF and F0..F4; a lead byte without its continuation bytes is invalid.
Utf8Char DecodeUtf8(std::string_view bytes);

}  // namespace mardun
