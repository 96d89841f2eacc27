// The file work with 500 holdings over nine depots: loading, saving, the quote run
// over quote files for every holding, and the whole start-up with those files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "core/sorting.h"
#include "quotes/read_quotes.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kStoreHoldings = 500;

// 500 holdings over nine depots, two in three German listings, one in three in USD,
// and the quote files a download would have left: "Quotes.GER", "Quotes.USA" and
// "USD.EUR" with a line for every holding.
class QuoteDirectory {
  public:
    QuoteDirectory() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "mardun-store-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        SetProgramDirForTesting(dir_);
        ResetConfig();
        ResetDepotStore();
        UseHeadlessConsole(80, 25);
        InitWindows();
        Config.SortMode = 1;
        std::string ger;
        std::string usa;
        for (int i = 0; i < kStoreHoldings; ++i) {
            TAktie a;
            const bool us = i % 3 == 0;
            a.WKN = std::to_string(500000 + i);
            a.Symbol = "S" + std::to_string(i);
            a.Name = "Aktiengesellschaft Nummer " + std::to_string(i);
            a.Boerse = us ? "" : "F";
            a.Waehrung = us ? "USD" : "EUR";
            a.Faktor = us ? 0.92L : 1.0L;
            a.Stueckpreis = 10 + i % 97;
            a.Stueckzahl = 1 + i % 50;
            a.Kurs = 12 + i % 101;
            a.Vortag = 11 + i % 103;
            a.Kaufdatum = Today() - i;
            a.Depot = 1 + i % kDepotCount;
            AppendHolding(a);
            const std::string price = std::to_string(20 + i % 89) + ".25";
            if (us) {
                usa += "\"" + a.Symbol + "\"," + price + ",\"12/15/2026\",\"4:00PM\",+0.50," +
                       price + "," + price + "," + price + ",123456\r\n";
            } else {
                ger += "\"" + a.WKN + ".F\"," + price + ",\"17:35\",+0.10," + price + "," + price +
                       "," + price + ",654321\r\n";
            }
        }
        Write("Quotes.GER", ger);
        Write("Quotes.USA", usa);
        Write("USD.EUR", "\"USDEUR=X\",0.9213,\"16:00\",0,0,0,0,0\r\n");
        CurrentDepot = 0;
        SaveDepot();
        for (int d = 1; d <= kDepotCount; ++d) DepotName(d) = "Depot " + std::to_string(d);
        WriteDepotNames();
    }
    ~QuoteDirectory() {
        SetProgramDirForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string dir_;
};

void BM_ReadAllDepots(benchmark::State& state) {
    QuoteDirectory dir;
    for (auto _ : state) {
        ReadAktien(0);
        benchmark::DoNotOptimize(HoldingCount());
    }
}
BENCHMARK(BM_ReadAllDepots)->Unit(benchmark::kMicrosecond);

// A save of all 500 records: temporary file, fsync, rename, directory fsync.
void BM_SaveDepot500(benchmark::State& state) {
    QuoteDirectory dir;
    ReadAktien(0);
    for (auto _ : state) SaveDepot();
}
BENCHMARK(BM_SaveDepot500)->Unit(benchmark::kMillisecond);

// The save of one depot while the file holds all nine: the merge with the others.
void BM_SaveOneDepotOf9(benchmark::State& state) {
    QuoteDirectory dir;
    ReadAktien(5);
    for (auto _ : state) SaveDepot();
}
BENCHMARK(BM_SaveOneDepotOf9)->Unit(benchmark::kMillisecond);

// The quote run over 500 holdings with a line for each in the quote files.
void BM_ReadQuotes500(benchmark::State& state) {
    QuoteDirectory dir;
    ReadAktien(0);
    for (auto _ : state) ReadQuotes();
    state.counters["holdings"] = HoldingCount();
}
BENCHMARK(BM_ReadQuotes500)->Unit(benchmark::kMillisecond);

// Start-up up to the screen: configuration-free part of the run, all depots loaded,
// the quote run over the files, all depots saved, depot 1 loaded and sorted.
void BM_StartWithQuoteFiles(benchmark::State& state) {
    QuoteDirectory dir;
    for (auto _ : state) {
        ReadDepotNames();
        ReadAktien(0);
        ReadQuotes();
        SaveDepot();
        ReadAktien(1);
        ApplySortSetting();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(BM_StartWithQuoteFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mardun
