// The key loop of the main screen driven by scripted keys: depot switching, discreet
// mode, the key help, the sort and export menus, re-reading and the online run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "core/config.h"
#include "core/journal.h"
#include "core/program_dir.h"
#include "core/real48.h"
#include "core/sorting.h"
#include "mainscreen/account_window.h"
#include "mainscreen/depot_switch.h"
#include "mainscreen/export_menu.h"
#include "mainscreen/key_help.h"
#include "mainscreen/main_loop.h"
#include "mainscreen/online_run.h"
#include "mainscreen/sort_menu.h"
#include "mainscreen_test_util.h"
#include "platform/error_text.h"
#include "platform/keys.h"
#include "platform/sound.h"
#include "screen/clock.h"
#include "script_keys.h"

namespace mardun::testing {
namespace {

class LoopTest : public MainScreenTest {
  protected:
    // Names of the holdings in the list rows 1..n, read from the screen.
    std::string RowStart(int row, int count = 6) const { return Text(2, row + 2, count); }

    // Depots 1, 3 and 7 with one holding each, named after their depot.
    void ThreeDepotsWithGaps(int load) {
        DepotName(3) = "Drei";
        DepotName(7) = "Sieben";
        std::vector<TAktie> all;
        for (int d : {1, 3, 7}) {
            TAktie a = MakeHolding("D" + std::to_string(d), "Aktie");
            a.Depot = d;
            all.push_back(a);
        }
        WriteDepots(all, load);
    }

    const Snapshot& Last() const { return console_->snapshots.back(); }
};

TEST_F(LoopTest, AltXLeavesAndTheFirstFrameIsComplete) {
    AppendHolding(MakeHolding("716460", "SAP AG Vz."));
    console_->PushKey(kAltX);
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    EXPECT_EQ(RowStart(1), "716460");
    EXPECT_EQ(ToUtf8(Text(2, 15, 23)), "       Name: SAP AG Vz.");
    EXPECT_EQ(ToUtf8(Text(2, 21, 23)), "      Depot: Mein Depot");
    EXPECT_EQ(ToUtf8(Text(2, 23, 19)), "Veränderung Vortag:");
    // Both frames: the upper one ends on ListBottom, the lower one starts below it.
    EXPECT_EQ(ToUtf8(Text(1, 13, 1)), "└");
    EXPECT_EQ(ToUtf8(Text(1, 14, 1)), "┌");
    EXPECT_EQ(ToUtf8(Text(80, 25, 1)), "┘");
}

TEST_F(LoopTest, DepotSwitchSkipsMissingDepotsAndWraps) {
    struct Case {
        int from;
        Key key;
        int to;
    };
    const Case cases[] = {
        {7, ScanKey(kKeyRight), 1}, {7, ScanKey(kKeyLeft), 3},  {1, ScanKey(kKeyLeft), 7},
        {1, ScanKey(kKeyRight), 3}, {3, ScanKey(kKeyRight), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Open(80, 25);
        ThreeDepotsWithGaps(c.from);
        console_->PushKeys({c.key, kAltX});
        RunMainScreen();
        EXPECT_EQ(CurrentDepot, c.to);
        EXPECT_EQ(RowStart(1, 2), "D" + std::to_string(c.to));
        EXPECT_EQ(Text(15, 21, static_cast<int>(DepotName(c.to).size())), DepotName(c.to));
    }
}

TEST_F(LoopTest, DepotSwitchSavesTheDepotLeft) {
    ThreeDepotsWithGaps(1);
    Holding(1).Stueckzahl = 77;  // changed in memory only, as Enter leaves it
    console_->PushKeys({ScanKey(kKeyRight), ScanKey(kKeyLeft), kAltX});
    RunMainScreen();
    EXPECT_EQ(CurrentDepot, 1);
    EXPECT_EQ(Holding(1).Stueckzahl, 77);
    EXPECT_EQ(Text(29, 3, 6), "    77");
}

TEST_F(LoopTest, WithOneDepotLeftAndRightChangeAndSaveNothing) {
    WriteDepots({MakeHolding("1", "Eins")}, 1);
    const std::string depot_file = dir_.Path(kDepotFile);
    std::filesystem::remove(depot_file);
    console_->PushKeys({ScanKey(kKeyLeft), ScanKey(kKeyRight), kAltX});
    RunMainScreen();
    EXPECT_EQ(CurrentDepot, 1);
    EXPECT_FALSE(std::filesystem::exists(depot_file));
    EXPECT_EQ(HoldingCount(), 1);
}

TEST_F(LoopTest, DownUpAndTypeAheadIsThrownAway) {
    for (int i = 1; i <= 5; ++i)
        AppendHolding(MakeHolding(std::to_string(100 + i), "Aktie " + std::to_string(i)));
    // Three keys at once: the first counts, the others were typed ahead.
    console_->PushTypeAhead({ScanKey(kKeyDown), ScanKey(kKeyDown), ScanKey(kKeyDown)});
    // One key, and two more typed while it runs: thrown away after it.
    console_->PushKey(ScanKey(kKeyDown));
    console_->PushTypeAhead({ScanKey(kKeyDown), ScanKey(kKeyDown)});
    console_->PushKey(kAltX);
    RunMainScreen();
    EXPECT_EQ(MainView.CurrentIndex, 3);
    EXPECT_EQ(MainView.BarRow, 3);
    EXPECT_EQ(MainView.DetailIndex, 3);
    EXPECT_EQ(Text(15, 15, 8), "Aktie 3 ");
    EXPECT_EQ(ListAttr(20, 3), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal);
}

TEST_F(LoopTest, SpaceTogglesDiscreetModeAndReturnsToTheTop) {
    for (int i = 1; i <= 3; ++i) AppendHolding(MakeHolding(std::to_string(100 + i), "Aktie"));
    console_->PushKeys({ScanKey(kKeyDown), CharKey(' '), kAltX});
    RunMainScreen();
    EXPECT_TRUE(Config.DiskretMode);
    EXPECT_EQ(MainView.CurrentIndex, 1);
    EXPECT_EQ(Text(29, 3, 6), "      ");
    EXPECT_EQ(Text(17, 24, 10), "          ");
    EXPECT_EQ(Text(65, 20, 4), "    ");
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(ListAttr(20, 2), Config.ColorNormal);

    console_->PushKeys({CharKey(' '), kAltX});
    RunMainScreen();
    EXPECT_FALSE(Config.DiskretMode);
    EXPECT_EQ(Text(29, 3, 6), "    10");
    EXPECT_EQ(Text(65, 20, 4), "oder");
}

// Discreet mode hides the amounts in every window that shows money, as the table does:
// the year's account (B), the info window (I) and the overview (U) keep dates, names,
// percentages. Without it, an amount too wide for its column in B is stars across it.
TEST_F(LoopTest, DiscreetModeHidesTheAmountsInTheWindowsToo) {
    TAktie a = MakeHolding("716460", "SAP AG Vz.");
    a.Hoechstkurs = 120;
    a.Tiefstkurs = 88;
    WriteDepots({a}, 1);
    Config.Steuerfrei = 365;
    const std::int32_t year = CurrentYear();
    Booking sale;
    sale.date = {15, 3, year};
    sale.depot = "Mein Depot";
    sale.wkn = "716460";
    sale.name = "SAP AG Vz.";
    sale.units = 100000;
    sale.kurs = 123.456789L;
    sale.waehrung = "EUR";
    sale.faktor = 1;
    sale.erloes = 12345678.9L;  // eleven characters: wider than the column
    sale.einstand = 10000000;
    sale.gewinn = 2345678.9L;
    sale.tage = 400;
    Booking dividend;
    dividend.date = {2, 5, year};
    dividend.kind = BookingKind::kDividend;
    dividend.depot = "Mein Depot";
    dividend.wkn = "716460";
    dividend.name = "SAP AG Vz.";
    dividend.units = 10;
    dividend.waehrung = "EUR";
    dividend.erloes = 31.5L;
    dividend.gewinn = 31.5L;
    dividend.tage = 90;
    ASSERT_EQ(AppendBooking(sale), 0);
    ASSERT_EQ(AppendBooking(dividend), 0);

    console_->PushKeys({CharKey(' '), CharKey('B'), kEsc, CharKey('I'), CharKey('x'), CharKey('U'),
                        CharKey('x'), CharKey(' '), CharKey('B'), kEsc, kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    std::vector<std::string> windows;
    for (const Snapshot& shot : console_->snapshots) {
        if (shot.windows > 0) windows.push_back(shot.text);
    }
    ASSERT_EQ(windows.size(), 4u);
    const auto masked = [year](std::string text) {
        const std::string y = std::to_string(year);
        for (std::size_t at = text.find(y); at != std::string::npos; at = text.find(y, at)) {
            text.replace(at, y.size(), "JJJJ");
        }
        return text;
    };
    ExpectGolden("account_discreet.txt", masked(windows[0]));

    // The line of the screen text that holds needle.
    const auto line_of = [](const std::string& text, const std::string& needle) {
        const std::size_t at = text.find(needle);
        if (at == std::string::npos) return std::string();
        const std::size_t from = text.rfind('\n', at) + 1;  // npos + 1 is the start
        return text.substr(from, text.find('\n', at) - from);
    };
    const std::string high = line_of(windows[1], "Abweichung von Höchstkurs:");
    EXPECT_NE(high.find("Höchstkurs:     -8.33%     "), std::string::npos) << windows[1];
    EXPECT_EQ(high.find("EUR"), std::string::npos) << high;
    const std::string& overview = windows[2];
    EXPECT_NE(
        overview.find("Mein Depot" + std::string(8 + 11 + 1 + 11 + 1 + 11, ' ') + "  +10.00%"),
        std::string::npos)
        << overview;

    const std::string& plain = windows[3];
    EXPECT_NE(plain.find("100000 ********** **********"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Gewinne:      2345678.90"), std::string::npos) << plain;
    EXPECT_NE(plain.find("    10      31.50     +31.50"), std::string::npos) << plain;
}

TEST_F(LoopTest, CommandsOnTheCurrentHoldingDoNothingInAnEmptyDepot) {
    console_->PushKeys({CharKey(kKeyEnter), ScanKey(kKeyDel), CharKey('v'), CharKey('k'),
                        CharKey('p'), CharKey('i'), kAltX});
    RunMainScreen();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    // No dialog opened: the loop read every key itself.
    ASSERT_EQ(console_->snapshots.size(), 7u);
    for (const Snapshot& shot : console_->snapshots) EXPECT_EQ(shot.windows, 0);
    EXPECT_EQ(console_->snapshots.back().text, console_->snapshots.front().text);
}

TEST_F(LoopTest, KeyHelpListsEveryCommand) {
    console_->PushKeys({ScanKey(kKeyF1), CharKey('x'), kAltX});
    RunMainScreen();
    // Snapshots: the main screen waiting for F1, the help waiting for its key, then
    // the main screen again.
    const auto& shots = console_->snapshots;
    ASSERT_GE(shots.size(), 3u);
    const Snapshot& help = shots[1];
    EXPECT_EQ(help.windows, 1);
    ExpectGolden("key_help.txt", help.text);
    EXPECT_EQ(Last().windows, 0);
    EXPECT_EQ(Last().text, shots[0].text);  // closed without a trace

    // Key names in the highlight colour, descriptions in the dialog colour.
    EXPECT_EQ(help.attrs.substr((4 - 1) * 161 + (17 - 1) * 2, 2), "5E");  // row 4, col 17
    EXPECT_EQ(help.attrs.substr((4 - 1) * 161 + (24 - 1) * 2, 2), "5F");  // row 4, col 24
}

TEST_F(LoopTest, KeyHelpScrollsOnTheLowestScreen) {
    Open(80, 18);
    console_->PushKeys({ScanKey(kKeyF1), ScanKey(kKeyEnd), ScanKey(kKeyUp), CharKey('x'), kAltX});
    RunMainScreen();
    const auto& shots = console_->snapshots;
    ASSERT_GE(shots.size(), 5u);
    const std::string& first = shots[1].text;
    const std::string& last = shots[2].text;
    const std::string& one_up = shots[3].text;
    // The window stays between the clock's row and the bottom frame of the screen.
    EXPECT_NE(first.find("[Tastaturbelegung]"), std::string::npos);
    EXPECT_EQ(first.substr(0, first.find('\n')).find("Tastaturbelegung"), std::string::npos);
    EXPECT_NE(first.find("Aktie auswählen"), std::string::npos);
    EXPECT_EQ(first.find("beenden"), std::string::npos);
    EXPECT_NE(first.find("▼"), std::string::npos);
    // End shows the last line, and the marker above says more lies there.
    EXPECT_NE(last.find("Alt-X  Mardun"), std::string::npos);
    EXPECT_EQ(last.find("Aktie auswählen"), std::string::npos);
    EXPECT_NE(last.find("▲"), std::string::npos);
    EXPECT_EQ(one_up.find("Alt-X  Mardun"), std::string::npos);
    // Any other key closes it without a trace.
    EXPECT_EQ(shots[4].windows, 0);
    EXPECT_EQ(shots[4].text, shots[0].text);
}

TEST_F(LoopTest, KeyTableHasAHelpLineForEveryCommandKey) {
    // Each key text fits before the description at column 9; the window has a row for
    // every line and one for its lower frame (the golden file of the help shows it).
    int lines = 0;
    for (const KeyCommand& c : MainKeyTable()) {
        ASSERT_NE(c.handler, nullptr);
        if (c.help_text.empty()) continue;
        ++lines;
        EXPECT_LE(c.help_key.size(), 6u) << c.help_key;
        EXPECT_LE(c.help_text.size(), 40u) << c.help_text;
    }
    EXPECT_EQ(KeyHelpHeight(), lines + 1);
    // No key twice.
    const auto& table = MainKeyTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_FALSE(table[i].key.SameKey(table[j].key)) << i << " and " << j;
        }
    }
}

TEST_F(LoopTest, SortMenuSortsAndSetsTheMode) {
    TAktie old = MakeHolding("300", "Alt");
    old.Kaufdatum = Today() - 900;
    TAktie mid = MakeHolding("100", "Mittel");
    mid.Kaufdatum = Today() - 500;
    TAktie young = MakeHolding("200", "Jung");
    young.Kaufdatum = Today() - 10;
    AppendHolding(young);
    AppendHolding(old);
    AppendHolding(mid);
    // Lower case works; Left (scan code 0x4B, a "K") in the menu chooses nothing.
    console_->PushKeys({ScanKey(kKeyDown), CharKey('s'), ScanKey(kKeyLeft), CharKey('k'), kAltX});
    RunMainScreen();
    EXPECT_EQ(Config.SortMode, 2);
    EXPECT_EQ(RowStart(1, 3), "300");
    EXPECT_EQ(RowStart(2, 3), "100");
    EXPECT_EQ(RowStart(3, 3), "200");
    EXPECT_EQ(MainView.CurrentIndex, 1);
    EXPECT_EQ(ToUtf8(Text(2, 15, 16)), "       Name: Alt");
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(ListAttr(20, 2), Config.ColorNormal);

    const auto& shots = console_->snapshots;
    ASSERT_GE(shots.size(), 4u);
    EXPECT_EQ(shots[2].windows, 1);
    ExpectGolden("sort_menu.txt", MaskPurchaseDates(shots[2].text));
    // After Left the menu still waits, unchanged.
    EXPECT_EQ(shots[3].text, shots[2].text);
}

TEST_F(LoopTest, SortMenuEscChangesNothing) {
    AppendHolding(MakeHolding("200", "B"));
    AppendHolding(MakeHolding("100", "A"));
    Config.SortMode = 3;
    console_->PushKeys({CharKey(kKeyEsc)});
    EXPECT_FALSE(SortMenu());
    EXPECT_EQ(Config.SortMode, 3);
    EXPECT_EQ(Holding(1).WKN, "200");
    EXPECT_TRUE(WindowStack().empty());
    console_->PushKeys({CharKey('w')});
    EXPECT_TRUE(SortMenu());
    EXPECT_EQ(Config.SortMode, 1);
    EXPECT_EQ(Holding(1).WKN, "100");
}

// B, then Tab: the tax page of 2024 with share gains and a share loss, a dividend, the
// gain of a fund line and a share loss carried in from 2023; Tab again goes back.
TEST_F(LoopTest, AccountTurnsToTheTaxPage) {
    TAktie fund = MakeHolding("A0RPWH", "Welt-Fonds");
    fund.Boerse = "DFK";
    WriteDepots({fund}, 1);
    auto booking = [](BookingDate date, BookingKind kind, const char* wkn, long double gain) {
        Booking b;
        b.date = date;
        b.kind = kind;
        b.depot = "Mein Depot";
        b.wkn = wkn;
        b.name = wkn;
        b.units = 10;
        b.erloes = gain > 0 ? gain : 0;
        b.gewinn = gain;
        b.tage = 200;
        return b;
    };
    for (const Booking& b : {booking({3, 5, 2023}, BookingKind::kSale, "716460", -200),
                             booking({4, 3, 2024}, BookingKind::kSale, "716460", 3000),
                             booking({5, 3, 2024}, BookingKind::kSale, "840400", -1000),
                             booking({6, 5, 2024}, BookingKind::kDividend, "840400", 500),
                             booking({7, 9, 2024}, BookingKind::kSale, "A0RPWH", 1000)}) {
        ASSERT_EQ(AppendBooking(b), 0);
    }
    std::vector<Key> keys(static_cast<std::size_t>(CurrentYear() - 2024), ScanKey(kKeyLeft));
    keys.push_back(CharKey(kKeyTab));
    keys.push_back(ScanKey(kKeyPageDown));
    keys.push_back(CharKey(kKeyEsc));
    for (const Key& k : keys) console_->PushKey(k);
    ShowAccount();
    EXPECT_EQ(console_->ScriptLeft(), 0u);
    const auto& shots = console_->snapshots;
    ASSERT_GE(shots.size(), 3u);
    ExpectGolden("account_tax_page.txt", shots[shots.size() - 2].text);
    EXPECT_NE(shots.back().text.find("Datum      Art"), std::string::npos);
}

TEST_F(LoopTest, ExportMenuWritesTheListAndConfirmsIt) {
    AppendHolding(MakeHolding("716460", "SAP AG Vz."));
    // Up (scan 0x48, an "H") chooses nothing; then L.
    console_->PushKeys({CharKey('e'), ScanKey(kKeyUp), CharKey('l'), kAltX});
    RunMainScreen();
    const std::string file = dir_.Path("d.Mein Depot.Liste");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("d.Mein Depot.html")));

    // The main screen, the menu before Up and before L, the message.
    const auto& shots = console_->snapshots;
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[1].windows, 1);
    ExpectGolden("export_menu.txt", MaskPurchaseDates(shots[1].text));
    // The message stands alone: the menu is closed before it.
    const Snapshot& message = shots[3];
    EXPECT_EQ(message.windows, 1);
    EXPECT_NE(
        message.text.find("Datei »" + ToUtf8(ProgramDir()) + "d.Mein Depot.Liste« gespeichert"),
        std::string::npos);
    EXPECT_EQ(console_->PausedMilliseconds(), 2000);
    EXPECT_EQ(console_->DumpText(), shots[0].text);
}

TEST_F(LoopTest, ExportMenuRunsEachExport) {
    struct Case {
        char key;
        const char* file;
    };
    const Case cases[] = {
        {'A', "d.Mein Depot.txt"},    {'H', "d.Mein Depot.html"}, {'I', "d.Mein Depot.Import"},
        {'M', "d.Mein Depot.Import"}, {'C', "d.Mein Depot.csv"},
    };
    AppendHolding(MakeHolding("716460", "SAP AG Vz."));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::filesystem::remove(dir_.Path(c.file));
        console_->snapshots.clear();
        console_->PushKeys({CharKey(c.key)});
        ExportMenu();
        EXPECT_TRUE(std::filesystem::exists(dir_.Path(c.file)));
        EXPECT_TRUE(WindowStack().empty());
        // The menu, then the message of the file saved.
        ASSERT_EQ(console_->snapshots.size(), 2u);
        EXPECT_NE(console_->snapshots[1].text.find("« gespeichert"), std::string::npos);
    }
    // The discreet record file holds one unit bought at the last price.
    const std::string record = ReadFileText(dir_.Path("d.Mein Depot.Import"));
    ASSERT_EQ(record.size(), kAktieSize);
    const TAktie back = TAktie::Decode(std::span<const std::uint8_t, kAktieSize>(
        reinterpret_cast<const std::uint8_t*>(record.data()), kAktieSize));
    EXPECT_EQ(back.Stueckzahl, 1);

    console_->PushKeys({CharKey(kKeyEsc)});
    ExportMenu();
    EXPECT_TRUE(WindowStack().empty());
}

TEST_F(LoopTest, CsvExportThatCannotWriteItsFileShowsTheErrorWindow) {
    AppendHolding(MakeHolding("716460", "SAP AG Vz."));
    // The file cannot be put in place where a directory of its name stands.
    std::filesystem::create_directory(dir_.Path("d.Mein Depot.csv"));
    const int tones = ToneCount();
    console_->PushKeys({CharKey('c'), CharKey('x')});
    ExportMenu();
    EXPECT_TRUE(WindowStack().empty());
    EXPECT_EQ(ToneCount() - tones, 2);  // the error signal: two tones

    const auto& shots = console_->snapshots;
    ASSERT_EQ(shots.size(), 2u);
    const Snapshot& error = shots[1];
    EXPECT_EQ(error.windows, 1);
    EXPECT_NE(error.text.find("[Fehler]"), std::string::npos);
    EXPECT_NE(error.text.find("d.Mein Depot.csv"), std::string::npos);
    EXPECT_NE(error.text.find(SystemErrorText(EISDIR)), std::string::npos);
    // Only the error window: the menu went first.
    EXPECT_EQ(error.text.find("Kurse exportieren"), std::string::npos);
}

TEST_F(LoopTest, RereadSavesAndReturnsToTheFirstHolding) {
    std::vector<TAktie> all;
    for (int i = 1; i <= 4; ++i) all.push_back(MakeHolding(std::to_string(100 + i), "Aktie"));
    WriteDepots(all, 1);
    Holding(2).Stueckzahl = 55;
    console_->PushKeys({ScanKey(kKeyDown), ScanKey(kKeyDown), CharKey('r'), kAltX});
    RunMainScreen();
    EXPECT_EQ(MainView.CurrentIndex, 1);
    EXPECT_EQ(MainView.BarRow, 1);
    EXPECT_EQ(ListAttr(20, 1), Config.ColorNormal ^ Config.ColorInvers);
    EXPECT_EQ(ListAttr(20, 3), Config.ColorNormal);
    // Saved: loading the depot again finds the change.
    ReadAktien(1);
    EXPECT_EQ(Holding(2).Stueckzahl, 55);
}

// The downloads of W go to a stand-in for wget: it takes the file after -O and the
// address last, notes every address in "requests", answers the German list with a
// quote for D3 and a fund page request with what fund_action says (by default the
// service's error, wget's status 8).
class OnlineLoopTest : public LoopTest {
  protected:
    void UseFakeWget(const std::string& fund_action = ": > \"$out\"; exit 8") {
        const std::string path = dir_.Path("fakewget");
        dir_.Write("fakewget",
                   "#!/bin/sh\nout=\nwhile [ $# -gt 1 ]; do\n"
                   "  if [ \"$1\" = -O ]; then out=$2; shift; fi\n  shift\ndone\n"
                   "echo \"$1\" >> \"" +
                       dir_.Path("requests") +
                       "\"\n"
                       "case \"$1\" in\n"
                       "  *s4l1t1c1ghpv*) printf 'D3.F,123.45,N/A,+1,120,125,122,1000\\r\\n' > "
                       "\"$out\" ;;\n"
                       "  *searchswitch*) " +
                       fund_action +
                       " ;;\n"
                       "  *) : > \"$out\"; exit 4 ;;\nesac\n");
        ::chmod(path.c_str(), 0755);
        Config.WGetPath = path;
        Config.MardunPfad = dir_.Dir() + "/";
    }
};

TEST_F(OnlineLoopTest, OnlineRunWritesTheCommandFileDownloadsAndRedrawsTheScreen) {
    UseFakeWget();
    ThreeDepotsWithGaps(3);
    Holding(1).Stueckzahl = 33;
    console_->PushKeys({ScanKey(kKeyDown), CharKey('w'), CharKey(' '), kAltX});
    RunMainScreen();
    // The first W in a fresh directory: the command file is written from the holdings
    // of every depot, and the run asks for all of them.
    EXPECT_NE(ReadFileText(dir_.Path("WGet.Cmd")).find("D1.F+D3.F+D7.F"), std::string::npos);
    EXPECT_NE(ReadFileText(dir_.Path("requests")).find("D1.F+D3.F+D7.F"), std::string::npos);
    EXPECT_EQ(CurrentDepot, 3);
    EXPECT_EQ(HoldingCount(), 1);
    EXPECT_EQ(Holding(1).Stueckzahl, 33);
    // Saved before the run: all depots are on file with the change.
    ReadAktien(3);
    EXPECT_EQ(Holding(1).Stueckzahl, 33);
    // The screen is whole again, in the main screen's colours.
    EXPECT_EQ(ToUtf8(Text(2, 2, 9)), "WKN Name ");
    EXPECT_EQ(ToUtf8(Text(1, 1, 1)), "┌");
    EXPECT_EQ(RowStart(1, 2), "D3");
    EXPECT_EQ(ToUtf8(Text(2, 21, 17)), "      Depot: Drei");
    EXPECT_EQ(AttrAt(40, 17), Config.ColorNormal);  // a cell nothing writes
    EXPECT_EQ(OutputWindow(), (ScreenRect{2, 3, 79, 12}));
}

TEST_F(OnlineLoopTest, OnlineRunStopsTheClockAndStartsItAgain) {
    UseFakeWget();
    ThreeDepotsWithGaps(1);
    StartClock();
    ASSERT_TRUE(ClockRunning());
    console_->PushKeys({CharKey('w'), CharKey(' '), kAltX});
    RunMainScreen();
    EXPECT_TRUE(ClockRunning());
    StopClock();
    EXPECT_FALSE(ClockRunning());
}

// An interrupt while a download hangs ends the downloader at once and the run with
// it; the answer that was complete is in place for the next start.
TEST_F(OnlineLoopTest, InterruptDuringTheDownloadEndsItAndKeepsWhatWasComplete) {
    UseFakeWget("kill -INT " + std::to_string(::getpid()) + "; sleep 30");
    ThreeDepotsWithGaps(1);
    TAktie fund = MakeHolding("847652", "Fonds");
    fund.Boerse = "DFK";
    fund.Depot = 1;
    AppendHolding(fund);
    SaveDepot();
    console_->PushKeys({CharKey('w'), CharKey(' '), kAltX});
    const auto start = std::chrono::steady_clock::now();
    int signal = 0;
    try {
        RunMainScreen();
    } catch (const QuitRequest& quit) {
        signal = quit.signal;
    }
    EXPECT_EQ(signal, SIGINT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(ReadFileText(dir_.Path("Quotes.GER")).find("D3.F,123.45"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("847652.DFK")));
}

// After the readers, a window says how many holdings got a new price, what the source
// did and which holdings kept their price; it waits for a key and leaves the main
// screen as it was. The log names all.
TEST_F(OnlineLoopTest, OnlineRunSaysWhatItGot) {
    UseFakeWget();
    ThreeDepotsWithGaps(1);
    TAktie fund = MakeHolding("847652", "Fonds");
    fund.Boerse = "DFK";
    fund.Depot = 1;
    AppendHolding(fund);
    SaveDepot();
    console_->PushKeys({CharKey('w'), CharKey(' '), kAltX});
    RunMainScreen();
    const auto& shots = console_->snapshots;
    const auto window =
        std::find_if(shots.begin(), shots.end(), [](const Snapshot& s) { return s.windows == 1; });
    ASSERT_NE(window, shots.end());
    EXPECT_NE(window->text.find("[Online]"), std::string::npos) << window->text;
    EXPECT_NE(window->text.find("Neue Kurse: 1   Alte Kurse: 3"), std::string::npos)
        << window->text;
    // The fund page's download failed: said in a word.
    EXPECT_NE(window->text.find("CSV: 1 Kurse, 1 nicht gefunden"), std::string::npos)
        << window->text;
    EXPECT_NE(window->text.find("Weiter mit beliebiger Taste"), std::string::npos);
    EXPECT_EQ(
        std::count_if(shots.begin(), shots.end(), [](const Snapshot& s) { return s.windows == 1; }),
        1);
    EXPECT_EQ(Last().windows, 0);
    EXPECT_EQ(Last().text.find("[Online]"), std::string::npos);
    const std::string log = dir_.Read("Mardun.Log");
    EXPECT_NE(log.find("Online: 1 neue Kurse, 3 alte Kurse"), std::string::npos) << log;
    std::size_t named = 0;
    for (std::size_t at = log.find("Online: alter Kurs: Aktie"); at != std::string::npos;
         at = log.find("Online: alter Kurs: Aktie", at + 1)) {
        ++named;
    }
    EXPECT_EQ(named, 2u);
    ReadAktien(3);
    EXPECT_EQ(static_cast<long double>(Holding(1).Kurs), RoundReal48(123.45L));
}

// The list is drawn anew under the online run's window; the mark that more holdings
// lie below stays on the frame while the window waits.
TEST_F(OnlineLoopTest, TheScrollMarkStaysUnderTheOnlineWindow) {
    UseFakeWget();
    std::vector<TAktie> all;
    for (int i = 1; i <= 12; ++i) all.push_back(MakeHolding(std::to_string(100 + i), "Aktie"));
    WriteDepots(all, 1);
    console_->PushKeys({CharKey('w'), CharKey(' '), kAltX});
    RunMainScreen();
    const auto& shots = console_->snapshots;
    const auto window =
        std::find_if(shots.begin(), shots.end(), [](const Snapshot& s) { return s.windows == 1; });
    ASSERT_NE(window, shots.end());
    ASSERT_NE(window->text.find("[Online]"), std::string::npos) << window->text;
    std::size_t row_start = 0;
    for (int row = 1; row < 4; ++row) row_start = window->text.find('\n', row_start) + 1;
    EXPECT_EQ(window->text.substr(row_start, 3), "▼") << window->text;
}

TEST_F(LoopTest, AfterDepotDialogSavesOnlyWhenTheDepotChanged) {
    ThreeDepotsWithGaps(1);
    Holding(1).Stueckzahl = 44;
    // The dialog chose depot 3: the holdings in memory are still depot 1's.
    EXPECT_EQ(AfterDepotDialog(DepotChoice{3, false}), kRedrawDepot);
    EXPECT_EQ(CurrentDepot, 3);
    EXPECT_EQ(Holding(1).WKN, "D3");
    ReadAktien(1);
    EXPECT_EQ(Holding(1).Stueckzahl, 44);

    // Left with Esc, or the current depot chosen: nothing is loaded, its name is drawn.
    Holding(1).Stueckzahl = 55;
    EXPECT_EQ(AfterDepotDialog(DepotChoice{0, false}), kRedrawDetails);
    EXPECT_EQ(AfterDepotDialog(DepotChoice{1, false}), kRedrawDetails);
    EXPECT_EQ(Holding(1).Stueckzahl, 55);
    ReadAktien(1);

    // After a deletion the depot is loaded without a save before it: the current one
    // (depot 1, which the deletion loaded) or the one chosen after it.
    Holding(1).Stueckzahl = 99;
    EXPECT_EQ(AfterDepotDialog(DepotChoice{0, true}), kRedrawDepot);
    EXPECT_EQ(CurrentDepot, 1);
    EXPECT_EQ(Holding(1).Stueckzahl, 44);
    Holding(1).Stueckzahl = 99;
    EXPECT_EQ(AfterDepotDialog(DepotChoice{7, true}), kRedrawDepot);
    EXPECT_EQ(CurrentDepot, 7);
    EXPECT_EQ(Holding(1).WKN, "D7");
    ReadAktien(1);
    EXPECT_EQ(Holding(1).Stueckzahl, 44);
}

}  // namespace
}  // namespace mardun::testing
