#pragma once
// Whole numbers grouped in thousands ("###,###"), with the separator of the user's
// country settings.
#include <cstdint>
#include <string>

namespace mardun {

// The digits in groups of three, separated by ThousandsSeparator(); an empty text for 0.
std::string GroupedText(std::int64_t n);

// The thousands separator of the user's locale (LC_NUMERIC), in code page 850; "," where
// the locale has none. Read once: reading it switches the numeric locale for a moment,
// which must happen before a second thread runs. The numeric locale is "C" afterwards,
// so no decimal point anywhere changes.
const std::string& ThousandsSeparator();

// Tests: a fixed separator; an empty text reads the locale again on the next call.
void SetThousandsSeparatorForTesting(const std::string& separator);

}  // namespace mardun
