#pragma once
// Texts from data (depot and holding names, file names) on their way out of the
// program: to standard error, the log and the text exports. A control byte there
// would act instead of showing (ESC sequences retitle or repaint the terminal, a CR LF
// splits a line of a list), and a spreadsheet runs a CSV cell that looks like a
// formula.
#include <string>
#include <string_view>

namespace mardun {

// The text with every C0 control byte (0x00..0x1F) and DEL (0x7F) replaced by "?".
// The line ends a format writes itself are added after this.
std::string PrintableText(std::string_view text);

// A CSV text cell: printable as above, and a leading "'" when it starts with "=", "+",
// "-" or "@", so that a spreadsheet shows it as text instead of running it.
std::string CsvTextCell(std::string_view text);

}  // namespace mardun
