// The once-per-listing test runs on an index of listings. These tests hold it to the
// plain pass over the list that it replaced, on a large list, across loops that the list
// changes between (reordered, shortened, a key edited) without a ClearMarks: the answers
// and the marks left in the records (they reach "Depot.Dat") must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/depot_store.h"
#include "core/listings.h"
#include "core_test_util.h"

namespace mardun::testing {
namespace {

// The test as a pass over the whole list.
bool PlainDuplicateQuote(std::vector<TAktie>& list, int pos) {
    const TAktie me = list[static_cast<std::size_t>(pos - 1)];
    if (me.Symbol.empty()) return false;
    for (TAktie& c : list) {
        if (c.Symbol.empty() || c.Symbol != me.Symbol || c.Waehrung != me.Waehrung) continue;
        if (c.Markiert) return true;
        c.Markiert = true;
    }
    return false;
}

std::vector<bool> Marks(const std::vector<TAktie>& list) {
    std::vector<bool> marks;
    for (const TAktie& a : list) marks.push_back(a.Markiert);
    return marks;
}

class ListingTest : public ProgramDirTest {
  protected:
    std::mt19937 random_{1612};
    std::vector<TAktie> reference_;

    void Fill(int n) {
        const char* currencies[] = {"USD", "EUR", "usd"};
        for (int i = 0; i < n; ++i) {
            const int s = static_cast<int>(random_() % 300);
            const std::string symbol = s % 17 == 0 ? "" : "S" + std::to_string(s);
            TAktie a = MakeHolding({.wkn = std::to_string(i),
                                    .symbol = symbol,
                                    .waehrung = currencies[random_() % 3]});
            a.Markiert = random_() % 50 == 0;  // a few marks left over from elsewhere
            AppendHolding(a);
        }
        reference_ = Holdings;
    }

    // Asks both for every place (in a shuffled order, as no writer does, to reach the
    // listings from their middle too) and compares answers and marks.
    void ExpectSameAnswers(const char* label) {
        std::vector<int> order(Holdings.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
        std::shuffle(order.begin(), order.end(), random_);
        int duplicates = 0;
        for (const int pos : order) {
            const bool want = PlainDuplicateQuote(reference_, pos);
            ASSERT_EQ(IsDuplicateQuote(pos), want) << label << " at " << pos;
            duplicates += want ? 1 : 0;
        }
        EXPECT_GT(duplicates, 100) << label;
        EXPECT_EQ(Marks(Holdings), Marks(reference_)) << label;
    }
};

TEST_F(ListingTest, AnswersAndMarksAsAPassOverTheWholeList) {
    Fill(3000);
    ExpectSameAnswers("left-over marks");

    ClearMarks(false);
    for (TAktie& a : reference_) a.Markiert = false;
    ExpectSameAnswers("after ClearMarks");

    // The list reordered, without a ClearMarks: the index must notice.
    ClearMarks(false);
    for (TAktie& a : reference_) a.Markiert = false;
    for (int pass = 0; pass < 3; ++pass) {
        std::shuffle(Holdings.begin(), Holdings.end(), random_);
        for (TAktie& a : Holdings) a.Markiert = false;
        reference_ = Holdings;
        ExpectSameAnswers("reordered");
    }

    // A symbol edited and the list shortened, again without a ClearMarks.
    for (TAktie& a : Holdings) a.Markiert = false;
    Holdings[5].Symbol = Holdings[6].Symbol;
    Holdings[7].Waehrung = Holdings[8].Waehrung == "USD" ? "EUR" : "USD";
    reference_ = Holdings;
    ExpectSameAnswers("edited");
    for (TAktie& a : Holdings) a.Markiert = false;
    Holdings.resize(2500);
    reference_ = Holdings;
    ExpectSameAnswers("shortened");
}

}  // namespace
}  // namespace mardun::testing
