#pragma once
// The export menu (key E) and the windows around the exports: the message that a file
// was saved and the error window of the CSV export.
#include <string>

namespace mardun {

// "[Kurse exportieren]": text, HTML, list, record file (normal and discreet) or CSV
// of the current depot. Every path closes the menu window before any message shows.
void ExportMenu();

// "Datei »file« gespeichert" (file saved) in a message window for two seconds.
void ShowSavedMessage(const std::string& file);

// "[Fehler]" with the file name and the system's text for error, the error signal,
// then a wait for any key.
void ShowCsvErrorWindow(const std::string& file, int error);

}  // namespace mardun
