#pragma once
// "Buchungen.csv" (Buchungen: bookings), the journal of sales and dividends in the
// program directory: UTF-8, ";" between cells, decimal comma, one header line, one
// line per booking. A booking is appended and flushed to disk before the depot file
// is saved, so a crash between the two leaves the booking recorded.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mardun {

inline constexpr const char* kJournalFile = "Buchungen.csv";

// A calendar date as the journal writes it (TT.MM.JJJJ); the calendar's day numbers
// live above this layer.
struct BookingDate {
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    friend auto operator<=>(const BookingDate& a, const BookingDate& b) {
        if (a.year != b.year) return a.year <=> b.year;
        if (a.month != b.month) return a.month <=> b.month;
        return a.day <=> b.day;
    }
    friend bool operator==(const BookingDate&, const BookingDate&) = default;
};

enum class BookingKind { kSale, kDividend };

// One line of the journal. Texts are code page 850 in memory, as everywhere.
struct Booking {
    BookingDate date;
    BookingKind kind = BookingKind::kSale;
    std::string depot;  // the depot's name at the time of the booking
    std::string wkn;
    std::string symbol;
    std::string name;
    std::int32_t units = 0;    // Stück: units sold; for a dividend the units held
    long double kurs = 0;      // sale price per unit in the holding's currency; 0 for a dividend
    std::string waehrung;      // the holding's currency
    long double faktor = 0;    // EUR per unit of the currency; 0 for a dividend
    long double erloes = 0;    // Erlös EUR (a dividend: its amount)
    long double einstand = 0;  // Einstand EUR (a dividend: 0)
    long double gewinn = 0;    // Gewinn EUR
    std::int32_t tage = 0;     // Tage gehalten: days from the purchase to the booking
};

// "Verkauf" or "Dividende".
std::string BookingKindText(BookingKind kind);

// A text cell of the journal (code page 850 in, UTF-8 out) under the CSV rules of the
// exports: control bytes become "?", a cell that a spreadsheet would take for a formula
// (starting with "=", "+", "-" or "@") gets a leading "'", and a cell holding ";" or a
// double quote is put in double quotes with its quotes doubled.
std::string JournalTextCell(std::string_view cp850);

// The journal's first line.
std::string JournalHeaderLine();
// The line of one booking, without line end.
std::string JournalLine(const Booking& b);

// Appends the booking to the journal (with the header when the file is new or empty)
// and flushes it to disk. A torn last line left by an interrupted append is cut off
// first (and logged): its booking never reached the depot file. Returns 0, or the
// system error, which is also logged; the journal is then as it was.
int AppendBooking(const Booking& b);
// The same for several bookings of one change (an import): one write and one flush,
// so they reach the journal together or not at all.
int AppendBookings(std::span<const Booking> bookings);

// The bookings of the journal in file order; a missing file has none. A last line
// without line end (a torn append) and lines that are no booking are left out, each
// with one log line.
std::vector<Booking> ReadJournal();
// The same from the bytes of a journal (tests, and the reader above).
std::vector<Booking> ParseJournal(std::string_view bytes);

}  // namespace mardun
