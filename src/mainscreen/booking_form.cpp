/*
 * Runs the edit loop of a booking form and tells the user how a booking ended. RunBookingForm
 * edits one field after another, hands each typed text to the caller's take, and returns only on
 * Esc or once the caller's check finds nothing wrong. The values live with the caller; the loop
 * itself remembers just which fields show a refusal. It draws a hint only to replace such a
 * refusal, so the form has to be drawn before the loop starts. A finished booking goes through
 * BookWithWindows, which turns the outcome of CommitBooking into an error window and a result.
 */
#include "mainscreen/booking_form.h"

#include "calendar/calendar.h"
#include "core/booking_commit.h"
#include "core/config.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "platform/sound.h"
#include "screen/error_window.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// Both end columns count: 62 - 25 + 1 = 38 cells.
constexpr int kHintWidth = kBookingInteriorRight - kBookingHintCol + 1;

void ShowRefusal(const BookingFormField& field, const std::string& reason) {
    // The whole hint place is blanked first, or the tail of a longer hint would stay behind a
    // shorter reason.
    WriteXY(kBookingHintCol, field.row, RepeatChar(' ', kHintWidth), Config.ColorKaufen);
    WriteXY(kBookingHintCol, field.row, reason.substr(0, static_cast<std::size_t>(kHintWidth)),
            Config.ColorWarn);
}

}  // namespace

void ShowFormField(const BookingFormField& field, const std::string& text) {
    std::string cells = text.substr(0, static_cast<std::size_t>(field.width));
    cells.resize(static_cast<std::size_t>(field.width), ' ');
    WriteXY(kBookingFieldCol, field.row, cells, Config.FieldColor);
}

void ShowFormHint(const BookingFormField& field) {
    std::string text = field.hint.substr(0, static_cast<std::size_t>(kHintWidth));
    text.resize(static_cast<std::size_t>(kHintWidth), ' ');
    WriteXY(kBookingHintCol, field.row, text, Config.ColorKaufen);
}

bool RunBookingForm(const std::vector<BookingFormField>& fields, const TakeFieldFn& take,
                    const std::function<int()>& check) {
    const int count = static_cast<int>(fields.size());
    // Marks the fields whose hint place holds a reason, so that the hint is redrawn once the text
    // is taken.
    std::vector<bool> refused(fields.size(), false);
    int f = 0;
    // A field the check sent the user back to comes back selected, as in the holding
    // form: the first key typed replaces the wrong text.
    EditStart start = EditStart::kPlain;
    for (;;) {
        const auto index = static_cast<std::size_t>(f);
        const BookingFormField& field = fields[index];
        const EditResult result =
            EditField(kBookingFieldCol, field.row, Config.FieldColor, field.width, true, {}, start);
        start = EditStart::kPlain;
        if (result.outcome == EditOutcome::kEsc) return false;
        // A booking cannot be undone: nothing is booked from a text that is no value,
        // whatever key left the field.
        if (const auto refusal = take(f, result.text)) {
            ErrorBeep();
            ShowRefusal(field, *refusal);
            refused[index] = true;
            // f is unchanged, so the same field is edited again, and neither a move nor a save key
            // gets past a refused text.
            continue;
        }
        if (refused[index]) {
            ShowFormHint(field);
            refused[index] = false;
        }
        if (SavesForm(result.outcome)) {
            // The field just left has been through take by now, so check sees its new value too.
            const int wrong = check();
            if (wrong < 0) return true;
            f = wrong;
            start = EditStart::kSelected;
            continue;
        }
        if (result.outcome == EditOutcome::kPrevious) {
            // Up on the first field wraps to the last; below, the last wraps to the first. With
            // three fields the order is 0, 1, 2, 0.
            f = f == 0 ? count - 1 : f - 1;
        } else {
            f = f == count - 1 ? 0 : f + 1;
        }
    }
}

std::string PreviewAmount(const std::optional<std::string>& amount, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (Config.DiskretMode) return std::string(w, ' ');
    // The code page has no en dash; its horizontal line stands for one.
    const std::string text = amount ? *amount : Cp("─");
    // Code page 850 has one byte per cell, so size() is the width on screen. In 8 cells "125,00"
    // gets two blanks in front, while the nine characters of "12.345,67" become eight stars.
    if (text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

void ShowBookingError(const std::string& message) {
    ShowErrorWindow(70, 4, "[Fehler]", {{1, message, true}, {3, "Weiter mit beliebiger Taste"}});
}

void ShowJournalUnreadable(int error_number) {
    ShowBookingError(Cp("Buchungen.csv kann nicht gelesen werden: ") +
                     FromUtf8(SystemErrorText(error_number)));
}

bool BookWithWindows(const Booking& b, int pos) {
    const CommitResult r = CommitBooking(b, pos);
    const std::string why = r.error != 0 ? FromUtf8(SystemErrorText(r.error)) : std::string();
    switch (r.outcome) {
        case CommitOutcome::kBooked:
            return true;
        case CommitOutcome::kNotWritten:
            ShowBookingError(Cp("Buchungen.csv nicht geschrieben: ") + why);
            return false;
        case CommitOutcome::kDepotNotSaved:
            ShowBookingError(Cp("Depot.Dat nicht gespeichert: die Buchung ist nicht ausgeführt"));
            return true;  // the list is as before, but a save was tried on it
        case CommitOutcome::kLeftOpen:
            ShowBookingError(Cp("Buchung nicht abgeschlossen (") + why +
                             Cp("): sie wird beim nächsten Start abgeschlossen"));
            // An unfinished booking is reported as a change of the list too, unlike the two
            // outcomes that return false.
            return true;
        case CommitOutcome::kEarlierOpen:
            ShowBookingError(
                Cp("Eine frühere Buchung ist noch nicht abgeschlossen; "
                   "das geschieht beim nächsten Start"));
            return false;
    }
    // Reached only if the outcome is none of the values listed above; it then counts as no change.
    return false;
}

}  // namespace mardun
