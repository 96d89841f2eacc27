// Sequences that once left characters of an earlier drawing on the screen, replayed
// through the real key loop and dialogs: an empty depot visited and left, a fee too
// large for its fields and then corrected, a value wider than its field in the form,
// and a price that overwrote the frame before its holding was deleted. Each screen is
// compared whole with a golden file, and the screen at the end with the screen the
// same data give when drawn afresh, so that nothing from before may stay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/number_text.h"
#include "mainscreen/main_loop.h"
#include "mainscreen/main_view.h"
#include "mainscreen_test_util.h"
#include "platform/keys.h"
#include "platform/sound.h"
#include "screen/line_editor.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

class LeftoversTest : public MainScreenTest {
  protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        ResetLineEditor();
        SetBellFunction([] {});
        Config.Waehrung = "EUR";
    }
    void TearDown() override {
        SetBellFunction(nullptr);
        MainScreenTest::TearDown();
    }

    void Keys(std::initializer_list<Key> keys) { console_->PushKeys(keys); }
    void Type(const std::string& utf8) { console_->PushText(Cp(utf8)); }
    // Into field f of the open holding form, replacing what it held.
    void TypeIntoField(int f, const std::string& utf8) {
        for (int i = 1; i < f; ++i) console_->PushKey(kTab);
        console_->PushKey(ScanKey(kKeyAltY));  // clears the field
        Type(utf8);
    }

    // The main screen each time the program waited for a command key with no window
    // open (what a window draws while it waits is not the main screen's own).
    std::vector<std::string> MainScreens() const {
        std::vector<std::string> out;
        for (const Snapshot& s : console_->snapshots) {
            if (s.windows == 0 && (out.empty() || out.back() != s.text)) out.push_back(s.text);
        }
        return out;
    }

    // The main screen of the data now in memory drawn on a fresh console with the bar on
    // the same holding: what the screen must show when nothing is left over.
    std::string DrawnAfresh() {
        const int index = MainView.CurrentIndex;
        auto console = std::make_unique<SnapshotConsole>(console_->Cols(), console_->Rows());
        console_ = console.get();
        SetActiveConsole(std::move(console));
        InitWindows();
        SetCurrentAttr(Config.ColorNormal);
        ClrScr();
        DrawFrame(1, 1, 1, console_->Cols(), console_->Rows());
        for (int i = 1; i < index; ++i) console_->PushKey(kDown);
        console_->PushKey(kAltX);
        RunMainScreen();
        return console_->DumpText();
    }
};

// The empty depot says how to start where the day's change stands, and its zero
// percentage keeps a blank before the frame; back in a depot with holdings nothing of
// either may stay.
TEST_F(LeftoversTest, AnEmptyDepotVisitedAndLeft) {
    TAktie gain = MakeHolding("716460", "SAP AG Vz.");
    gain.Kurs = 138.9L;  // +38.90 %
    DepotName(2) = "Leer";
    WriteDepots({gain}, 1);
    Keys({ScanKey(kKeyRight), ScanKey(kKeyLeft), kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);

    const std::vector<std::string> screens = MainScreens();
    ASSERT_EQ(screens.size(), 3u);
    ExpectGolden("leftovers_empty_depot.txt", MaskPurchaseDates(screens[1]));
    ExpectGolden("leftovers_back_from_empty_depot.txt", MaskPurchaseDates(screens[2]));
    EXPECT_EQ(screens[2], screens[0]) << "the screen as before the visit";
    EXPECT_EQ(console_->DumpText(), DrawnAfresh());
}

// A fee of ten digits makes the purchase value wider than any total's field: stars,
// with every neighbour intact; corrected, the totals read as they should, with no
// digits of the wide value behind them.
TEST_F(LeftoversTest, AHugeFeeAndItsCorrection) {
    WriteDepots({MakeHolding("716460", "SAP AG Vz.")}, 1);
    Keys({kEnter});
    TypeIntoField(9, "9999999999");
    Keys({kCtrlEnter, kEnter});
    TypeIntoField(9, "9,90");
    Keys({kCtrlEnter, kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_EQ(RealText(Holding(1).Gebuehr1, 0, 2), "9.90");

    const std::vector<std::string> screens = MainScreens();
    ASSERT_EQ(screens.size(), 3u);
    ExpectGolden("leftovers_huge_fee.txt", MaskPurchaseDates(screens[1]));
    ExpectGolden("leftovers_fee_corrected.txt", MaskPurchaseDates(screens[2]));
    EXPECT_EQ(console_->DumpText(), DrawnAfresh());
}

// A value wider than its form field shows as stars inside the field; the hint behind
// it ("EUR") stays whole.
TEST_F(LeftoversTest, AWideValueInTheHoldingForm) {
    WriteDepots({MakeHolding("716460", "SAP AG Vz.")}, 1);
    Keys({kEnter});
    TypeIntoField(9, "9999999999");
    Keys({kTab});
    // The script ends while the form waits, which leaves it open on the screen.
    EXPECT_THROW(RunMainScreen(), NoKeyboardError);
    const std::string screen = console_->DumpText();
    ExpectGolden("leftovers_wide_value_in_form.txt", MaskPurchaseDates(screen));
    EXPECT_NE(screen.find("║    Gebühr1: ********** EUR "), std::string::npos) << screen;
}

// A price of ten digits makes the row's purchase price and gain, the details and the
// totals too wide for their fields; nothing of it may reach the frame, and once the
// holding is deleted nothing of it may stay.
TEST_F(LeftoversTest, AHugePriceThenTheHoldingDeleted) {
    WriteDepots({MakeHolding("716460", "SAP AG Vz."), MakeHolding("519000", "BMW St.")}, 1);
    Keys({kDown, kEnter});
    TypeIntoField(5, "9999999999");
    Keys({kCtrlEnter, kDel, CharKey('j'), kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    ASSERT_EQ(HoldingCount(), 1);
    EXPECT_EQ(Holding(1).WKN, "716460");

    const std::vector<std::string> screens = MainScreens();
    ASSERT_EQ(screens.size(), 4u);  // at the start, the bar moved, the huge price, deleted
    ExpectGolden("leftovers_huge_price.txt", MaskPurchaseDates(screens[2]));
    ExpectGolden("leftovers_huge_price_deleted.txt", MaskPurchaseDates(screens[3]));
    EXPECT_EQ(console_->DumpText(), DrawnAfresh());
}

}  // namespace
}  // namespace mardun::testing
