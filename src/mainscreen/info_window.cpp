#include "mainscreen/info_window.h"

#include <iterator>
#include <string>

#include "calendar/calendar.h"
#include "core/all_returns.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/number_text.h"
#include "core/securities.h"
#include "core/tax.h"
#include "core/tax_sources.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "platform/sound.h"
#include "screen/key_reader.h"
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

// What the holding is for the tax, below the returns: its kind (Art) and for a fund
// whether it distributes or accumulates (Ertrag), kept in "Wertpapiere.csv" under the
// holding's WKN. Key A steps through the kinds, key E switches the Ertrag of a fund;
// each change is saved at once.
constexpr int kKindRow = 10;

struct KindState {
    SecuritiesFile file;
    SecurityType type;
    bool set = false;     // the table names the kind; else the default is shown
    std::string warning;  // why the last change was not saved
};

void DrawKind(const TAktie& a, const KindState& k) {
    const std::uint8_t hi = Config.ColorKaufenHi;
    const std::uint8_t lo = Config.ColorKaufen;
    for (int row = kKindRow; row <= kKindRow + 1; ++row) {
        WriteXY(1, row, std::string(kWidth - 2, ' '), lo);
    }
    const bool keyed = !a.WKN.empty();
    WriteXY(2, kKindRow, keyed ? "Art (Taste A):" : "Art:", hi);
    WriteXY(kValueCol, kKindRow, SecurityKindText(k.type.kind) + (k.set ? "" : " (Vorgabe)"), lo);
    if (!k.warning.empty()) {
        WriteXY(2, kKindRow + 1, k.warning.substr(0, kWidth - 4), Config.ColorWarn);
    } else if (!keyed) {
        // The table knows a security by its WKN; a holding without one has no line.
        WriteXY(2, kKindRow + 1, "ohne WKN nicht einstellbar (Wertpapiere.csv)", lo);
    } else if (IsFund(k.type.kind)) {
        WriteXY(2, kKindRow + 1, "Ertrag (Taste E):", hi);
        WriteXY(kValueCol, kKindRow + 1, FundIncomeText(k.type.accumulating), lo);
    }
}

// The kind after kind in the order of the list, the last followed by the first.
SecurityKind NextKind(SecurityKind kind) {
    const auto count = std::size(kAllSecurityKinds);
    for (std::size_t k = 0; k < count; ++k) {
        if (kAllSecurityKinds[k] == kind) return kAllSecurityKinds[(k + 1) % count];
    }
    return kAllSecurityKinds[0];
}

// Keys A and E until another key closes the window.
void EditKind(const TAktie& a) {
    KindState k;
    if (!a.WKN.empty()) k.file = ReadSecurities();
    k.type = HoldingSecurityType(k.file.table, a, &k.set);
    DrawKind(a, k);
    for (;;) {
        const Key key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
        if (a.WKN.empty() || !(key.Is('A') || key.Is('E'))) return;
        if (key.Is('E') && !IsFund(k.type.kind)) {
            ErrorBeep();  // a share or a bond has no Ertrag to choose
            continue;
        }
        SecurityType next = k.type;
        if (key.Is('A')) {
            next.kind = NextKind(k.type.kind);
            if (!IsFund(next.kind)) next.accumulating = false;
        } else {
            next.accumulating = !next.accumulating;
        }
        if (!k.file.readable) {
            k.warning = "Wertpapiere.csv unlesbar: nicht gespeichert";
        } else if (!SetSecurityType(k.file.table, a.WKN, next)) {
            k.warning = "WKN " + a.WKN + " passt nicht in Wertpapiere.csv";
        } else if (const int err = SaveSecurities(k.file); err != 0) {
            // The table in memory keeps the change; the next key tries the save again.
            k.warning = "Wertpapiere.csv nicht gespeichert: Fehler " + IntText(err);
            k.type = next;
            k.set = true;
        } else {
            k.warning.clear();
            k.type = next;
            k.set = true;
        }
        if (!k.warning.empty()) ErrorBeep();
        DrawKind(a, k);
    }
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

    OpenCenteredWindow(kWidth, 12, 0, Config.ColorKaufen, "[Aktien-Info]");
    int row = 1;
    for (const Line& line : lines) {
        WriteXY(2, row, Cp(line.label), Config.ColorKaufenHi);
        WriteXY(30, row, InfoValue(line.percent, line.amount, Config.DiskretMode),
                Config.ColorKaufen);
        ++row;
    }
    ShowReturns(pos, row + 1);
    EditKind(a);
    CloseWindow();
}

}  // namespace mardun
