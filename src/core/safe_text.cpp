/*
 * Masks control bytes in outgoing text; CsvTextCell masks first, then tests the leading byte of
 * the result.
 */
#include "core/safe_text.h"

namespace mardun {

std::string PrintableText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // With a signed char, 0xE4 would be negative and be masked as a control byte.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return out;
}

std::string CsvTextCell(std::string_view text) {
    std::string out = PrintableText(text);
    if (!out.empty() && (out[0] == '=' || out[0] == '+' || out[0] == '-' || out[0] == '@')) {
        out.insert(out.begin(), '\'');
    }
    return out;
}

}  // namespace mardun
