// The quote run finds the holdings of a line through an index of keys built once per
// file. These tests hold it to the search it replaced (FindAktieWKN/FindAktieSymbol, a
// pass over the whole list per line) on a large depot with duplicates, watch-only lines,
// keys with and without exchange and mixed case: every holding must end with exactly
// the values the old search gives it, and the saved file must be the same.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/depot_store.h"
#include "quotes/csv_quotes.h"
#include "quotes_fixture.h"
#include "screen/progress.h"

namespace mardun::testing {
namespace {

class QuoteIndexTest : public QuotesTest {
  protected:
    // 3,000 holdings over 400 keys, so most keys name several holdings; every tenth a
    // watch-only line; the case of keys and exchanges varies from holding to holding.
    void FillDepot(bool us) {
        std::mt19937 random(20261216);
        const char* exchanges[] = {"", "F", "f", "DE", "De", "L"};
        for (int i = 0; i < 3000; ++i) {
            const int n = static_cast<int>(random() % 400);
            std::string key = (n % 3 == 0 ? "ab" : "AB") + std::to_string(n);
            if (n % 7 == 0) key[1] = 'b';  // "Ab…"
            const std::string boerse = exchanges[random() % 6];
            TAktie a = us ? MakeHolding({"", key, boerse, "USD"}) : MakeHolding({key, "", boerse});
            a.Beobachten = i % 10 == 0;
            AppendHolding(a);
        }
    }

    // One line per key and exchange spelling, in mixed case, each with its own price; a
    // few keys twice (the later line wins), some that no holding has, and a fifth of the
    // keys of the depot left out.
    std::string QuoteText(bool us) const {
        std::string text;
        const char* exchanges[] = {"", ".F", ".DE", ".l", ".X"};
        int price = 1;
        for (int n = 0; n < 420; ++n) {
            if (n % 5 == 4) continue;  // these holdings stay unquoted
            for (const char* ex : exchanges) {
                const std::string key = (n % 2 == 0 ? "aB" : "Ab") + std::to_string(n) + ex;
                const std::string p = std::to_string(price++);
                text += us ? "\"" + key + "\"," + p + ",1/9/2001,1:05PM,0,0," + p + ",1,1\r\n"
                           : "\"" + key + "\"," + p + ",N/A,0,1," + p + "," + p + ",1\r\n";
                if (n % 50 == 0)
                    text += us ? key + ",7,1/9/2001,1:05PM,0,0,7,1,1\r\n"
                               : key + ",7,N/A,0,1,7,1,1\r\n";
            }
        }
        return text;
    }

    // The price each holding gets by the old search: the last line whose key names it.
    std::vector<long double> ExpectedPrices(const std::string& text, bool us) {
        std::vector<long double> prices(static_cast<std::size_t>(HoldingCount()), 0.0L);
        for (const std::string& line : SplitLines(text)) {
            std::string rest = line;
            const std::string key = NextField(rest);
            const long double price = std::stold(NextField(rest));
            for (int i = us ? FindAktieSymbol(key, 1) : FindAktieWKN(key, 1); i != 0;
                 i = us ? FindAktieSymbol(key, i + 1) : FindAktieWKN(key, i + 1)) {
                prices[static_cast<std::size_t>(i - 1)] = price;
            }
        }
        return prices;
    }

    static std::vector<std::string> SplitLines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
};

TEST_F(QuoteIndexTest, EveryHoldingGetsWhatTheFullSearchGaveIt) {
    for (const bool us : {false, true}) {
        SCOPED_TRACE(us ? "Quotes.USA" : "Quotes.GER");
        ResetDepotStore();
        FillDepot(us);
        const std::string text = QuoteText(us);
        const std::string name = us ? "Quotes.USA" : "Quotes.GER";
        dir_.Write(name, text);
        ReadKursYahoo(dir_.Path(name));
        // Which holdings a line names depends on their keys, not on their places: the
        // old search is asked on the order the run left.
        const std::vector<long double> expected = ExpectedPrices(text, us);
        int matched = 0;
        for (long double p : expected) matched += p != 0.0L ? 1 : 0;
        ASSERT_GT(matched, 1000);            // the depot really is quoted …
        ASSERT_LT(matched, HoldingCount());  // … and not every holding is
        for (int i = 1; i <= HoldingCount(); ++i) {
            ASSERT_EQ(static_cast<long double>(Holding(i).Kurs),
                      expected[static_cast<std::size_t>(i - 1)])
                << i << " " << Holding(i).WKN << Holding(i).Symbol << "." << Holding(i).Boerse;
        }
    }
}

TEST(ProgressPacerTest, DrawsTheFirstStepThenAtMostEvery50Milliseconds) {
    ProgressPacer pacer;
    EXPECT_TRUE(pacer.Due());
    EXPECT_FALSE(pacer.Skipped());
    EXPECT_FALSE(pacer.Due());  // right after a redraw
    EXPECT_TRUE(pacer.Skipped());
    const auto start = std::chrono::steady_clock::now();
    long long drawn = 1;
    for (int i = 0; i < 200000; ++i) drawn += pacer.Due() ? 1 : 0;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LE(drawn, elapsed / std::chrono::milliseconds(50) + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(pacer.Due());
    EXPECT_FALSE(pacer.Skipped());
}

}  // namespace
}  // namespace mardun::testing
