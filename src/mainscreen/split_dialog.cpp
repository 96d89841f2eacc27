#include "mainscreen/split_dialog.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/grouped_number.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "platform/cp850.h"
#include "screen/key_reader.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kRatioRow = 2;
constexpr int kRatioWidth = 3;
constexpr int kFieldCols[2] = {36, 43};  // A, then B

// A part of the ratio: a whole number above zero, or nothing.
std::optional<int> RatioPart(const std::string& text) {
    const std::optional<std::int32_t> n = ValInt(Trim(text));
    if (!n || *n <= 0) return std::nullopt;
    return *n;
}

// The ratio entry; nothing when it was cancelled with Esc.
std::optional<long double> EnterFactor() {
    std::string texts[2];  // what each field holds, without trailing blanks
    int f = 0;
    // A refused part comes back selected, as in the other forms: the first key typed
    // replaces it.
    EditStart start = EditStart::kPlain;
    for (;;) {
        const EditResult result =
            EditField(kFieldCols[f], kRatioRow, Config.ColorNormal, kRatioWidth, false, {}, start);
        start = EditStart::kSelected;  // unless the part is taken below
        if (result.outcome == EditOutcome::kEsc) return std::nullopt;
        texts[f] = result.text;
        if (SavesForm(result.outcome)) {
            // Both parts must be valid; otherwise on at the first one that is not.
            if (!RatioPart(texts[0])) {
                f = 0;
            } else if (!RatioPart(texts[1])) {
                f = 1;
            } else {
                return static_cast<long double>(*RatioPart(texts[0])) / *RatioPart(texts[1]) + 1;
            }
            continue;
        }
        // A part that is no whole number above zero is edited again at once.
        if (RatioPart(texts[f])) {
            f = 1 - f;
            start = EditStart::kPlain;
        }
    }
}

}  // namespace

std::string SplitFactorText(long double factor) {
    const long double thousandths = std::round(std::fabs(factor) * 1000);
    const auto whole = static_cast<std::int64_t>(thousandths / 1000);
    const auto frac =
        static_cast<std::int64_t>(thousandths - static_cast<long double>(whole) * 1000);
    return (factor < 0 ? "-" : "") + (whole == 0 ? std::string("0") : GroupedText(whole)) + "." +
           ZeroPad(frac, 3);
}

void ApplySplit(int pos, long double factor) {
    TAktie& a = Holding(pos);
    a.Stueckpreis = a.Stueckpreis / factor;
    // Rounded half away from zero; a count beyond the record's range stays at its edge.
    const long double units = std::round(static_cast<long double>(a.Stueckzahl) * factor);
    const long double lo = std::numeric_limits<std::int32_t>::min();
    const long double hi = std::numeric_limits<std::int32_t>::max();
    a.Stueckzahl = static_cast<std::int32_t>(units < lo ? lo : units > hi ? hi : units);
    a.Hoechstkurs = a.Hoechstkurs / factor;
    a.Tiefstkurs = a.Tiefstkurs / factor;
    a.Dividende = a.Dividende / factor;
    // Kurs (price) and Vortag (previous close) stay: the next quotes come split already.
}

bool SplitDialog(int pos) {
    OpenCenteredWindow(55, 10, 0, Config.ColorKaufen, "[Aktien-Split]");
    WriteXY(2, kRatioRow, Cp("Aktien-Split Verhältnis eingeben: "), Config.ColorKaufen);
    WriteXY(kFieldCols[0], kRatioRow, RepeatChar(' ', kRatioWidth), Config.ColorNormal);
    WriteXY(40, kRatioRow, "zu", Config.ColorKaufen);
    WriteXY(kFieldCols[1], kRatioRow, RepeatChar(' ', kRatioWidth), Config.ColorNormal);
    WriteXY(2, 3, "3 zu 1 heisst 3 neue pro 1 vorhandene (Faktor = 4)", Config.ColorKaufenHi);
    WriteXY(2, 4, "Eingabe mit Ctrl-Enter abschliessen, Abbruch mit Esc", Config.ColorKaufenHi);

    const std::optional<long double> factor = EnterFactor();
    bool applied = false;
    if (factor) {
        WriteXY(2, 6, "Faktor = ", Config.ColorKaufen);
        WriteXY(11, 6, SplitFactorText(*factor), Config.ColorKaufenHi);
        // The editor left its own attribute current; the OK line is in the window's.
        SetCurrentAttr(Config.ColorKaufen);
        WriteHotText(2, 7, "OK (E^n^t^e^r^)  Abbruch (E^s^c^)", Config.ColorKaufenHi);
        Key key;
        do {
            key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
        } while (!key.Is(13) && !key.Is(27));
        applied = key.Is(13);
    }
    CloseWindow();
    if (applied) ApplySplit(pos, *factor);
    DiscardPendingKeys();
    return applied;
}

}  // namespace mardun
