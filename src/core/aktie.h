#pragma once
// TAktie (Aktie: share), one holding: a line of a depot. On disk a record of exactly
// 205 bytes; in memory a struct with typed fields, converted by Decode/Encode.
//
// Units below one (savings plans, brokers that sell 0.0604 of a share): the whole
// units stay in Stueckzahl, and the fraction of a unit lives in the four bytes at
// offset 197 that older versions left unused and wrote as zeros, as millionths
// (0..999,999). Every file written before thus reads as whole units, byte for byte,
// and the record keeps its 205 bytes. A value of a million or more there is no
// fraction: it is read as 0 with a log line, as any damaged field. Figures take the
// units from Units() and change them through SetUnits(), never from Stueckzahl alone.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/real48.h"

namespace mardun {

inline constexpr std::size_t kAktieSize = 205;
using AktieImage = std::array<std::uint8_t, kAktieSize>;

// Status bits.
inline constexpr int kStatusKommaFehler = 0;  // price divided by 100 by the decimal-error rule
inline constexpr int kStatusDeleted = 1;      // not written by the next save

struct TAktie {
    std::int32_t LfdNr = 0;       // sequence number in "Depot.Dat" at the last load of all depots
    std::string WKN;              // German securities number, ≤ 10
    std::string Symbol;           // ticker symbol of the quote service, ≤ 10
    std::string Name;             // ≤ 60
    std::string Boerse;           // exchange code, ≤ 3 ("F", "BE", "DFK" = fund; empty = US)
    Real48 Stueckpreis;           // purchase price per unit, holding's currency
    std::string Waehrung;         // currency code, ≤ 3
    Real48 Faktor;                // EUR value of one unit of the currency
    std::int32_t Stueckzahl = 0;  // whole units held
    std::int32_t Kaufdatum = 0;   // purchase date as a calendar day number
    Real48 Gebuehr1;              // fee 1, EUR
    Real48 Gebuehr2;              // fee 2, percent of the price
    Real48 Gebuehr3;              // fee 3, EUR
    Real48 Hoechstkurs;           // highest price seen
    Real48 Tiefstkurs;            // lowest price seen
    Real48 TagesHoch;             // day's high
    Real48 TagesTief;             // day's low
    std::uint32_t HoechstDatum = 0;  // packed date-time of Hoechstkurs
    std::uint32_t TiefstDatum = 0;   // packed date-time of Tiefstkurs
    Real48 Kurs;                     // last price
    Real48 Vortag;                   // previous close
    Real48 Dividende;                // dividends received per unit, EUR
    std::uint32_t Kursdatum = 0;     // packed date-time of Kurs
    std::int32_t Handelsvol = 0;     // trading volume
    bool Beobachten = false;         // watch-only line, not in the totals
    bool Markiert = false;           // transient mark of the duplicate test
    std::uint32_t Status = 0;        // bit set, see kStatus...
    std::uint32_t Millionstel = 0;   // fraction of a unit held, 0..999,999 millionths
    std::int32_t Depot = 0;          // 1..9

    // Reads a 205-byte image. Length bytes are clamped to their field's limit, so no
    // text reaches beyond its field.
    static TAktie Decode(std::span<const std::uint8_t, kAktieSize> image);
    // Writes the 205-byte image; texts longer than their field are cut, zeros behind them.
    AktieImage Encode() const;
};

inline constexpr std::int64_t kMillionths = 1'000'000;  // millionths in one unit

// A count of units in millionths, rounded (halves away from zero).
std::int64_t ToMillionths(long double units);
// The units a holding holds, exactly: whole units and millionths.
std::int64_t UnitsMillionths(const TAktie& a);
long double Units(const TAktie& a);
// Sets the units: whole units into Stueckzahl, the rest into Millionstel, clamped to
// what Stueckzahl can hold. SetUnits rounds to millionths first.
void SetUnitsMillionths(TAktie& a, std::int64_t millionths);
void SetUnits(TAktie& a, long double units);

}  // namespace mardun
