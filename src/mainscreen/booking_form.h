#pragma once
// What the sale and the dividend form share: fields edited like those of the holding
// form (Enter or Down next field, Up previous, Ctrl-Enter or Alt-S books, Esc cancels,
// F1 the editing keys), a field that refuses what was typed as the holding form does,
// the preview line, the booking written to both files, and the errors.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal.h"

namespace mardun {

inline constexpr int kBookingFieldCol = 14;
// Where a field's hint stands, and in its place the reason a text is refused.
inline constexpr int kBookingHintCol = 25;
// Both forms are 64 columns wide: the interior ends at column 62.
inline constexpr int kBookingInteriorRight = 62;

// One input field of a booking form, on its own window row, with its hint (code
// page 850) beside it.
struct BookingFormField {
    int row;
    int width;
    std::string hint;
};

// Why a typed text is refused, shown in the field's hint place (UTF-8 literals).
inline constexpr const char* kRefusedAmount = "Keine Zahl - z.B. 12,5 oder 1.234,56";
inline constexpr const char* kRefusedCount = "Keine ganze Zahl - z.B. 100";
inline constexpr const char* kRefusedUnits = "Keine Stückzahl - z.B. 0,0604";
inline constexpr const char* kRefusedDate = "Kein Datum - TT.MM.JJJJ";

// Takes field i's typed text: nothing when taken, else the reason it is refused (code
// page 850). A refused text stays in the field, the value stays as it was.
using TakeFieldFn = std::function<std::optional<std::string>(int, const std::string&)>;

// Edits the fields in turn, starting with the first. take(i, text) takes field i's
// typed text whatever key ended it; a refusal sounds the error signal, shows the reason
// in the hint place and keeps the cursor in the field, so neither Alt-S nor Ctrl-Enter
// books while a field holds something that is no value. On Ctrl-Enter or Alt-S check()
// says which field is wrong (it shows the error) or -1 when the booking may be made.
// True when booked, false on Esc.
bool RunBookingForm(const std::vector<BookingFormField>& fields, const TakeFieldFn& take,
                    const std::function<int()>& check);

// The field's cells in the field colour: text padded with blanks to width.
void ShowFormField(const BookingFormField& field, const std::string& text);
// The field's hint in its place, the rest of the row blank.
void ShowFormHint(const BookingFormField& field);

// An amount of the preview line in width cells, right-aligned: blanks in discreet
// mode (as the table hides amounts), a dash while a field holds no valid value, "*"
// across the cells when the amount is wider.
std::string PreviewAmount(const std::optional<std::string>& amount, int width);

// An error window with one message (code page 850) and the wait for a key.
void ShowBookingError(const std::string& message);

// "Buchungen.csv kann nicht gelesen werden" with the system's text, in a window.
void ShowJournalUnreadable(int error_number);

// Books b on the holding at pos of the list (see CommitBooking) and says in a window
// why, when it was not booked. True when the list changed.
bool BookWithWindows(const Booking& b, int pos);

}  // namespace mardun
