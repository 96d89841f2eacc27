#pragma once
// A booking is one change of two files: its line in the journal "Buchungen.csv" and
// the holding in "Depot.Dat". Neither file can be replaced together with the other, so
// the change goes in steps that a fault may stop anywhere, and a marker file,
// "Buchung.offen" (offen: open), says which booking is under way:
//
//   1. the marker: the journal's size before the line, the booking number, and the
//      holding's record before and after the booking (written whole and synced);
//   2. the journal line, appended and synced (a failure cuts it off again);
//   3. "Depot.Dat" saved with the changed holding (synced);
//   4. the marker removed.
//
// A save of "Depot.Dat" that the user gives up takes the booking back: the holding
// as it was, the line cut off again. Whatever stops the steps otherwise (a kill, a
// hang-up, a second failure), the next start under the program lock finishes the
// booking from the marker: a line cut short is removed; a line in full whose holding
// still has its "before" record gets the "after" record and is saved; one whose holding
// changed already is done. So after any fault, at the latest at the next start, the
// booking is in both files or in neither, and a retry never books twice.
#include <cstdint>
#include <string>

#include "core/journal.h"

namespace mardun {

inline constexpr const char* kOpenBookingFile = "Buchung.offen";

enum class CommitOutcome {
    kBooked,         // in the journal and in "Depot.Dat"
    kNotWritten,     // the journal line could not be written: nothing changed
    kDepotNotSaved,  // "Depot.Dat" could not be saved and the user gave up: taken back
    kLeftOpen,       // in the journal; "Depot.Dat" follows at the next save or start
    kEarlierOpen,    // an earlier booking is not finished: nothing done
};

struct CommitResult {
    CommitOutcome outcome = CommitOutcome::kBooked;
    int error = 0;  // the system error behind anything but kBooked
};

// Books b on the holding at pos of the list in memory (the current depot): a sale of
// b.units (all of them removes the holding) or a dividend of b.erloes. Fills in the
// booking number and the units left. The save of "Depot.Dat" goes through SaveDepot,
// so the session's retry window asks on a failure.
CommitResult CommitBooking(Booking b, int pos);

// At start, under the program lock, with all depots loaded: finishes a booking that a
// fault left open (see above) and logs what it did. A failed save keeps the marker for
// the next start.
void CompleteOpenBooking();

// True while the marker of an unfinished booking exists.
bool BookingOpen();

}  // namespace mardun
