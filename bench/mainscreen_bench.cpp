// What the main screen costs: the start from the depot file to the first full frame on
// a terminal, and the work of one Down key (cells changed, bytes sent to the
// terminal). 500 holdings over nine depots; the terminal is ncurses writing into a
// pipe, so every byte it would send is counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "core/sorting.h"
#include "mainscreen/main_view.h"
#include "platform/terminal_console.h"
#include "quotes/read_quotes.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kHoldings = 500;

// A program directory with 500 holdings spread over nine depots.
class DemoDirectory {
  public:
    DemoDirectory() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "mardun-bench-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        SetProgramDirForTesting(dir_);
        ResetConfig();
        ResetDepotStore();
        Config.SortMode = 1;
        Config.Steuerfrei = 365;
        for (int i = 0; i < kHoldings; ++i) {
            TAktie a;
            a.WKN = std::to_string(500000 + (i * 7919) % 100000);
            a.Symbol = "S" + std::to_string(i);
            a.Name = "Aktiengesellschaft Nummer " + std::to_string(i);
            a.Boerse = i % 3 == 0 ? "" : "F";
            a.Waehrung = i % 3 == 0 ? "USD" : "EUR";
            a.Faktor = i % 3 == 0 ? 0.92L : 1.0L;
            a.Stueckpreis = 10 + i % 97;
            a.Stueckzahl = 1 + i % 50;
            a.Kurs = 12 + (i * 13) % 101;
            a.Vortag = 11 + (i * 17) % 103;
            a.Kaufdatum = Today() - (i * 37) % 3000;
            a.Kursdatum = i % 2 == 0 ? NowPacked() : PackDateTime({2024, 5, 3, 17, 30, 0, 0});
            a.Handelsvol = i * 1234;
            a.Beobachten = i % 11 == 0;
            a.Depot = 1 + i % kDepotCount;
            AppendHolding(a);
        }
        CurrentDepot = 0;
        SaveDepot();
        for (int d = 1; d <= kDepotCount; ++d) DepotName(d) = "Depot " + std::to_string(d);
        WriteDepotNames();
    }
    ~DemoDirectory() {
        SetProgramDirForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::string dir_;
};

// A terminal console whose output goes into a pipe that is drained and counted here;
// every byte ncurses would send to the terminal is counted.
class CountingTerminal {
  public:
    CountingTerminal() {
        if (::pipe(out_) != 0 || ::pipe(keys_) != 0) std::abort();
        ::fcntl(out_[0], F_SETFL, O_NONBLOCK);
        TerminalOptions o;
        o.in_fd = keys_[0];
        o.out_fd = out_[1];
        o.term = "xterm-256color";
        o.install_signal_handlers = false;
        SetActiveConsole(MakeTerminalConsole(80, 25, o));
        InitWindows();
    }
    ~CountingTerminal() {
        UseHeadlessConsole(80, 25);
        for (int fd : {out_[0], out_[1], keys_[0], keys_[1]}) ::close(fd);
    }
    // Bytes sent so far. A frame is far below the pipe's capacity, so the writer never
    // waits for this reader.
    long BytesSent() {
        std::fflush(nullptr);
        char buf[65536];
        ssize_t n;
        while ((n = ::read(out_[0], buf, sizeof buf)) > 0) sent_ += n;
        return sent_;
    }

  private:
    int out_[2] = {-1, -1};
    int keys_[2] = {-1, -1};
    long sent_ = 0;
};

int ChangedCells(const std::vector<Cell>& before, const std::vector<Cell>& after) {
    int n = 0;
    for (std::size_t i = 0; i < before.size(); ++i) n += before[i] == after[i] ? 0 : 1;
    return n;
}

std::vector<Cell> Grid() {
    return ActiveConsole().ReadRun(1, 1, 80 * 25);
}

// The screen steps of the start: frame, depot 1 in its order, the main screen with
// the details of the first holding, the terminal brought up to date.
void DrawFirstFrame() {
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    ReadAktien(1);
    ApplySortSetting();
    InitMainScreen();
    DrawScrollMarkers();
    DrawHoldingDetails(MainView.CurrentIndex);
    MainView.DetailIndex = MainView.CurrentIndex;
    FlushScreen();
}

// From the depot file to the first frame: all depots read, the quote run (no quote
// files), all depots saved, then the screen.
void BM_StartToFirstFrame(benchmark::State& state) {
    DemoDirectory demo;
    long bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            CountingTerminal terminal;
            ResetMainView();
            state.ResumeTiming();
            ReadDepotNames();
            ReadAktien(0);
            ReadQuotes();
            SaveDepot();
            DrawFirstFrame();
            state.PauseTiming();
            bytes = terminal.BytesSent();
        }
        state.ResumeTiming();
    }
    state.counters["bytes_to_terminal"] = static_cast<double>(bytes);
    state.counters["holdings_depot_1"] = HoldingCount();
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

// The screen part alone: depot 1 loaded, sorted and drawn.
void BM_FirstFrameOnly(benchmark::State& state) {
    DemoDirectory demo;
    long bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            CountingTerminal terminal;
            ResetMainView();
            state.ResumeTiming();
            DrawFirstFrame();
            state.PauseTiming();
            bytes = terminal.BytesSent();
        }
        state.ResumeTiming();
    }
    state.counters["bytes_to_terminal"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstFrameOnly)->Unit(benchmark::kMicrosecond);

// One key as the loop does it: the command, the scroll markers, the details of the new
// current holding, the terminal brought up to date. scrolling: the bar stands on the
// last list row, so every Down scrolls the list.
void DownKeys(benchmark::State& state, bool scrolling) {
    DemoDirectory demo;
    CountingTerminal terminal;
    ResetMainView();
    DrawFirstFrame();
    long cells = 0;
    long bytes = 0;
    long keys = 0;
    auto place_bar = [&] {
        // The bar to the last list row (scrolling) or to row 4.
        InitMainScreen();
        const int row = scrolling ? MainView.ListRows() : 4;
        while (MainView.BarRow < row) MoveBarDown();
        DrawScrollMarkers();
        DrawHoldingDetails(MainView.CurrentIndex);
        MainView.DetailIndex = MainView.CurrentIndex;
        FlushScreen();
    };
    place_bar();
    for (auto _ : state) {
        // Within the list the bar goes down and up between rows 4 and 5, so no key
        // scrolls; at the end of the depot the scrolling run starts again.
        if (scrolling && MainView.CurrentIndex == HoldingCount()) {
            state.PauseTiming();
            place_bar();
            state.ResumeTiming();
        }
        const std::vector<Cell> before = Grid();
        const long sent = terminal.BytesSent();
        if (!scrolling && MainView.BarRow == 5) {
            MoveBarUp();
        } else {
            MoveBarDown();
        }
        DrawScrollMarkers();
        if (MainView.DetailIndex != MainView.CurrentIndex) {
            DrawHoldingDetails(MainView.CurrentIndex);
            MainView.DetailIndex = MainView.CurrentIndex;
        }
        FlushScreen();
        state.PauseTiming();
        cells += ChangedCells(before, Grid());
        bytes += terminal.BytesSent() - sent;
        ++keys;
        state.ResumeTiming();
    }
    state.counters["cells_changed_per_key"] =
        static_cast<double>(cells) / static_cast<double>(keys);
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(keys);
}
void BM_DownKeyWithinList(benchmark::State& state) {
    DownKeys(state, false);
}
void BM_DownKeyScrolling(benchmark::State& state) {
    DownKeys(state, true);
}
BENCHMARK(BM_DownKeyWithinList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DownKeyScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mardun
