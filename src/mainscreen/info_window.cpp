#include "mainscreen/info_window.h"

#include <string>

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

}  // namespace

void InfoWindow(int pos) {
    const TAktie& a = Holding(pos);
    const long double kurs = a.Kurs;
    const long double hoch = a.Hoechstkurs;  // Hoechstkurs: highest price
    const long double tief = a.Tiefstkurs;   // Tiefstkurs: lowest price
    // Amounts are for the whole holding in EUR (Faktor: EUR per unit of the currency,
    // Stueckzahl: units held).
    const long double to_eur = static_cast<long double>(a.Faktor) * a.Stueckzahl;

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

    OpenCenteredWindow(55, 4, 0, Config.ColorKaufen, "[Aktien-Info]");
    int row = 1;
    for (const Line& line : lines) {
        WriteXY(2, row, Cp(line.label), Config.ColorKaufenHi);
        WriteXY(30, row, InfoValue(line.percent, line.amount, Config.DiskretMode),
                Config.ColorKaufen);
        ++row;
    }
    WaitForKey();
    CloseWindow();
}

}  // namespace mardun
