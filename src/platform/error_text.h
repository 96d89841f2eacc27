#pragma once
// The system's own words for an error number, as the log and the fatal report show them.
#include <string>

namespace mardun {

// The system's text for an error number, every run of CR, LF and blanks before
// another character folded to one blank, a trailing run dropped.
std::string SystemErrorText(int error_number);

}  // namespace mardun
