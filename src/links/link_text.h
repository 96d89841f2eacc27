#pragma once
// Holding data placed into a shell line, a web address or an HTML page. Texts come
// from records, downloads and import files of other installations: none of them may
// change what a command does, where an address leads or what a page shows.
#include <string>
#include <string_view>

namespace mardun {

// For the inside of a double-quoted shell word: "$", "`", "\"" and "\\" get a backslash.
std::string ShellEscape(std::string_view text);

// A value inside a web address: every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX,
// except "+" (the services' list separator) and "^" (index symbols such as ^DJI).
std::string UrlValue(std::string_view text);

// The check digit of an ISIN from its first eleven characters ("DE000847652" gives 4),
// or -1 when one of them is no digit or capital letter.
int IsinCheckDigit(std::string_view first11);

}  // namespace mardun
