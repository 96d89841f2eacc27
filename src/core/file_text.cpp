/*
 * Turns the program's code page 850 text into UTF-8 for files, unless Zeichensatz850 leaves
 * contents unchanged, and file names back for display.
 */
#include "core/file_text.h"

#include "core/config.h"
#include "platform/cp850.h"

namespace mardun {

bool TextFilesInUtf8() {
    return !Config.Zeichensatz850;
}

std::string FileText(std::string_view cp850) {
    return TextFilesInUtf8() ? ToUtf8(cp850) : std::string(cp850);
}

std::string FileNameText(std::string_view cp850) {
    return ToUtf8(cp850);
}

std::string ShownFileName(std::string_view path) {
    return FromUtf8(path);
}

}  // namespace mardun
