#include "mainscreen/sale_dialog.h"

#include <optional>
#include <string>

#include "calendar/calendar.h"
#include "core/booking.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "links/wget_cmd.h"
#include "mainscreen/booking_form.h"
#include "mainscreen/holding_dialog.h"
#include "mainscreen/main_view.h"
#include "platform/cp850.h"
#include "platform/sound.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 12;
constexpr int kPreviewRow = 10;
// The amounts of the preview: each in a field of its own, as the table has them.
constexpr int kAmountWidth = 10;

struct SaleForm {
    std::int64_t units = 0;  // millionths of a unit
    long double price = 0;
    std::int32_t date = 0;
    long double fees = 0;
    long double withheld = 0;  // taxes the bank kept on the sale
    bool valid = true;         // false while a field holds a refused text
};

// Stückzahl (units), Kurs (price per unit), Datum (date), Gebühren (fees, EUR), Steuern
// (the taxes the bank withheld, EUR).
std::vector<BookingFormField> SaleFields(const TAktie& a) {
    return {{4, 10, "von " + UnitsText(Units(a), 0)},
            {5, 10, a.Waehrung + Cp(" je Stück")},
            {6, 10, "Verkaufsdatum"},
            {7, 10, "EUR"},
            {8, 10, "EUR, von der Bank einbehalten"}};
}

long double MillionthsUnits(std::int64_t m) {
    return static_cast<long double>(m) / kMillionths;
}

long double UnitsOf(const SaleForm& s) {
    return MillionthsUnits(s.units);
}

std::string FieldText(const SaleForm& s, int f) {
    switch (f) {
        case 0:
            return UnitsFitText(UnitsOf(s), 10);
        case 1:
            return RealText(s.price, 10, 2);
        case 2:
            return FormatDate("DD.MM.YYYY", s.date);
        case 3:
            return RealText(s.fees, 10, 2);
        default:
            return RealText(s.withheld, 10, 2);
    }
}

// Takes a typed field, or says why it cannot be taken: a count that is no number, a
// fraction of a unit where the holding has whole units only, none, or more than the
// holding has, a price that is no number or not above 0, fees that are no number or
// negative, a text that is no date.
std::optional<std::string> TakeField(const TAktie& a, SaleForm& s,
                                     const std::vector<BookingFormField>& fields, int f,
                                     const std::string& typed) {
    const BookingFormField& field = fields[static_cast<std::size_t>(f)];
    if (f == 0) {
        const auto n = ParseTypedUnits(typed);
        // A holding of whole units is sold in whole units, as it was bought.
        const bool whole_only = a.Millionstel == 0;
        if (!n || (whole_only && *n % kMillionths != 0)) {
            return Cp(whole_only ? kRefusedCount : kRefusedUnits);
        }
        if (*n <= 0) {
            return Cp(whole_only ? "Mindestens 1 Stück" : "Stückzahl muss größer als 0 sein");
        }
        if (*n > UnitsMillionths(a)) {
            return Cp("Mehr als der Bestand: ") + UnitsText(MillionthsUnits(*n), 0) + " von " +
                   UnitsText(Units(a), 0);
        }
        s.units = *n;
    } else if (f == 2) {
        const std::string date = NormalizeDateText(typed);
        if (date.empty()) return Cp(kRefusedDate);
        s.date =
            DayNumber(ValInt(date.substr(0, 2)).value_or(0), ValInt(date.substr(3, 2)).value_or(0),
                      ValInt(date.substr(6, 4)).value_or(0));
    } else {
        const auto value = ParseTypedAmount(typed);
        if (!value) return Cp(kRefusedAmount);
        if (f == 1 && *value <= 0) return Cp("Kurs muss größer als 0 sein");
        if (f == 3 && *value < 0) return Cp("Gebühren dürfen nicht negativ sein");
        if (f == 4 && *value < 0) return Cp("Steuern dürfen nicht negativ sein");
        (f == 1 ? s.price : f == 3 ? s.fees : s.withheld) = *value;
    }
    ShowFormField(field, FieldText(s, f));
    return std::nullopt;
}

// The figures of the sale as the form stands; a dash for each while a field is refused
// or the price is none.
void ShowPreview(const TAktie& a, const SaleForm& s) {
    std::optional<std::string> erloes, einstand, gewinn;
    // A holding without a quote proposes 0.00, which is no price to sell at.
    if (s.valid && s.units > 0 && s.units <= UnitsMillionths(a) && s.price > 0) {
        const SaleAmounts x = ComputeSale(a, UnitsOf(s), s.price, s.fees);
        erloes = RealText(x.erloes, 0, 2);
        einstand = RealText(x.einstand, 0, 2);
        gewinn = SignedText(x.gewinn, 0, 2);
    }
    std::string line = Cp("Erlös ") + PreviewAmount(erloes, kAmountWidth) + "  Einstand " +
                       PreviewAmount(einstand, kAmountWidth) + "  Gewinn " +
                       PreviewAmount(gewinn, kAmountWidth) + " EUR";
    line.resize(kWidth - 4, ' ');
    WriteXY(2, kPreviewRow, line, Config.ColorKaufenHi);
}

// The field to correct (after its error window), or -1.
int CheckSale(const TAktie& a, const SaleForm& s) {
    if (s.units <= 0 || s.units > UnitsMillionths(a)) {
        ShowBookingError(Cp(a.Millionstel == 0 ? "Stückzahl: 1 bis " : "Stückzahl: über 0 bis ") +
                         UnitsText(Units(a), 0));
        return 0;
    }
    if (s.price <= 0) {
        ShowBookingError(Cp("Kurs muss größer als 0 sein"));
        return 1;
    }
    if (s.date < a.Kaufdatum || s.date > Today()) {
        ShowBookingError("Datum: nicht vor dem Kauf (" + FormatDate("DD.MM.YYYY", a.Kaufdatum) +
                         ") und nicht in der Zukunft");
        return 2;
    }
    if (s.fees < 0) {
        ShowBookingError(Cp("Gebühren dürfen nicht negativ sein"));
        return 3;
    }
    if (s.withheld < 0) {
        ShowBookingError(Cp("Steuern dürfen nicht negativ sein"));
        return 4;
    }
    return -1;
}

Booking SaleBooking(const TAktie& a, const SaleForm& s) {
    Booking b = SaleBookingOf(a, UnitsOf(s), s.price, s.fees);
    b.date = BookingDateOf(s.date);
    b.depot = DepotName(CurrentDepot);
    b.tage = s.date - a.Kaufdatum;
    b.withheld = RoundCents(s.withheld);
    return b;
}

// The form; the sale when it was booked.
std::optional<SaleForm> EnterSale(const TAktie& a) {
    OpenCenteredWindow(kWidth, kHeight, 0, Config.ColorKaufen, "[Aktie verkaufen]");
    WriteXY(2, 1, (a.WKN + " " + a.Name).substr(0, kWidth - 4), Config.ColorKaufenHi);
    WriteXY(2, 2,
            "Bestand " + UnitsText(Units(a), 0) + Cp(" Stück, gekauft am ") +
                FormatDate("DD.MM.YYYY", a.Kaufdatum) + " zu " + RealText(a.Stueckpreis, 0, 2) +
                " " + a.Waehrung,
            Config.ColorKaufen);
    const char* labels[] = {
        " Stückzahl:", "      Kurs:", "     Datum:", "  Gebühren:", "   Steuern:"};
    const std::vector<BookingFormField> fields = SaleFields(a);
    SaleForm s;
    s.units = UnitsMillionths(a);
    s.price = a.Kurs;
    s.date = Today();
    s.fees = a.Gebuehr1 + a.Gebuehr3;
    for (int f = 0; f < 5; ++f) {
        const BookingFormField& field = fields[static_cast<std::size_t>(f)];
        WriteXY(2, field.row, Cp(labels[f]), Config.ColorKaufen);
        ShowFormHint(field);
        ShowFormField(field, FieldText(s, f));
    }
    WriteXY(2, kHeight - 1, "Buchen mit Strg-Enter, Esc = Abbruch, F1 = Tasten",
            Config.ColorKaufenHi);
    ShowPreview(a, s);
    const bool booked = RunBookingForm(
        fields,
        [&](int f, const std::string& typed) {
            auto refusal = TakeField(a, s, fields, f, typed);
            s.valid = !refusal;
            ShowPreview(a, s);
            return refusal;
        },
        [&] { return CheckSale(a, s); });
    CloseWindow();
    if (!booked) return std::nullopt;
    return s;
}

}  // namespace

RedrawSet SellHolding() {
    const int pos = MainView.CurrentIndex;
    if (Holding(pos).Beobachten || UnitsMillionths(Holding(pos)) <= 0) {
        ErrorBeep();  // a watch-only line holds nothing to sell
        return kRedrawNothing;
    }
    const std::optional<SaleForm> sale = EnterSale(Holding(pos));
    if (!sale) return kRedrawNothing;
    const int count = HoldingCount();
    if (!BookWithWindows(SaleBooking(Holding(pos), *sale), pos)) return kRedrawNothing;
    if (HoldingCount() < count) {
        WriteWGetCmd();  // all units sold: one holding fewer to fetch quotes for
        return kRedrawDepot;
    }
    return kRedrawRow | kRedrawTotals | kRedrawDetails;
}

}  // namespace mardun
