// What the chart window costs: opened on a holding with five years of kept closes (the
// file read, resampled and drawn), and the depot's value over time of 500 holdings with
// five years each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/program_dir.h"
#include "mainscreen/chart_window.h"
#include "mainscreen/main_view.h"
#include "screen/windows.h"

namespace mardun {
namespace {

using namespace std::chrono;

// A program directory with count holdings, each with five years of weekday closes.
class HistoryDirectory {
  public:
    explicit HistoryDirectory(int count) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "mardun-bench-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        SetProgramDirForTesting(dir_);
        ResetConfig();
        ResetDepotStore();
        const sys_days last = floor<days>(system_clock::now()) - days{1};
        PriceHistory h;
        int i = 0;
        for (sys_days d = last - days{5 * 365}; d <= last; d += days{1}, ++i) {
            const weekday wd{d};
            if (wd == Saturday || wd == Sunday) continue;
            h.push_back({d, 100 + 20 * std::sin(i / 50.0L)});
        }
        for (int k = 0; k < count; ++k) {
            TAktie a;
            a.WKN = std::to_string(500000 + k);
            a.Symbol = "S" + std::to_string(k);
            a.Name = "Aktiengesellschaft Nummer " + std::to_string(k);
            a.Waehrung = "EUR";
            a.Faktor = 1.0L;
            a.Stueckpreis = 100;
            a.Stueckzahl = 10;
            a.Kaufdatum = Today() - 1000 - k;
            a.Depot = 1;
            AppendHolding(a);
            MergeHistory(HistoryKey(a), h);
        }
        CurrentDepot = 1;
        DepotName(1) = "Bench";
    }
    ~HistoryDirectory() {
        ResetDepotStore();
        SetProgramDirForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    HistoryDirectory(const HistoryDirectory&) = delete;
    HistoryDirectory& operator=(const HistoryDirectory&) = delete;

  private:
    std::string dir_;
};

void Open(benchmark::State& state, int holdings, bool depot_view) {
    HistoryDirectory demo(holdings);
    UseHeadlessConsole(120, 40);
    InitWindows();
    ResetMainView();
    SetChartGlyphsForTesting(ChartGlyphs::kBraille);
    for (auto _ : state) DrawChartOnceForTesting(depot_view, 5);  // 5J: every point
    SetChartGlyphsForTesting(std::nullopt);
}

// C on one holding: its history read, the five years resampled and drawn at 120 × 40.
void BM_ChartWindowOpens(benchmark::State& state) {
    Open(state, 1, false);
}
BENCHMARK(BM_ChartWindowOpens)->Unit(benchmark::kMillisecond);

// Tab: the depot's value of 500 holdings, every history read.
void BM_DepotValueView500(benchmark::State& state) {
    Open(state, 500, true);
}
BENCHMARK(BM_DepotValueView500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mardun
