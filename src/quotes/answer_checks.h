#pragma once
// Checks every reader of a downloaded answer applies before a value reaches a holding:
// an answer can be well formed and still wrong (a price of 0, a time in 2100, a rate of
// a millionth), and a hostile one can be built to cost memory. A value that fails a
// check is no answer; the reader logs it and the holding keeps what it had.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mardun {

// A price, previous close or day's high or low: finite, above 0, and a value the 6-byte
// real of the depot file stores without becoming 0 or saturating.
bool PlausiblePrice(long double v);

// A quote time in Unix seconds: not before 1980 (the packed form starts there), not more
// than a day after now (zones and clocks differ by hours, never by days), and not older
// than the time of the quote the holding has already (previous; 0 for none).
bool PlausibleQuoteTime(std::int64_t unix_seconds, std::int64_t now,
                        std::int64_t previous_unix_seconds_or_0);

// Units of a currency per euro, within what real currencies have: from 0.01 (the
// strongest, the Kuwaiti dinar, is about 0.3 per euro) to 10,000,000 (the weakest
// traded ones, such as the Iranian rial on its free market, are about 1,000,000).
// A rate outside was not meant: 0.000001 would value one dollar at a million euros.
inline constexpr long double kLowestRate = 0.01L;
inline constexpr long double kHighestRate = 1e7L;
bool PlausibleRate(long double units_per_eur);

// Bounds of a downloaded answer, far below what a reader of any outside file accepts
// (64 MiB): a chart answer is a few kB, the central bank's whole rate history a few MB.
// Larger files are not read; their readers log EFBIG.
inline constexpr std::size_t kJsonAnswerLimit = std::size_t{1} << 20;  // 1 MiB
inline constexpr std::size_t kXmlAnswerLimit = std::size_t{16} << 20;  // 16 MiB
// A chart answer nests 6 levels deep; nothing real comes near this.
inline constexpr int kJsonDepthLimit = 64;
// Elements and other markup ("<") in one XML answer: the rate history has about 35 a
// day, some 250,000 in all. Each costs the parser a node, so this bounds its memory.
inline constexpr std::size_t kXmlMarkupLimit = 1'000'000;

// Parses body as JSON into out; false for text that is not JSON, is larger than
// kJsonAnswerLimit or nests deeper than kJsonDepthLimit. A deep answer is refused as
// soon as the parser reaches the limit, before the rest is read.
bool ParseBoundedJson(std::string_view body, nlohmann::json& out);

// The fields of a parsed answer, as every service's reader takes them: the member key
// of object j when it is there and not null (nothing for j not an object); its value
// when it is a number; its text when it is a string (empty otherwise).
const nlohmann::json* JsonMember(const nlohmann::json& j, const char* key);
std::optional<long double> JsonNumber(const nlohmann::json& j, const char* key);
std::string JsonText(const nlohmann::json& j, const char* key);

// Whether an XML answer lies within kXmlAnswerLimit and kXmlMarkupLimit; to be asked
// before it is given to the parser.
bool XmlWithinBounds(std::string_view body);

}  // namespace mardun
