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
constexpr int kHeight = 11;
constexpr int kPreviewRow = 9;
// The amounts of the preview: each in a field of its own, as the table has them.
constexpr int kAmountWidth = 10;

struct SaleForm {
    std::int32_t units = 0;
    long double price = 0;
    std::int32_t date = 0;
    long double fees = 0;
    bool valid = true;  // false while a field holds a refused text
};

// Stückzahl (units), Kurs (price per unit), Datum (date), Gebühren (fees, EUR).
std::vector<BookingFormField> SaleFields(const TAktie& a) {
    return {{4, 10, "von " + IntText(a.Stueckzahl)},
            {5, 10, a.Waehrung + Cp(" je Stück")},
            {6, 10, "Verkaufsdatum"},
            {7, 10, "EUR"}};
}

std::string FieldText(const SaleForm& s, int f) {
    switch (f) {
        case 0:
            return IntWidthText(s.units, 10);
        case 1:
            return RealText(s.price, 10, 2);
        case 2:
            return FormatDate("DD.MM.YYYY", s.date);
        default:
            return RealText(s.fees, 10, 2);
    }
}

// Takes a typed field, or says why it cannot be taken: a count that is no whole number
// or more than the holding has, a price that is no number or not above 0, fees that
// are no number or negative, a text that is no date.
std::optional<std::string> TakeField(const TAktie& a, SaleForm& s,
                                     const std::vector<BookingFormField>& fields, int f,
                                     const std::string& typed) {
    const BookingFormField& field = fields[static_cast<std::size_t>(f)];
    if (f == 0) {
        const auto n = ParseTypedCount(typed);
        if (!n) return Cp(kRefusedCount);
        if (*n < 1) return Cp("Mindestens 1 Stück");
        if (*n > a.Stueckzahl) {
            return Cp("Mehr als der Bestand: ") + IntText(*n) + " von " + IntText(a.Stueckzahl);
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
        (f == 1 ? s.price : s.fees) = *value;
    }
    ShowFormField(field, FieldText(s, f));
    return std::nullopt;
}

// The figures of the sale as the form stands; a dash for each while a field is refused
// or the price is none.
void ShowPreview(const TAktie& a, const SaleForm& s) {
    std::optional<std::string> erloes, einstand, gewinn;
    // A holding without a quote proposes 0.00, which is no price to sell at.
    if (s.valid && s.units >= 1 && s.units <= a.Stueckzahl && s.price > 0) {
        const SaleAmounts x = ComputeSale(a, s.units, s.price, s.fees);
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
    if (s.units < 1 || s.units > a.Stueckzahl) {
        ShowBookingError(Cp("Stückzahl: 1 bis ") + IntText(a.Stueckzahl));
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
    return -1;
}

Booking SaleBooking(const TAktie& a, const SaleForm& s) {
    const SaleAmounts x = ComputeSale(a, s.units, s.price, s.fees);
    Booking b;
    b.date = BookingDateOf(s.date);
    b.kind = BookingKind::kSale;
    b.depot = DepotName(CurrentDepot);
    b.wkn = a.WKN;
    b.symbol = a.Symbol;
    b.name = a.Name;
    b.units = s.units;
    b.kurs = s.price;
    b.waehrung = a.Waehrung;
    b.faktor = a.Faktor;
    b.erloes = x.erloes;
    b.einstand = x.einstand;
    b.gewinn = x.gewinn;
    b.tage = s.date - a.Kaufdatum;
    return b;
}

// The form; the sale when it was booked.
std::optional<SaleForm> EnterSale(const TAktie& a) {
    OpenCenteredWindow(kWidth, kHeight, 0, Config.ColorKaufen, "[Aktie verkaufen]");
    WriteXY(2, 1, (a.WKN + " " + a.Name).substr(0, kWidth - 4), Config.ColorKaufenHi);
    WriteXY(2, 2,
            "Bestand " + IntText(a.Stueckzahl) + Cp(" Stück, gekauft am ") +
                FormatDate("DD.MM.YYYY", a.Kaufdatum) + " zu " + RealText(a.Stueckpreis, 0, 2) +
                " " + a.Waehrung,
            Config.ColorKaufen);
    const char* labels[] = {" Stückzahl:", "      Kurs:", "     Datum:", "  Gebühren:"};
    const std::vector<BookingFormField> fields = SaleFields(a);
    SaleForm s;
    s.units = a.Stueckzahl;
    s.price = a.Kurs;
    s.date = Today();
    s.fees = a.Gebuehr1 + a.Gebuehr3;
    for (int f = 0; f < 4; ++f) {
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
    if (Holding(pos).Beobachten || Holding(pos).Stueckzahl <= 0) {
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
