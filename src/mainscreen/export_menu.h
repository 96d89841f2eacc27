#pragma once
// The export menu (key E).
namespace mardun {

// "[Kurse exportieren]": text, HTML, list, record file (normal and discreet) or CSV
// of the current depot. Every path closes the menu window before any message shows.
void ExportMenu();

}  // namespace mardun
