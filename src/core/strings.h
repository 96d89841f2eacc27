#pragma once
// Small text operations on code page 850 strings.
#include <string>
#include <string_view>

namespace mardun {

// Blanks and control characters removed at both ends.
std::string Trim(std::string_view text);

// While old occurs in text, its first occurrence is replaced by new_text.
void ReplaceAll(std::string& text, std::string_view old, std::string_view new_text);

// & < > " as HTML entities: record texts reach web pages and bookmark files as text,
// never as markup (names can come from downloaded pages and import files).
std::string HtmlEscape(std::string_view text);

// LF, CR and CR LF all become CR LF: quote files and bookmark files come in all three.
std::string NormalizeLineBreaks(std::string_view bytes);

}  // namespace mardun
