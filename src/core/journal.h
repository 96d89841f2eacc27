#pragma once
// "Buchungen.csv" (Buchungen: bookings), the journal of sales and dividends in the
// program directory: UTF-8 with a byte-order mark when the program starts the file,
// ";" between cells, decimal comma, one header line, one line per booking.
//
// The format grows only at the end of a line: lines of older versions, which stop
// after "Tage gehalten", stay readable, and cells behind the ones this version knows
// are passed over, so a later column (a tax withheld, say) does not make an older
// program drop the line.
//
// A booking is one change across two files, this journal and "Depot.Dat" (see
// core/booking_commit.h): every line carries its booking number and the units the
// holding kept after it, and before a line is appended the marker file
// "Buchung.offen" records where it starts and what the holding looks like before
// and after. The start completes a booking whose depot change is missing; a line cut
// short by a crash (it does not parse and starts where the marker says) is the only
// text the program ever cuts from this file, besides the line of a booking it takes
// back itself because "Depot.Dat" could not be saved.
//
// Line ends are CR LF when written; CR, LF and CR LF are all read as line ends, and a
// last line without a line end is a complete line when it parses.
#include <cstdint>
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
    // Nr: counts the bookings from 1; 0 on a line written before lines had numbers.
    std::int32_t number = 0;
    // Stück danach: units the holding kept after the booking; -1 where a line has none.
    std::int32_t units_after = -1;
};

// "Verkauf" or "Dividende".
std::string BookingKindText(BookingKind kind);

// A text cell of the journal (code page 850 in, UTF-8 out) under the CSV rules of the
// exports: control bytes become "?", a cell that a spreadsheet would take for a formula
// (starting with "=", "+", "-" or "@") gets a leading "'", and a cell holding ";" or a
// double quote is put in double quotes with its quotes doubled.
std::string JournalTextCell(std::string_view cp850);

// The journal's first line (without the byte-order mark).
std::string JournalHeaderLine();
// The line of one booking, without line end.
std::string JournalLine(const Booking& b);
// The booking of one line (without line end), or nothing when it is none. why, when
// given, gets the reason for the log.
bool ParseJournalLine(std::string_view line, Booking& out, std::string* why = nullptr);

// Where the journal ends, as an append needs to know it.
struct JournalEnd {
    std::int64_t size = 0;         // 0: no file yet, or an empty one
    bool needs_line_end = false;   // the last line has no line end of its own
    std::int32_t last_number = 0;  // the highest booking number near the end
};
// Looks at the end of the journal. Returns 0 (a missing file is an empty journal) or
// the system error.
int InspectJournal(JournalEnd& end);

// Appends the booking's line at end (with the byte-order mark and the header when the
// file is empty, after a line end when its last line has none) and flushes it to disk.
// Returns 0, or the system error (logged). After a failure the file is cut back to
// end.size; cut_back tells whether that worked, else the line may be in the file.
int AppendJournalLine(const Booking& b, const JournalEnd& end, bool& cut_back);

// Cuts the journal back to size bytes and flushes it. 0 or the system error.
int CutJournal(std::int64_t size);

// The bytes of the journal from offset on (empty when it is shorter). 0 or the error.
int ReadJournalFrom(std::int64_t offset, std::string& out);

// Appends the booking with the next booking number (when it has none): InspectJournal
// and AppendJournalLine in one. 0 or the system error.
int AppendBooking(const Booking& b);

// The bookings of the journal in file order; a missing file has none. Lines that are
// no booking are left out, each with one log line. Returns 0, or the system error of
// a journal that exists but cannot be read (not a regular file, too large, no
// permission): then out is empty, and that is no empty year.
int ReadJournal(std::vector<Booking>& out);
// The same from the bytes of a journal (tests, and the reader above).
std::vector<Booking> ParseJournal(std::string_view bytes);

}  // namespace mardun
