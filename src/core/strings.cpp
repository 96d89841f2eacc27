/*
 * Trims, replaces, escapes and normalizes text byte by byte, with no locale and no shared state.
 */
#include "core/strings.h"

namespace mardun {
namespace {

// Takes unsigned char because letters from 0x80 up, such as umlauts, would be negative in a signed
// char and be trimmed like blanks.
bool IsBlankOrControl(unsigned char c) {
    return c <= ' ' || c == 0x7F;
}

}  // namespace

std::string Trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlankOrControl(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && IsBlankOrControl(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

void ReplaceAll(std::string& text, std::string_view old, std::string_view new_text) {
    if (old.empty()) return;
    if (new_text.find(old) != std::string_view::npos) {
        // Replacing from the start again would never end; one pass is the sane reading.
        std::size_t pos = text.find(old);
        while (pos != std::string::npos) {
            text.replace(pos, old.size(), new_text);
            pos = text.find(old, pos + new_text.size());
        }
        return;
    }
    // Searching from the start again lets a replacement form a new match: two blanks replaced by
    // one shrink a run of four to three, two and then one.
    for (std::size_t pos = text.find(old); pos != std::string::npos; pos = text.find(old)) {
        text.replace(pos, old.size(), new_text);
    }
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // Only the input is read, so the ampersands written here are not escaped again; text
            // that is already escaped is, and "&lt;" becomes "&amp;lt;".
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string NormalizeLineBreaks(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise count as a second break.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace mardun
