#pragma once
// The main screen on a headless console in a temporary program directory: holdings
// made to measure, the screen as the main sequence leaves it before the key loop, and
// a snapshot of the screen every time the program waits for a key, so that windows
// that are gone again after the key can still be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/grouped_number.h"
#include "core/packed_time.h"
#include "core_test_util.h"
#include "mainscreen/main_view.h"
#include "platform/cp850.h"
#include "platform/headless_console.h"
#include "screen/windows.h"

namespace mardun::testing {

// The screen as text and attributes, taken while the program waited for a key.
struct Snapshot {
    std::string text;   // UTF-8, one line per row
    std::string attrs;  // two hex digits per cell
    int windows = 0;    // open windows at that moment
};

class SnapshotConsole : public HeadlessConsole {
  public:
    SnapshotConsole(int cols, int rows) : HeadlessConsole(cols, rows) {}
    std::vector<Snapshot> snapshots;

    void Delay(int milliseconds) override {
        Take();
        HeadlessConsole::Delay(milliseconds);
    }

  protected:
    // Only when the program really waits: a key that has arrived already is read
    // without a picture.
    Key NextKey() override {
        if (!KeyWaiting()) Take();
        return HeadlessConsole::NextKey();
    }

  private:
    void Take() {
        snapshots.push_back(
            Snapshot{DumpText(), DumpAttrs(), static_cast<int>(WindowStack().size())});
    }
};

// A holding with every field the table and panel show; tests change what they need.
inline TAktie MakeHolding(const std::string& wkn, const std::string& name) {
    TAktie a = MakeHolding({.wkn = wkn,
                            .symbol = wkn.empty() ? "SYM" : wkn,
                            .boerse = "F",
                            .name = name,
                            .stueckzahl = 10,
                            .stueckpreis = 100,
                            .kurs = 110,
                            .vortag = 105});
    a.Kaufdatum = Today() - 30;
    a.Kursdatum = PackDateTime({2001, 1, 19, 14, 5, 0, 0});
    return a;
}

inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares text with the golden file tests/data/mainscreen/<name>. With
// MARDUN_UPDATE_GOLDEN set the file is written instead (then look at it!).
inline void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(MARDUN_SOURCE_DIR) + "/tests/data/mainscreen/" + name;
    if (std::getenv("MARDUN_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return;
    }
    EXPECT_EQ(ReadFileText(path), text) << "golden file " << path;
}

// The purchase dates of the holdings in memory, which tests set relative to today so
// that the days column stays the same, masked in a screen dump.
inline std::string MaskPurchaseDates(std::string text) {
    for (const TAktie& a : Holdings) {
        const std::string date = FormatDate("DD.MM.YYYY", a.Kaufdatum);
        for (std::size_t at = text.find(date); at != std::string::npos; at = text.find(date, at)) {
            text.replace(at, date.size(), "TT.MM.JJJJ");
        }
    }
    return text;
}

// 78 list-area characters with texts placed at 1-based list columns: the expected
// content of one row, written as the column table reads.
inline std::string Placed(std::vector<std::pair<int, std::string>> parts, int width = 78) {
    std::string line(static_cast<std::size_t>(width), ' ');
    for (const auto& [col, utf8] : parts) {
        const std::string text = Cp(utf8);
        line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    }
    line.resize(static_cast<std::size_t>(width));
    return line;
}

class MainScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(80, 25); }
    void TearDown() override {
        UseHeadlessConsole(80, 25);
        InitWindows();
        ResetDepotStore();
        ResetMainView();
        SetThousandsSeparatorForTesting("");
    }

    // A fresh console of the given size, cleared and framed as the main sequence
    // leaves it for the key loop; depot 1 named, no holdings.
    void Open(int cols, int rows) {
        ResetConfig();
        ResetDepotStore();
        ResetMainView();
        SetThousandsSeparatorForTesting(",");
        auto console = std::make_unique<SnapshotConsole>(cols, rows);
        console_ = console.get();
        SetActiveConsole(std::move(console));
        InitWindows();
        SetCurrentAttr(Config.ColorNormal);
        ClrScr();
        DrawFrame(1, 1, 1, cols, rows);
        DepotName(1) = "Mein Depot";
        CurrentDepot = 1;
    }

    // Text of count cells from an absolute position, code page 850.
    std::string Text(int col, int row, int count) const {
        return console_->TextAt(col, row, count);
    }
    // The 78 cells of list row `row` (screen columns 2..79).
    std::string ListRow(int row) const { return Text(2, row + 2, 78); }
    std::uint8_t AttrAt(int col, int row) const { return console_->CellAt(col, row).attr; }
    // Attribute of list column col on list row row.
    std::uint8_t ListAttr(int col, int row) const { return AttrAt(col + 1, row + 2); }

    // Writes the holdings of several depots into "Depot.Dat" and loads depot `load`.
    void WriteDepots(const std::vector<TAktie>& all, int load) {
        Holdings = all;
        CurrentDepot = 0;
        SaveDepot();
        WriteDepotNames();
        ReadAktien(load);
    }

    SnapshotConsole* console_ = nullptr;
    TempProgramDir dir_;
};

}  // namespace mardun::testing
