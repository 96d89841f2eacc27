#include "mainscreen/booking_form.h"

#include "calendar/calendar.h"
#include "core/config.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "screen/error_window.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {

void ShowFormField(const BookingFormField& field, const std::string& text) {
    std::string cells = text.substr(0, static_cast<std::size_t>(field.width));
    cells.resize(static_cast<std::size_t>(field.width), ' ');
    WriteXY(kBookingFieldCol, field.row, cells, Config.FieldColor);
}

bool RunBookingForm(const std::vector<BookingFormField>& fields,
                    const std::function<void(int, const std::string&)>& take,
                    const std::function<int()>& check) {
    const int count = static_cast<int>(fields.size());
    int f = 0;
    // A field the check sent the user back to comes back selected, as in the holding
    // form: the first key typed replaces the wrong text.
    EditStart start = EditStart::kPlain;
    for (;;) {
        const BookingFormField& field = fields[static_cast<std::size_t>(f)];
        const EditResult result =
            EditField(kBookingFieldCol, field.row, Config.FieldColor, field.width, true, {}, start);
        start = EditStart::kPlain;
        if (result.outcome == EditOutcome::kEsc) return false;
        take(f, result.text);
        if (SavesForm(result.outcome)) {
            const int wrong = check();
            if (wrong < 0) return true;
            f = wrong;
            start = EditStart::kSelected;
            continue;
        }
        if (result.outcome == EditOutcome::kPrevious) {
            f = f == 0 ? count - 1 : f - 1;
        } else {
            f = f == count - 1 ? 0 : f + 1;
        }
    }
}

void ShowBookingError(const std::string& message) {
    ShowErrorWindow(60, 4, "[Fehler]", {{1, message, true}, {3, "Weiter mit beliebiger Taste"}});
}

bool RecordBooking(const Booking& b) {
    const int err = AppendBooking(b);
    if (err == 0) return true;
    ShowBookingError(Cp("Buchungen.csv nicht geschrieben: ") + FromUtf8(SystemErrorText(err)));
    return false;
}

BookingDate BookingDateOf(std::int32_t day_number) {
    const CalendarDate d = DayToDate(day_number);
    return {d.day, d.month, d.year};
}

}  // namespace mardun
