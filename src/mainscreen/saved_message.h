#pragma once
// The confirmation after an export.
#include <string>

namespace mardun {

// "Datei »file« gespeichert" (file saved) in a message window for two seconds.
void ShowSavedMessage(const std::string& file);

}  // namespace mardun
