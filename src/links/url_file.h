#pragma once
// The file "URL": three addresses that show the quotes of all holdings at once, read
// right afterwards by the bookmark writer, which deletes it.
#include <string>

namespace mardun {

// Writes "URL" for the holdings in memory inside its progress window. Saves the depot
// first; leaves the holdings in WKN/exchange order (the bookmark writer lists its
// charts in that order).
void WriteURL();

// The file half of WriteURL, without a window; false when the file could not be
// created (logged, nothing saved).
bool WriteURLFile();

// The three lines (CR LF) for the holdings in memory; empty without holdings.
std::string URLText();

}  // namespace mardun
