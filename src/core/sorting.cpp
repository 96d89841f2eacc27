#include "core/sorting.h"

#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/number_text.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

// The quicksort every order uses. KeyOf computes a holding's key; Before(a, b) says
// that key a comes before key b in the wanted direction. Every key is computed once,
// before the sort, and moves with its holding: a key built anew at every comparison
// (upper-cased texts, each a new string) cost more than the comparisons themselves.
// The comparisons and exchanges are those of computing the keys each time, so the
// order, ties included, is the same. The pivot key is a copy, so exchanges do not
// change it.
template <typename Key, typename Before>
void QuickSort(int lo, int hi, std::vector<Key>& keys, int base, Before before) {
    int i = lo;
    int j = hi;
    const Key x = keys[static_cast<std::size_t>((lo + hi) / 2 - base)];
    const auto key = [&keys, base](int at) -> const Key& {
        return keys[static_cast<std::size_t>(at - base)];
    };
    do {
        while (before(key(i), x)) ++i;
        while (before(x, key(j))) --j;
        if (i <= j) {
            std::swap(Holding(i), Holding(j));
            std::swap(keys[static_cast<std::size_t>(i - base)],
                      keys[static_cast<std::size_t>(j - base)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) QuickSort(lo, j, keys, base, before);
    if (i < hi) QuickSort(i, hi, keys, base, before);
}

template <typename KeyOf, typename Before>
void Sort(int lo, int hi, KeyOf key_of, Before before) {
    if (lo >= hi) return;
    using Key = std::decay_t<decltype(key_of(Holding(lo)))>;
    std::vector<Key> keys;
    keys.reserve(static_cast<std::size_t>(hi - lo + 1));
    for (int at = lo; at <= hi; ++at) keys.push_back(key_of(Holding(at)));
    QuickSort(lo, hi, keys, lo, before);
}

// Character codes compared as unsigned bytes: umlauts (0x80 and up) sort after letters.
bool TextBefore(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

void SortByWknBoerse(int lo, int hi) {
    Sort(
        lo, hi, [](const TAktie& a) { return UpperCp850(a.WKN) + UpperCp850(a.Boerse); },
        TextBefore);
}

void SortBySymbol(int lo, int hi) {
    Sort(
        lo, hi, [](const TAktie& a) { return UpperCp850(a.Symbol); }, TextBefore);
}

void SortByKaufdatum(int lo, int hi) {
    Sort(
        lo, hi, [](const TAktie& a) { return a.Kaufdatum; },
        [](std::int32_t a, std::int32_t b) { return a < b; });
}

void SortByWaehrung(int lo, int hi) {
    Sort(
        lo, hi, [](const TAktie& a) { return a.Waehrung; }, TextBefore);
}

void SortByVortagProzent(int lo, int hi) {
    Sort(
        lo, hi, [](const TAktie& a) { return ProzentAenderung(a.Vortag, a.Kurs); },
        [](long double a, long double b) { return a > b; });
}

void SortByGewinnProzent(int lo, int hi) {
    // GewinnProzent works by position; the record is found by address in the list.
    Sort(
        lo, hi,
        [](const TAktie& a) {
            const int pos = static_cast<int>(&a - Holdings.data()) + 1;
            return GewinnProzent(pos);
        },
        [](long double a, long double b) { return a > b; });
}

namespace {

constexpr std::array<SortOrder, 4> kOrders = {{
    {1, 'W', "W^KN + Name", SortByWknBoerse},
    {2, 'K', "K^aufdatum", SortByKaufdatum},              // Kaufdatum: purchase date
    {3, 'V', "V^ortagesänderung", SortByVortagProzent},   // change since the day before
    {4, 'G', "G^ewinn in Prozent", SortByGewinnProzent},  // gain in percent
}};

}  // namespace

std::span<const SortOrder> SortOrders() {
    return kOrders;
}

const SortOrder* FindSortOrder(int mode) {
    for (const SortOrder& order : kOrders) {
        if (order.mode == mode) return &order;
    }
    return nullptr;
}

void ApplySortSetting() {
    if (const SortOrder* order = FindSortOrder(Config.SortMode)) order->sort(1, HoldingCount());
}

}  // namespace mardun
