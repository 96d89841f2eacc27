#include "mainscreen/sort_menu.h"

#include <array>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "mainscreen/main_loop.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "screen/windows.h"

namespace mardun {
namespace {

using SortRoutine = void (*)(int lo, int hi);

// The menu lines with their keys, sort routines and the sort mode each one sets.
struct SortChoice {
    const char* text;
    int key;
    SortRoutine sort;
    int mode;
};
constexpr std::array<SortChoice, 5> kChoices = {{
    {"W^KN + Name", 'W', SortByWknBoerse, 1},
    {"K^aufdatum", 'K', SortByKaufdatum, 2},
    {"V^ortagesänderung", 'V', SortByVortagProzent, 3},
    {"G^ewinn in Prozent", 'G', SortByGewinnProzent, 4},
    {"E^s^c^ - zurück", kKeyEsc, nullptr, 0},
}};

const SortChoice* ChoiceOf(int ch) {
    for (const SortChoice& choice : kChoices) {
        if (choice.key == ch) return &choice;
    }
    return nullptr;
}

}  // namespace

bool SortMenu() {
    OpenCenteredWindow(30, 6, 0, Config.ColorKaufen, "[Aktien sortieren]");
    SetCurrentAttr(Config.ColorKaufen);
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
        WriteHotText(2, static_cast<int>(i) + 1, Cp(kChoices[i].text), Config.ColorKaufenHi);
    }
    // Extended keys are skipped whole: the scan code of Left (0x4B) is a "K".
    const SortChoice* choice = nullptr;
    while (choice == nullptr) {
        const int ch = ReadMainKey(false).ch;
        if (ch != 0) choice = ChoiceOf(ch);
    }
    if (choice->sort != nullptr) {
        choice->sort(1, HoldingCount());
        Config.SortMode = choice->mode;
    }
    CloseWindow();
    return choice->sort != nullptr;
}

}  // namespace mardun
