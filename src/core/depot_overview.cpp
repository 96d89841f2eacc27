#include "core/depot_overview.h"

#include <utility>

#include "core/depot_store.h"
#include "core/gains.h"
#include "core/real48.h"

namespace mardun {
namespace {

// The depot functions work on the list in memory: another depot's records are lent to
// it for the moment of the computation and the list is given back on every path.
class LentList {
  public:
    explicit LentList(std::vector<TAktie> records) : saved_(std::move(records)) {
        Holdings.swap(saved_);
    }
    ~LentList() { Holdings.swap(saved_); }
    LentList(const LentList&) = delete;
    LentList& operator=(const LentList&) = delete;

  private:
    std::vector<TAktie> saved_;
};

void FillTotals(DepotSummary& row) {
    row.kaufwert = DepotKaufwert();
    row.istwert = DepotIstwert();
    row.vortagwert = DepotVortagWert();
}

}  // namespace

std::vector<DepotSummary> DepotOverview() {
    std::vector<DepotSummary> rows;
    for (int d = 1; d <= kDepotCount; ++d) {
        if (!DepotExists(d)) continue;
        DepotSummary row;
        row.depot = d;
        row.name = DepotName(d);
        if (d == CurrentDepot) {
            FillTotals(row);
        } else {
            const LentList lent(ReadDepotRecords(d));
            FillTotals(row);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

DepotSummary OverviewTotal(const std::vector<DepotSummary>& rows) {
    DepotSummary total;
    for (const DepotSummary& row : rows) {
        total.kaufwert = RoundReal48(total.kaufwert + row.kaufwert);
        total.istwert = RoundReal48(total.istwert + row.istwert);
        total.vortagwert = RoundReal48(total.vortagwert + row.vortagwert);
    }
    return total;
}

}  // namespace mardun
