#include "core/listings.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/depot_store.h"

namespace mardun {
namespace {

// The holdings of each listing (Symbol and Waehrung), in list order, for the
// once-per-listing test: without it every test was a pass over the whole list, and a
// writer's loop over the list cost its square. Built on the first test after
// ClearMarks or a load, and built again whenever the list no longer fits it (another
// length, or a holding found at a place the index gives another listing).
struct ListingIndex {
    std::unordered_map<std::string, std::vector<int>> groups;
    std::size_t count = 0;
    bool valid = false;
};
ListingIndex g_listings;

// The length first, so that no Symbol and Waehrung pair spells another's key.
std::string ListingKey(const TAktie& a) {
    std::string key(1, static_cast<char>(a.Symbol.size()));
    key += a.Symbol;
    key += a.Waehrung;
    return key;
}

void BuildListingIndex() {
    g_listings.groups.clear();
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (!Holding(i).Symbol.empty()) g_listings.groups[ListingKey(Holding(i))].push_back(i);
    }
    g_listings.count = Holdings.size();
    g_listings.valid = true;
}

// The places of pos's listing, or nullptr when the index does not fit the list.
const std::vector<int>* ListingOf(int pos, const std::string& key) {
    if (!g_listings.valid || g_listings.count != Holdings.size()) return nullptr;
    const auto found = g_listings.groups.find(key);
    if (found == g_listings.groups.end()) return nullptr;
    const std::vector<int>& group = found->second;
    return std::binary_search(group.begin(), group.end(), pos) ? &group : nullptr;
}

// The holdings of group up to its first marked one (which the test looks at) still
// belong to the listing key: nothing changed the list under the index.
bool GroupFits(const std::vector<int>& group, const TAktie& me) {
    for (const int i : group) {
        const TAktie& c = Holding(i);
        if (c.Symbol != me.Symbol || c.Waehrung != me.Waehrung) return false;
        if (c.Markiert) break;
    }
    return true;
}

}  // namespace

bool IsDuplicateQuote(int pos) {
    const TAktie& me = Holding(pos);
    if (me.Symbol.empty()) return false;
    const std::string key = ListingKey(me);
    const std::vector<int>* group = ListingOf(pos, key);
    if (group == nullptr || !GroupFits(*group, me)) {
        BuildListingIndex();
        group = ListingOf(pos, key);
    }
    // As a pass over the list does: mark the listing's holdings in order until one that
    // is marked already. After the first test of a listing that is its first holding,
    // so every later test costs one look.
    for (const int i : *group) {
        TAktie& c = Holding(i);
        if (c.Markiert) return true;
        c.Markiert = true;
    }
    return false;
}

void ClearMarks(bool value) {
    for (TAktie& a : Holdings) a.Markiert = value;
    ForgetListings();  // every listing pass starts here: the list may have changed
}

void ForgetListings() {
    g_listings.valid = false;
}

}  // namespace mardun
