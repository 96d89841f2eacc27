#include "mainscreen/info_window.h"

#include <string>

#include "calendar/calendar.h"
#include "core/all_returns.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/number_text.h"
#include "platform/cp850.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// "+12.50%" then the amount: percent and EUR side by side in one value column. In
// discreet mode the amount is left out, as the table leaves out the gain in EUR and
// keeps the percentages.
std::string InfoValue(long double percent, long double amount, bool discreet) {
    const std::string shown_percent = FitText(SignedText(percent, 8, 2), 8) + "%";
    if (discreet) return shown_percent;
    return shown_percent + FitText(SignedText(amount, 11, 2), 11) + " EUR";
}

constexpr int kWidth = 55;
constexpr int kValueCol = 30;

// The returns since the purchase, below the price distances: the rates are shown in
// discreet mode too (they tell no amount), the amounts are blanked as the table's are.
void ShowReturns(int pos, int row) {
    AllReturns storage;
    const std::optional<HoldingReturns> h = CurrentHoldingReturns(pos, Today(), storage);
    const std::uint8_t hi = Config.ColorKaufenHi;
    const std::uint8_t lo = Config.ColorKaufen;
    if (!h) {
        WriteXY(2, row, Cp("Rendite: keine (Beobachtung)"), hi);
        return;
    }
    const Returns& r = h->figures.since;
    WriteXY(2, row, "Rendite seit dem Kauf:", hi);
    WriteXY(kValueCol, row, IntText(r.days) + " Tage", lo);
    WriteXY(2, row + 1, "IZF p.a.:", hi);
    WriteXY(kValueCol, row + 1, IzfText(r), lo);
    WriteXY(2, row + 2, "TTWROR:", hi);
    WriteXY(kValueCol, row + 2, ReturnText(r.ttwror) + "  p.a. " + TtwrorPerYearText(r), lo);
    WriteXY(2, row + 3, "Dividenden, realisiert:", hi);
    if (!Config.DiskretMode) {
        WriteXY(kValueCol, row + 3,
                RealText(r.dividends, 0, 2) + "  " + SignedText(r.realised, 0, 2) + " EUR", lo);
    }
    // Why a figure is missing, else what the mark means.
    std::string note;
    if (!r.izf || !r.ttwror) {
        note = std::string(kNoFigure) + " " +
               (r.reason.empty() ? "die Zahlungen ergeben keinen Zinssatz" : r.reason);
    } else if (r.under_a_year) {
        note = std::string(kUnderAYearMark) + " unter einem Jahr: hochgerechnet, keine Prognose";
    }
    WriteXY(2, row + 4, note.substr(0, kWidth - 4), lo);
}

}  // namespace

void InfoWindow(int pos) {
    const TAktie& a = Holding(pos);
    const long double kurs = a.Kurs;
    const long double hoch = a.Hoechstkurs;  // Hoechstkurs: highest price
    const long double tief = a.Tiefstkurs;   // Tiefstkurs: lowest price
    // Amounts are for the whole holding in EUR (Faktor: EUR per unit of the currency,
    // Units: units held, a fraction of a unit included).
    const long double to_eur = static_cast<long double>(a.Faktor) * Units(a);

    struct Line {
        const char* label;
        long double percent;
        long double amount;
    };
    const Line lines[] = {
        {"Abweichung von Höchstkurs:", ProzentAenderung(hoch, kurs), (kurs - hoch) * to_eur},
        {"Abweichung von Tiefstkurs:", ProzentAenderung(tief, kurs), (kurs - tief) * to_eur},
        {"Differenz Hoch-Tiefstkurs:", ProzentAenderung(tief, hoch), (hoch - tief) * to_eur},
    };

    OpenCenteredWindow(kWidth, 10, 0, Config.ColorKaufen, "[Aktien-Info]");
    int row = 1;
    for (const Line& line : lines) {
        WriteXY(2, row, Cp(line.label), Config.ColorKaufenHi);
        WriteXY(30, row, InfoValue(line.percent, line.amount, Config.DiskretMode),
                Config.ColorKaufen);
        ++row;
    }
    ShowReturns(pos, row + 1);
    WaitForKey();
    CloseWindow();
}

}  // namespace mardun
