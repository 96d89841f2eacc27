#pragma once
// The returns report "Rendite.txt": money-weighted and time-weighted returns of every
// holding of every depot, of each depot and of all depots (the /er command-line export).
#include <cstdint>
#include <string>
#include <vector>

#include "core/all_returns.h"
#include "export/exports.h"

namespace mardun {

inline constexpr const char* kReturnsReportFile = "Rendite.txt";

// The report's lines in the code page, as of today (a calendar day number).
std::vector<std::string> ReturnsReportLines(const AllReturns& all, std::int32_t today);

// Writes the report in UTF-8; file_name empty: "Rendite.txt" in the program directory.
ExportResult ExportReturns(const std::string& file_name, std::int32_t today);

}  // namespace mardun
