/*
 * Converts between code points and UTF-8 bytes, one character per call and with no state kept. The
 * encoder picks the length from the code point's size, the decoder from the lead byte.
 */
#include "platform/utf8.h"

namespace mardun {
namespace {

// 0 marks a byte that starts no sequence: 80..BF continue one, C0 and C1 could only spell ASCII in
// two bytes, F5 and up would pass 10FFFF.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

Utf8Char DecodeUtf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t len = SequenceLength(lead);
    if (len == 0) return {};
    if (len == 1) return {Utf8Status::kChar, lead, 1};
    if (bytes.size() < len) return {Utf8Status::kIncomplete, 0, 0};
    // The mask keeps the lead's payload bits: for E2 82 AC, len 3 gives mask 0F and cp 2, then 82,
    // then 20AC.
    char32_t cp = lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        if ((c & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {Utf8Status::kChar, cp, len};
}

}  // namespace mardun
