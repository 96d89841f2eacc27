#pragma once
// The CSV quote files of the download ("Quotes.GER", "Quotes.USA"), the exchange-rate
// files ("USD.EUR", ...) and the conversion of the quote services' time texts.
// Kurs: price; Vortag: previous close; Hoch/Tief: high/low.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mardun {

// A price, change or quote time that cannot be read. The readers catch it per line
// (CSV) or per page (fund pages) and log it; it never leaves the quote import.
class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(const std::string& what) : std::runtime_error(what) {}
};

// ReadKursYahoo (Kurs: quote; the files come from Yahoo's quote service): reads one
// quote file (full path) into every holding that its lines name. The file
// name decides the layout: ".USA" in it (any case) is the US layout, else the German
// one. Leaves the holdings in WKN/exchange order.
void ReadKursYahoo(const std::string& file_name);

// The lines of a quote file already in memory applied to the holdings (what
// ReadKursYahoo does after reading the file). file_name decides the layout and names
// the file in the log.
void ApplyQuoteText(const std::string& file_name, std::string_view bytes);

// Removes the first field and its comma from line and returns the field without one
// trailing and one leading double quote. Empty for an empty line and for any line
// that holds ".HTML" (the service's error pages), which is then left as it is.
std::string NextField(std::string& line);

// First holding at or after start (1-based) whose WKN, respectively Symbol, followed by
// "." and Boerse when Boerse is set, equals key without regard to case; 0 for none.
int FindAktieWKN(std::string_view key, int start);
int FindAktieSymbol(std::string_view key, int start);

// The decimal-error rule (Kommafehler: decimal error): with KOMMAFEHLER N > 0, a price
// above N times the previous close (where there is one, above 0) came without its
// decimal point and is divided by 100; status bit 0 marks it. The bit is cleared first
// on every update.
void CheckKommaFehler(int pos);

// Highest and lowest price seen, with the quote time of each.
void UpdateHochTief(int pos);

// ReadKursEUR (the quote of a currency in euros): reads "<Waehrung>.EUR" (Waehrung:
// currency) from the program directory into Faktor; true when a rate was
// stored. A rate text that is not a number turns a Faktor of 0 into 1.
bool ReadKursEUR(int pos);

// Packed date-time of a quote service's time text: "N/A", "1/19/2001 4:00PM",
// a bare "17:35" (today, or 0 when that time has not come yet today),
// "19.01.2001 17:35" or "19.01.2001" (23:00). Throws ConversionError.
std::uint32_t StrToKursDatum(std::string_view text);

// Rewrites the file so that every line break is CR LF (NormalizeLineBreaks). Silent when it cannot
// be opened.
void AdjustFileLineBreaks(const std::string& file_name);

}  // namespace mardun
