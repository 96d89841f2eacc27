#include "platform/error_text.h"

#include <array>
#include <cstring>

namespace mardun {

std::string SystemErrorText(int error_number) {
    std::array<char, 256> buf{};
    // GNU strerror_r returns the text, which may or may not be in buf.
    const char* raw = strerror_r(error_number, buf.data(), buf.size());
    std::string out;
    bool pending_blank = false;
    for (const char* p = raw; *p != '\0'; ++p) {
        char c = *p;
        if (c == ' ' || c == '\r' || c == '\n') {
            pending_blank = true;
            continue;
        }
        if (pending_blank && !out.empty()) out += ' ';
        pending_blank = false;
        out += c;
    }
    return out;
}

}  // namespace mardun
