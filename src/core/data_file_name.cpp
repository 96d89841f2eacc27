/*
 * Checks a file name byte by byte against the few characters allowed, and logs a refused name in
 * printable form.
 */
#include "core/data_file_name.h"

#include "core/log.h"
#include "platform/cp850.h"

namespace mardun {

bool IsSafeDataFileName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

void LogRefusedFileName(std::string_view operation, std::string_view name) {
    std::string shown(name);
    for (char& c : shown) {
        // The cast keeps bytes from 0x80 up, negative where char is signed, from being replaced as
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    WriteLog(std::string(operation) + Cp(": unzulässiger Dateiname »") + shown + Cp("«"));
}

}  // namespace mardun
