#pragma once
// The outside web services, each as scheme, host and (where the service needs one)
// port, without a trailing "/". Plain http on purpose: a user can lead the downloader
// to another service or through a proxy with WGETOPTIONS alone, e.g.
// "-e use_proxy=on -e http_proxy=http://127.0.0.1:8080/".
#include <string_view>

namespace mardun {

// CSV quotes of German listings; quote pages of the URL file.
inline constexpr std::string_view QuoteHostGermany = "http://de.finance.yahoo.com";
// CSV quotes of all other listings; their quote and chart pages.
inline constexpr std::string_view QuoteHostUSA = "http://finance.yahoo.com";
// German-language site of the quote service: CSV exchange rates, charts of EUR listings.
inline constexpr std::string_view QuoteHostRates = "http://de.finance.yahoo.com";
// Fund data service (Fonds: funds): search result pages and fund charts.
inline constexpr std::string_view FundHost = "http://fonds.deutsche-bank.de:80";
// An exchange's web site (Börse) with a search for securities by WKN.
inline constexpr std::string_view ExchangeHost = "http://www.boerse-stuttgart.de";

}  // namespace mardun
