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
// Stückzahl (units), Kurs (price per unit), Datum (date), Gebühren (fees, EUR).
const std::vector<BookingFormField> kFields = {{4, 10}, {5, 10}, {6, 10}, {7, 10}};
constexpr int kPreviewRow = 9;

struct SaleForm {
    std::int32_t units = 0;
    long double price = 0;
    std::int32_t date = 0;
    long double fees = 0;
};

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

// Takes a typed field as the holding form does: a number that is no number leaves the
// value and the typed text alone.
void TakeField(SaleForm& s, int f, const std::string& typed) {
    const BookingFormField& field = kFields[static_cast<std::size_t>(f)];
    bool taken = false;
    if (f == 0) {
        const auto n = ValInt(typed);
        if (n) s.units = *n;
        taken = n.has_value();
    } else if (f == 2) {
        const std::string date = NormalizeDateText(typed);
        ShowFormField(field, date);
        if (!date.empty()) {
            s.date = DayNumber(ValInt(date.substr(0, 2)).value_or(0),
                               ValInt(date.substr(3, 2)).value_or(0),
                               ValInt(date.substr(6, 4)).value_or(0));
        }
    } else {
        const auto value = ValReal(typed);
        if (value) (f == 1 ? s.price : s.fees) = *value;
        taken = value.has_value();
    }
    if (taken) ShowFormField(field, FieldText(s, f));
}

// The figures of the sale as the form stands, or a blank line while it is no sale.
void ShowPreview(const TAktie& a, const SaleForm& s) {
    std::string line;
    if (s.units >= 1 && s.units <= a.Stueckzahl) {
        const SaleAmounts x = ComputeSale(a, s.units, s.price, s.fees);
        line = Cp("Erlös ") + RealText(x.erloes, 0, 2) + "  Einstand " +
               RealText(x.einstand, 0, 2) + "  Gewinn " + SignedText(x.gewinn, 0, 2) + " EUR";
    }
    line.resize(kWidth - 4, ' ');
    WriteXY(2, kPreviewRow, line, Config.ColorKaufenHi);
}

// The field to correct (after its error window), or -1.
int CheckSale(const TAktie& a, const SaleForm& s) {
    if (s.units < 1 || s.units > a.Stueckzahl) {
        ShowBookingError(Cp("Stückzahl: 1 bis ") + IntText(a.Stueckzahl));
        return 0;
    }
    if (s.price < 0) {
        ShowBookingError("Kurs darf nicht negativ sein");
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
    const std::string hints[] = {"von " + IntText(a.Stueckzahl), a.Waehrung + Cp(" je Stück"),
                                 "Verkaufsdatum", "EUR"};
    SaleForm s;
    s.units = a.Stueckzahl;
    s.price = a.Kurs;
    s.date = Today();
    s.fees = a.Gebuehr1 + a.Gebuehr3;
    for (int f = 0; f < 4; ++f) {
        const BookingFormField& field = kFields[static_cast<std::size_t>(f)];
        WriteXY(2, field.row, Cp(labels[f]), Config.ColorKaufen);
        WriteXY(25, field.row, hints[f], Config.ColorKaufen);
        ShowFormField(field, FieldText(s, f));
    }
    WriteXY(2, kHeight - 1, "Buchen mit Strg-Enter, Esc = Abbruch, F1 = Tasten",
            Config.ColorKaufenHi);
    ShowPreview(a, s);
    const bool booked = RunBookingForm(
        kFields,
        [&](int f, const std::string& typed) {
            TakeField(s, f, typed);
            ShowPreview(a, s);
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
    // The journal first: should the save below fail, the sale is still on record.
    if (!RecordBooking(SaleBooking(Holding(pos), *sale))) return kRedrawNothing;
    if (sale->units == Holding(pos).Stueckzahl) {
        EraseHolding(pos);
        SaveDepot();
        WriteWGetCmd();  // one holding fewer to fetch quotes for
        return kRedrawDepot;
    }
    ApplySale(Holding(pos), sale->units);
    SaveDepot();
    return kRedrawRow | kRedrawTotals | kRedrawDetails;
}

}  // namespace mardun
