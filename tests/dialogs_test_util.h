#pragma once
// The dialogs of the main screen on the headless console, in a temporary program
// directory with a fresh depot store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/depot_store.h"
#include "core/number_text.h"
#include "core_test_util.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/sound.h"
#include "screen_test_util.h"

namespace mardun::testing {

class DialogTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ResetDepotStore();
        DepotName(1) = "Standard";
        SetBellFunction([] {});  // the error signal stays silent, ToneCount still counts
    }
    void TearDown() override {
        ResetDepotStore();
        SetBellFunction(nullptr);
        ScreenTest::TearDown();
    }

    // A holding with the few fields the dialogs show; the rest as a new record has it.
    static TAktie MakeHolding(const std::string& wkn, const std::string& name, int depot) {
        return testing::MakeHolding({.wkn = wkn,
                                     .boerse = "F",
                                     .name = name,
                                     .depot = depot,
                                     .stueckzahl = 10,
                                     .stueckpreis = 20.0L,
                                     .kurs = 25.0L});
    }

    // The records of "Depot.Dat" as they are on disk.
    std::vector<TAktie> FileRecords() const { return DecodeRecords(dir_.Read("Depot.Dat")); }
    // "WKN/depot" of every record of "Depot.Dat", in file order.
    std::vector<std::string> FileSummary() const {
        std::vector<std::string> out;
        for (const TAktie& a : FileRecords()) out.push_back(a.WKN + "/" + IntText(a.Depot));
        return out;
    }
    // "WKN" of every holding in memory, in list order.
    static std::vector<std::string> MemoryWkns() {
        std::vector<std::string> out;
        for (const TAktie& a : Holdings) out.push_back(a.WKN);
        return out;
    }

    // Absolute cell of the interior position (x, y) of a centred window.
    static int WinCol(int width, int x) { return 40 - width / 2 + x; }
    static int WinRow(int height, int y) { return 12 - height / 2 + y; }
    // The text of count cells from interior position (x, y) of a centred window.
    std::string WinText(int width, int height, int x, int y, int count) const {
        return Text(WinCol(width, x), WinRow(height, y), count);
    }
    Cell WinCell(int width, int height, int x, int y) const {
        return At(WinCol(width, x), WinRow(height, y));
    }

    void Keys(std::initializer_list<Key> keys) { console_->PushKeys(keys); }
    void Type(const std::string& utf8) { console_->PushText(Cp(utf8)); }

    TempProgramDir dir_;
};

// Runs a dialog until its key script is used up, which leaves its windows on the
// screen as they were while it waited for the next key.
#define RUN_UNTIL_KEYS_END(call) EXPECT_THROW(call, ::mardun::NoKeyboardError)

}  // namespace mardun::testing
