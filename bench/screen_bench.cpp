// What reaches the terminal: the bytes that moving the selection bar one row costs on
// a full 80 × 25 main screen, against a repaint of the whole screen. The terminal
// console writes into a temporary file as an xterm; the counter "bytes" is the
// average per iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/config.h"
#include "platform/cp850.h"
#include "platform/terminal_console.h"
#include "screen/windows.h"

namespace {

using namespace mardun;

class TerminalInFile {
  public:
    TerminalInFile() : out_(std::tmpfile()) {
        if (::pipe(keys_) != 0) keys_[0] = keys_[1] = -1;
        TerminalOptions o;
        o.in_fd = keys_[0];
        o.out_fd = ::fileno(out_);
        o.term = "xterm-256color";
        o.install_signal_handlers = false;
        SetActiveConsole(MakeTerminalConsole(80, 25, o));
        InitWindows();
        ResetConfig();
    }
    ~TerminalInFile() {
        SetActiveConsole(nullptr);
        std::fclose(out_);
        ::close(keys_[0]);
        ::close(keys_[1]);
    }
    // Bytes written so far.
    long Written() const { return static_cast<long>(::lseek(::fileno(out_), 0, SEEK_END)); }

  private:
    std::FILE* out_;
    int keys_[2];
};

// A main screen as full as it gets: frame, clock, headings, twenty holdings in the
// colours of gains and losses, totals and the detail lines.
void DrawFullMainScreen() {
    CursorOff();
    SetCurrentAttr(Config.ColorNormal);
    ClrScr();
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    WriteAt(2, 1, "[Fre, 19.01.01 14:05]", Config.FieldColor);
    WriteAt(30, 1, Cp(" Depot 1: Langfristige Anlagen "), Config.ColorNormalHi);
    WriteAt(2, 2, Cp("Name                 Kaufkurs   Stück   Kurs     ±%  Tage    Gewinn      %"),
            Config.ColorNormalHi);
    for (int i = 0; i < 20; ++i) {
        char line[79];
        std::snprintf(line, sizeof line, "%-20s %9.2f %7d %7.2f %+6.2f %5d %9.2f %+6.1f",
                      ("Aktie Nummer " + std::to_string(i + 1)).c_str(), 10.0 + i * 3.17,
                      10 * (i + 1), 11.5 + i * 2.9, (i % 7) - 3.25, 100 + i * 17,
                      (i % 3 - 1) * 123.45 * (i + 1), (i % 5) * 2.5 - 5.0);
        const std::uint8_t attr = i % 3 == 0   ? Config.ColorPlus
                                  : i % 3 == 1 ? Config.ColorMinus
                                               : Config.ColorNormal;
        WriteAt(2, 3 + i, line, attr);
    }
    WriteAt(2, 23, Cp("Summe:  Kaufwert 123456.78  Istwert 134567.89  Gewinn +11111.11 (+9.0%)"),
            Config.ColorNormalHi);
    WriteAt(2, 24, Cp("WKN 123456  Börse FRA  Kursdatum 19.01.2001 13:58  Hoch 45.10 Tief 12.40"),
            Config.ColorKursdatum);
}

void BM_SelectionBarOneRow(benchmark::State& state) {
    TerminalInFile terminal;
    DrawFullMainScreen();
    int row = 3;
    InvertBar(1, row, 78);
    FlushScreen();
    const long start = terminal.Written();
    for (auto _ : state) {
        InvertBar(1, row, 78);  // the old row back to its colours
        row = row == 22 ? 3 : row + 1;
        InvertBar(1, row, 78);  // the bar on the next row
        FlushScreen();
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(terminal.Written() - start),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SelectionBarOneRow);

void BM_FullRepaint(benchmark::State& state) {
    TerminalInFile terminal;
    DrawFullMainScreen();
    InvertBar(1, 3, 78);
    FlushScreen();
    const long start = terminal.Written();
    for (auto _ : state) {
        ActiveConsole().Repaint();
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(terminal.Written() - start),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullRepaint);

}  // namespace
