#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "core_test_util.h"

namespace mardun {
namespace {

class Sorting : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDepotStore();
        ResetConfig();
    }
    void TearDown() override { ResetDepotStore(); }

    static TAktie Named(const std::string& name) {
        TAktie a = testing::MakeHolding({.waehrung = "", .name = name});
        a.Depot = 0;
        return a;
    }
    static std::string Names() {
        std::string s;
        for (const auto& a : Holdings) s += a.Name;
        return s;
    }
};

// Equal keys end where this quicksort leaves them, not in input order: worked out
// by hand for the keys 2 1 2 1 2.
TEST_F(Sorting, EqualKeysEndInTheQuicksortsOrder) {
    const int days[] = {2, 1, 2, 1, 2};
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        TAktie a = Named(names[i]);
        a.Kaufdatum = days[i];
        AppendHolding(a);
    }
    SortByKaufdatum(1, HoldingCount());
    EXPECT_EQ(Names(), "dbeac");
}

TEST_F(Sorting, WknBoerseComparesTheJoinedUpperCaseText) {
    struct {
        const char* wkn;
        const char* boerse;
        const char* name;
    } rows[] = {
        {"12345", "F", "x"},  // "12345F" after "123456": the sixth characters are F and 6
        {"123456", "", "y"}, {"abc", "be", "l"},  // lower case sorts like upper case
        {"ABC", "BA", "u"},  {"", "F", "f"},      // no WKN: ordered by the exchange alone
        {"\x84", "", "z"},                        // ä upper-cases to Ä (0x8E), after the letters
    };
    for (const auto& r : rows) {
        TAktie a = Named(r.name);
        a.WKN = r.wkn;
        a.Boerse = r.boerse;
        AppendHolding(a);
    }
    SortByWknBoerse(1, HoldingCount());
    EXPECT_EQ(Names(), "yxulfz");
}

TEST_F(Sorting, CurrencyIsCaseSensitiveSymbolIsNot) {
    for (auto [cur, sym, name] :
         {std::tuple{"usd", "msft", "1"}, {"USD", "IBM", "2"}, {"EUR", "aapl", "3"}}) {
        TAktie a = Named(name);
        a.Waehrung = cur;
        a.Symbol = sym;
        AppendHolding(a);
    }
    SortByWaehrung(1, HoldingCount());
    EXPECT_EQ(Names(), "321");
    SortBySymbol(1, HoldingCount());
    EXPECT_EQ(Names(), "321");
}

TEST_F(Sorting, PriceOrdersAreDescendingAndZeroPriceGainsSitInTheMiddle) {
    struct {
        long double preis, kurs, vortag;
        const char* name;
    } rows[] = {{10, 12, 10, "w"}, {10, 8, 10, "l"}, {0, 50, 25, "z"}, {10, 10, 5, "d"}};
    for (const auto& r : rows) {
        TAktie a = Named(r.name);
        a.Stueckpreis = r.preis;
        a.Kurs = r.kurs;
        a.Vortag = r.vortag;
        a.Stueckzahl = 1;
        AppendHolding(a);
    }
    Config.SortMode = 4;
    ApplySortSetting();
    // +20 %, then the two zeros (no price; 0 %) in the quicksort's order, then -20 %.
    EXPECT_EQ(Names(), "wzdl");
    Config.SortMode = 3;
    ApplySortSetting();
    EXPECT_EQ(Names().substr(0, 2), "dz");  // +100 % twice, then +20 %, -20 %
    EXPECT_EQ(Names().substr(2), "wl");
}

TEST_F(Sorting, NoSettingAndTinyListsChangeNothing) {
    ApplySortSetting();  // no list at all
    AppendHolding(Named("b"));
    SortByWknBoerse(1, 1);
    AppendHolding(Named("a"));
    Config.SortMode = 0;
    ApplySortSetting();
    EXPECT_EQ(Names(), "ba");
    Config.SortMode = 2;
    ApplySortSetting();  // equal purchase days: two equal keys are exchanged
    EXPECT_EQ(Names(), "ab");
}

}  // namespace
}  // namespace mardun
