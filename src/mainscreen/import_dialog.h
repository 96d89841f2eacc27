#pragma once
// The import (key M): the holdings of a file of holding records, as the record export
// writes them, appended to the current depot.
namespace mardun {

// Asks for the file name until the file exists or the entry is left with Esc,
// Ctrl-Enter or Alt-S. On import the depot is saved and put into the configured
// order; true then, and the caller redraws from the first holding.
bool ImportDialog();

}  // namespace mardun
