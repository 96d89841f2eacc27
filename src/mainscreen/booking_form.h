#pragma once
// What the sale and the dividend form share: fields edited like those of the holding
// form (Enter or Down next field, Up previous, Ctrl-Enter or Alt-S books, Esc cancels,
// F1 the editing keys), the booking written to the journal first, and the errors.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"

namespace mardun {

inline constexpr int kBookingFieldCol = 14;

// One input field of a booking form, on its own window row.
struct BookingFormField {
    int row;
    int width;
};

// Edits the fields in turn, starting with the first. take(i, text) takes field i's
// typed text (also when Ctrl-Enter or Alt-S ends it); on Ctrl-Enter or Alt-S check()
// says which field is wrong (it shows the error) or -1 when the booking may be made.
// True when booked, false on Esc.
bool RunBookingForm(const std::vector<BookingFormField>& fields,
                    const std::function<void(int, const std::string&)>& take,
                    const std::function<int()>& check);

// The field's cells in the field colour: text padded with blanks to width.
void ShowFormField(const BookingFormField& field, const std::string& text);

// An error window with one message (code page 850) and the wait for a key.
void ShowBookingError(const std::string& message);

// The booking into "Buchungen.csv". False (after an error window) when it cannot be
// written: the booking is then not made at all.
bool RecordBooking(const Booking& b);

// The calendar date of a day number, as the journal writes it.
BookingDate BookingDateOf(std::int32_t day_number);

}  // namespace mardun
