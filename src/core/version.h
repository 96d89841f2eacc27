#pragma once
// The version shown in the banner, the fatal messages, the key help and the HTML page.
namespace mardun {

inline constexpr const char* VersionText = "0.70 (19.01.2001)";

}  // namespace mardun
