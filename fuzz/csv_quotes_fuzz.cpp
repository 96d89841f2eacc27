// The downloaded CSV quote files "Quotes.GER" and "Quotes.USA" with any content,
// against holdings whose keys the seed lines name. The first input byte picks the
// layout and the decimal-error factor; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/strings.h"
#include "fuzz_support.h"
#include "quotes/csv_quotes.h"

using namespace mardun;

namespace {

struct Listing {
    const char* wkn;
    const char* symbol;
    const char* boerse;
    const char* waehrung;
};

// Keys of the test fixtures: German listings by WKN and exchange, US ones by symbol.
constexpr Listing kListings[] = {
    {"840400", "ALV", "F", "EUR"}, {"723610", "SIE", "F", "EUR"}, {"716460", "SAP", "F", "EUR"},
    {"", "SAP", "F", "EUR"},       {"", "IBM", "", "USD"},        {"", "MSFT", "", "USD"},
    {"", "SAPX", "", "USD"},       {"", "NOK", "", "CHF"},        {"847101", "", "DFK", "EUR"},
    {"", "", "", "EUR"},
};

bool OnlyCrLfBreaks(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')) return false;
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::ProgramDirOnce();
    fuzz::HeadlessScreenOnce();
    fuzz::ForgetLog();
    const bool us = data[0] & 1;
    const std::string_view text = fuzz::AsText(data + 1, size - 1);

    ResetDepotStore();
    ResetConfig();
    Config.Kommafehler = (data[0] >> 1) & 15;
    for (const Listing& l : kListings) {
        TAktie a;
        a.WKN = l.wkn;
        a.Symbol = l.symbol;
        a.Boerse = l.boerse;
        a.Waehrung = l.waehrung;
        a.Faktor = 1.0L;
        a.Depot = 1;
        AppendHolding(a);
    }
    // A rate file for the US lines to read along.
    fuzz::WriteProgramFile("USD.EUR", "\"USDEUR=X\",1.0712,\"1/19/2001\",\"4:00PM\"\r\n");

    const std::string name = us ? "Quotes.USA" : "Quotes.GER";
    fuzz::WriteProgramFile(name, text);
    ReadKursYahoo(fuzz::ProgramFile(name));
    MARDUN_FUZZ_CHECK(HoldingCount() == static_cast<int>(std::size(kListings)));

    // The file is left with CR LF breaks only, and normalising is idempotent.
    const std::string after = fuzz::ReadProgramFile(name);
    MARDUN_FUZZ_CHECK(OnlyCrLfBreaks(after));
    const std::string once = NormalizeLineBreaks(text);
    MARDUN_FUZZ_CHECK(NormalizeLineBreaks(once) == once);
    MARDUN_FUZZ_CHECK(after == once);

    // The field splitter on the raw text: it only ever shortens the line.
    std::string line(text);
    for (int k = 0; k < 12 && !line.empty(); ++k) {
        const std::size_t before = line.size();
        const std::string field = NextField(line);
        MARDUN_FUZZ_CHECK(field.size() <= before);
        if (line.size() == before) break;  // an error page line stays as it is
    }
    return 0;
}
