/*
 * Escapes text byte by byte for shell lines and web addresses, and computes ISIN check digits; an
 * address is built from UrlValue parts first and passes through ShellEscape as a whole when it
 * enters a command.
 */
#include "links/link_text.h"

#include <string>

namespace mardun {

std::string ShellEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The backslash needs escaping too, or one at the end would cancel the closing quote.
        if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string UrlValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '+' || c == '^';
        if (keep) {
            out += c;
        } else {
            // Unsigned, because a negative char would index before kHex; byte 0xE4 gives "%E4".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

int IsinCheckDigit(std::string_view first11) {
    // Letters count as two digits (A = 10 ... Z = 35); then the Luhn sum, doubling
    // every second digit from the right, the rightmost one first.
    std::string digits;
    for (char c : first11) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c >= 'A' && c <= 'Z') {
            digits += std::to_string(c - 'A' + 10);
        } else {
            return -1;
        }
    }
    int sum = 0;
    bool twice = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (twice) d *= 2;
        // A doubled digit counts by its digit sum: 7 becomes 14, adding 5.
        sum += d / 10 + d % 10;
        twice = !twice;
    }
    // For "DE000847652" the sum is 46, giving 4; the outer remainder turns 10 into 0.
    return (10 - sum % 10) % 10;
}

}  // namespace mardun
