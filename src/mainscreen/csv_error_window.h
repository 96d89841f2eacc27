#pragma once
// The error window of a CSV export whose file could not be created.
#include <string>

namespace mardun {

// "[Fehler]" with the file name and the system's text for error, the error signal,
// then a wait for any key.
void ShowCsvErrorWindow(const std::string& file, int error);

}  // namespace mardun
