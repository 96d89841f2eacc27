// A bank's transactions file of 20,000 lines brought in: the plan (reading, presets,
// FIFO sales, dividends) and the write of journal and depot.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/program_dir.h"
#include "import/broker_import.h"

namespace mardun {
namespace {

// A savings-plan depot: 200 securities, each bought 88 times, sold 8 times and paid 4
// dividends, newest first as the banks write them. A dividend is booked on every
// holding of its security (one purchase each), so its journal lines grow with them.
std::string TransactionsFile(int lines_wanted) {
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(lines_wanted));
    for (int i = 0; i < lines_wanted; ++i) {
        const int security = i % 200;
        const std::string isin = "DE000A" + std::to_string(10000 + security) + "0";
        const int day = 1 + (i / 200) % 28;
        const int month = 1 + (i / 5600) % 12;
        const std::string date = "2024-" + std::string(month < 10 ? "0" : "") +
                                 std::to_string(month) + "-" + (day < 10 ? "0" : "") +
                                 std::to_string(day);
        const int kind = (i / 200) % 25;  // 22 buys, 2 sales, 1 dividend
        std::string row = date + ";12:00:00;Executed;REF-" + std::to_string(i) + ";Wertpapier " +
                          std::to_string(security) + ";Security;";
        if (kind < 22) {
            row += "Buy;" + isin + ";10;50,00;-500,99;0,99;;EUR";
        } else if (kind < 24) {
            row += "Sell;" + isin + ";5;55,00;274,01;0,99;;EUR";
        } else {
            row += "Distribution;" + isin + ";;;12,34;;2,10;EUR";
        }
        rows.push_back(row);
    }
    std::string file =
        "date;time;status;reference;description;assetType;type;isin;shares;price;"
        "amount;fee;tax;currency\n";
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) file += *it + "\n";
    return file;
}

void BM_ImportTransactions(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string file = TransactionsFile(lines);
    std::string tmpl = (std::filesystem::temp_directory_path() / "mardun-import-XXXXXX").string();
    const std::string dir = ::mkdtemp(tmpl.data());
    SetProgramDirForTesting(dir);
    ResetConfig();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(dir + "/Depot.Dat");
        std::filesystem::remove(dir + "/Buchungen.csv");
        std::filesystem::remove(dir + "/Import-IDs.csv");
        ResetDepotStore();
        DepotName(1) = "Standard";
        CurrentDepot = 1;
        state.ResumeTiming();
        ImportRequest request;
        request.depot = 1;
        request.depot_name = DepotName(1);
        request.holdings = Holdings;
        request.known_ids = ReadImportIds();
        const ImportPlan plan = PlanImport(file, request);
        const ImportWriteResult result = WriteImportPlan(plan, false);
        if (!result.Written() || plan.new_holdings == 0) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(plan.bookings.size());
    }
    state.SetItemsProcessed(state.iterations() * lines);
    SetProgramDirForTesting("");
    std::filesystem::remove_all(dir);
}
// 20,000 lines is the target; 5,000 and 10,000 show that the time grows linearly.
BENCHMARK(BM_ImportTransactions)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mardun
