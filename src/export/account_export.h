#pragma once
// The year's account as a text file: the /ej command-line export.
#include <cstdint>
#include <string>

#include "export/exports.h"

namespace mardun {

// Writes the account of year (the bookings of "Buchungen.csv" and their sums, as the
// window of key B shows them) in UTF-8; file_name empty: "Buchungen.<yyyy>.txt" in the
// program directory. A journal that exists but cannot be read throws FatalError.
ExportResult ExportAccount(std::int32_t year, const std::string& file_name);

}  // namespace mardun
