/*
 * Books a dividend on the current holding. A form collects gross amount, date and withheld taxes
 * in a DividendForm, which each accepted field updates and a preview line reflects at once. A
 * cross-field check guards the commit, and the finished form becomes a Booking that is handed on
 * for writing. Nothing is booked when the form is cancelled, and the screen is redrawn only after
 * a successful booking.
 */
#include "mainscreen/dividend_dialog.h"

#include <optional>
#include <string>

#include "calendar/calendar.h"
#include "core/booking.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "mainscreen/booking_form.h"
#include "mainscreen/holding_dialog.h"
#include "mainscreen/main_view.h"
#include "platform/cp850.h"
#include "platform/sound.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 10;
constexpr int kPreviewRow = 8;
// Betrag (the gross amount, EUR), Datum (date), Steuern (what the bank withheld, EUR:
// KapESt, Soli, church tax and foreign tax). The holding counts the net amount.
const std::vector<BookingFormField> kFields = {
    {4, 10, "EUR, brutto"}, {5, 10, ""}, {6, 10, "EUR, einbehalten"}};

// A refused text leaves the value taken earlier in place, so valid is what keeps the preview from
// showing a stale result.
struct DividendForm {
    long double amount = 0;
    long double withheld = 0;
    std::int32_t date = 0;
    bool amount_typed = false;  // the amount field holds a valid amount
    bool valid = true;          // false while a field holds a refused text
};

// Takes a typed field, or says why it cannot be taken.
std::optional<std::string> TakeField(DividendForm& d, int f, const std::string& typed) {
    const BookingFormField& field = kFields[static_cast<std::size_t>(f)];
    if (f == 0) {
        // Zero is refused here already, whereas the tax field accepts it, since a dividend may
        // arrive without deductions.
        const auto value = ParseTypedAmount(typed);
        if (!value) return Cp(kRefusedAmount);
        if (*value <= 0) return Cp("Betrag muss größer als 0 sein");
        d.amount = *value;
        d.amount_typed = true;
        ShowFormField(field, RealText(d.amount, 10, 2));
        return std::nullopt;
    }
    if (f == 2) {
        const auto value = ParseTypedAmount(typed);
        if (!value) return Cp(kRefusedAmount);
        if (*value < 0) return Cp("Steuern dürfen nicht negativ sein");
        d.withheld = *value;
        ShowFormField(field, RealText(d.withheld, 10, 2));
        return std::nullopt;
    }
    const std::string date = NormalizeDateText(typed);
    if (date.empty()) return Cp(kRefusedDate);
    ShowFormField(field, date);
    // The normalized text has fixed positions: "05.06.2024" gives day 05 at 0, month 06 at 3 and
    // year 2024 at 6.
    d.date = DayNumber(ValInt(date.substr(0, 2)).value_or(0), ValInt(date.substr(3, 2)).value_or(0),
                       ValInt(date.substr(6, 4)).value_or(0));
    return std::nullopt;
}

// What the dividend adds per unit after the taxes, as the holding will count it; a dash
// while the amount is not typed or a field is refused.
void ShowPreview(const TAktie& a, const DividendForm& d) {
    std::optional<std::string> per_unit;
    // With 100.00 gross, 25.00 withheld and 50 units the line shows 1.5000; the unit test also
    // prevents a division by zero.
    if (d.valid && d.amount_typed && UnitsMillionths(a) > 0) {
        per_unit = RealText((d.amount - d.withheld) / Units(a), 0, 4);
    }
    std::string line = Cp("Je Stück ") + PreviewAmount(per_unit, 10) + " EUR";
    // Padding to 60 characters overwrites whatever a longer earlier preview left on the row.
    line.resize(kWidth - 4, ' ');
    WriteXY(2, kPreviewRow, line, Config.ColorKaufenHi);
}

// Returns the index in kFields of the first field that fails, after showing the reason, or -1 when
// all three agree. It repeats the single-field rules because an amount that was never typed is
// still 0 here.
int CheckDividend(const TAktie& a, const DividendForm& d) {
    if (d.amount <= 0) {
        ShowBookingError(Cp("Betrag muss größer als 0 sein"));
        return 0;
    }
    if (d.date < a.Kaufdatum || d.date > Today()) {
        ShowBookingError("Datum: nicht vor dem Kauf (" + FormatDate("DD.MM.YYYY", a.Kaufdatum) +
                         ") und nicht in der Zukunft");
        return 1;
    }
    // Taxes equal to the amount are refused too, so the net stays above zero: 25.00 withheld from
    // 25.00 fails, 24.99 passes.
    if (d.withheld < 0 || d.withheld >= d.amount) {
        ShowBookingError(Cp("Steuern: nicht negativ und kleiner als der Betrag"));
        return 2;
    }
    return -1;
}

// Amount and taxes are each rounded to cents before they enter the booking; tage counts the days
// from purchase to dividend, 0 on the purchase day itself.
Booking DividendBooking(const TAktie& a, const DividendForm& d) {
    Booking b = DividendBookingOf(a, RoundCents(d.amount), RoundCents(d.withheld));
    b.date = BookingDateOf(d.date);
    b.depot = DepotName(CurrentDepot);
    b.tage = d.date - a.Kaufdatum;
    return b;
}

// Date and taxes start with usable values, today and 0.00, so only the amount has to be typed.
// Empty when the form was left without booking.
std::optional<DividendForm> EnterDividend(const TAktie& a) {
    OpenCenteredWindow(kWidth, kHeight, 0, Config.ColorKaufen, "[Dividende buchen]");
    WriteXY(2, 1, (a.WKN + " " + a.Name).substr(0, kWidth - 4), Config.ColorKaufenHi);
    WriteXY(2, 2, "Bestand " + UnitsText(Units(a), 0) + Cp(" Stück"), Config.ColorKaufen);
    WriteXY(2, 4, "    Betrag:", Config.ColorKaufen);
    WriteXY(2, 5, "     Datum:", Config.ColorKaufen);
    WriteXY(2, 6, "   Steuern:", Config.ColorKaufen);
    for (const BookingFormField& field : kFields) ShowFormHint(field);
    WriteXY(2, kHeight - 1, "Buchen mit Strg-Enter, Esc = Abbruch, F1 = Tasten",
            Config.ColorKaufenHi);
    DividendForm d;
    d.date = Today();
    ShowFormField(kFields[0], "");
    ShowFormField(kFields[1], FormatDate("DD.MM.YYYY", d.date));
    ShowFormField(kFields[2], RealText(d.withheld, 10, 2));
    ShowPreview(a, d);
    const bool booked = RunBookingForm(
        kFields,
        [&](int f, const std::string& typed) {
            auto refusal = TakeField(d, f, typed);
            // Must be set before the preview is drawn, which reads it to choose between figure and
            // dash.
            d.valid = !refusal;
            ShowPreview(a, d);
            return refusal;
        },
        [&] { return CheckDividend(a, d); });
    CloseWindow();
    if (!booked) return std::nullopt;
    return d;
}

}  // namespace

RedrawSet BookDividend() {
    const int pos = MainView.CurrentIndex;
    // Watched holdings are turned away even if they carry a unit count.
    if (Holding(pos).Beobachten || UnitsMillionths(Holding(pos)) <= 0) {
        ErrorBeep();  // no units, no dividend
        return kRedrawNothing;
    }
    const std::optional<DividendForm> dividend = EnterDividend(Holding(pos));
    if (!dividend) return kRedrawNothing;
    if (!BookWithWindows(DividendBooking(Holding(pos), *dividend), pos)) return kRedrawNothing;
    return kRedrawRow | kRedrawTotals | kRedrawDetails;
}

}  // namespace mardun
