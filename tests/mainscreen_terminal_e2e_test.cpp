// The built program in terminals that are not the usual colour terminal (tmux): with
// NO_COLOR set and with TERM=vt100 the screen has no colours and the selection bar is
// reverse video; and the screen follows the terminal's size with the holding form open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core_test_util.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

namespace fs = std::filesystem;

// What a pane captured with its escape sequences shows of the attributes: per row one
// character per cell, 'R' where the cell is in reverse video, '.' elsewhere; and
// whether any colour was asked for on the way.
struct PaneAttributes {
    std::vector<std::string> reverse;
    bool colours = false;
};

// tmux writes an SGR sequence where the attributes change, and carries them on from
// one row to the next; a cell is one UTF-8 character (the screen has no wide ones).
PaneAttributes ReadAttributes(const std::string& capture) {
    PaneAttributes out;
    out.reverse.emplace_back();
    bool reverse = false;
    for (std::size_t i = 0; i < capture.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            out.reverse.emplace_back();
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            const std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
            if (end == std::string::npos) break;
            if (capture[end] == 'm') {
                std::vector<int> params;
                std::string p = capture.substr(i + 2, end - i - 2);
                if (p.empty()) p = "0";
                std::size_t at = 0;
                for (;;) {
                    const std::size_t semi = p.find(';', at);
                    params.push_back(std::atoi(p.substr(at, semi - at).c_str()));
                    if (semi == std::string::npos) break;
                    at = semi + 1;
                }
                for (std::size_t k = 0; k < params.size(); ++k) {
                    const int v = params[k];
                    if (v == 0) reverse = false;
                    if (v == 7) reverse = true;
                    if (v == 27) reverse = false;
                    if ((v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 97) ||
                        (v >= 100 && v <= 107)) {
                        out.colours = true;
                    }
                    if (v == 38 || v == 48) k = params.size();  // the colour's own numbers
                }
            }
            i = end;
        } else if ((c & 0xC0) != 0x80) {  // the first byte of a character
            out.reverse.back() += reverse ? 'R' : '.';
        }
    }
    return out;
}

class TerminalEndToEnd : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
        TAktie gain = MakeHolding({.wkn = "AAA111",
                                   .boerse = "F",
                                   .name = "Gewinn AG",
                                   .stueckzahl = 10,
                                   .stueckpreis = 100,
                                   .kurs = 110,
                                   .vortag = 100});
        TAktie loss = MakeHolding({.wkn = "BBB222",
                                   .boerse = "F",
                                   .name = "Verlust AG",
                                   .stueckzahl = 10,
                                   .stueckpreis = 100,
                                   .kurs = 80,
                                   .vortag = 100});
        WriteTwoDepotProgramDir("SORTIEREN 1\r\nWAEHRUNG EUR\r\n", {gain, loss});
    }

    TmuxOptions Options() const {
        TmuxOptions options;
        options.dir = dir_.Dir();
        return options;
    }
};

// The bar on the first holding, then on the second: the rows of the bar are reverse
// video from frame to frame, no other cell is, and no colour is asked for. Gains and
// losses are told apart by their signs. The colour terminal is the counter-check: there
// the same screen is coloured and the bar is a colour, not reverse video.
TEST_F(TerminalEndToEnd, WithoutColoursTheBarIsReverseVideoAndTheSignsStay) {
    struct Case {
        const char* name;
        const char* term;
        std::map<std::string, std::string> env;
        bool colours;
    };
    const Case cases[] = {
        {"NO_COLOR", "tmux-256color", {{"NO_COLOR", "1"}}, false},
        {"TERM=vt100", "vt100", {}, false},
        {"256 colours", "tmux-256color", {}, true},
    };
    const std::string bar = "." + std::string(78, 'R') + ".";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxOptions options = Options();
        options.term = c.term;
        options.env = c.env;
        TmuxSession s({dir_.Path("mardun")}, options);
        ASSERT_TRUE(s.Started());
        ASSERT_TRUE(s.WaitForText("Depot: Standard"));
        EXPECT_TRUE(s.Row(3).starts_with("│AAA111 Gewinn AG")) << s.Capture();
        EXPECT_NE(s.Row(3).find("+100.00  +10.00%"), std::string::npos) << s.Row(3);
        EXPECT_NE(s.Row(4).find("-200.00  -20.00%"), std::string::npos) << s.Row(4);
        EXPECT_NE(s.Capture().find("Veränderung Vortag: -5.00% (-100.00 EUR)"), std::string::npos)
            << s.Capture();

        for (const int bar_row : {3, 4}) {
            SCOPED_TRACE("bar on row " + std::to_string(bar_row));
            if (bar_row == 4) {
                ASSERT_TRUE(s.PressEach({"Down"}));
            }
            ASSERT_TRUE(s.WaitForText("Name: " + std::string(bar_row == 3 ? "Gewinn" : "Verlust")));
            const std::string capture = s.CaptureWithEscapes();
            const PaneAttributes pane = ReadAttributes(capture);
            ASSERT_GE(pane.reverse.size(), 25u) << capture;
            EXPECT_EQ(pane.colours, c.colours) << capture;
            for (int row = 1; row <= 25; ++row) {
                const std::string& cells = pane.reverse[static_cast<std::size_t>(row - 1)];
                if (row == bar_row && !c.colours) {
                    EXPECT_EQ(cells, bar) << "row " << row;
                } else {
                    EXPECT_EQ(cells.find('R'), std::string::npos) << "row " << row << ": " << cells;
                }
            }
        }
        s.SendKeys({"M-x"});
        EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();
    }
}

// The first frame a start shows holds the clock: the pane is taken the moment the
// detail panel (the last part of the frame) shows, three starts over, since a clock
// that comes only with the next second would be missing in most of them.
TEST_F(TerminalEndToEnd, TheFirstFrameHoldsTheClock) {
    const std::regex clock(
        "^┌\\[(Son|Mon|Die|Mit|Don|Fre|Sam), \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d(:|·)\\d\\d\\]─.*");
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        TmuxSession s({dir_.Path("mardun")}, Options());
        ASSERT_TRUE(s.Started());
        std::string first;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            const std::string pane = s.Capture();
            if (pane.find("Depot: Standard") != std::string::npos) {
                first = pane;
                break;
            }
        }
        ASSERT_FALSE(first.empty()) << s.Capture();
        const std::string top = first.substr(0, first.find('\n'));
        EXPECT_TRUE(std::regex_match(top, clock)) << top;
        s.SendKeys({"M-x"});
        EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();
    }
}

// Where a text stands in a row, counted in cells (tmux gives UTF-8, a cell a character).
int CellColumn(const std::string& row, std::string_view text) {
    const std::size_t at = row.find(text);
    if (at == std::string::npos) return -1;
    int cells = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++cells;
    }
    return cells + 1;
}

// The screen follows the terminal while the holding form is open: the table shows as
// many holdings as the rows allow, a wider terminal widens the name column, the form
// stands centred with its cursor in its field, and "Fenster zu klein" shows only below
// 80 x 18.
TEST_F(TerminalEndToEnd, TheScreenFollowsTheTerminalWithTheFormOpen) {
    std::vector<TAktie> many;
    for (int i = 1; i <= 30; ++i) {
        char wkn[8];
        std::snprintf(wkn, sizeof wkn, "W%05d", i);
        many.push_back(MakeHolding({.wkn = wkn,
                                    .boerse = "F",
                                    .name = "Aktiengesellschaft Nummer " + std::to_string(i),
                                    .stueckzahl = 1,
                                    .stueckpreis = 10,
                                    .kurs = 11,
                                    .vortag = 10}));
    }
    ResetDepotStore();
    fs::remove(dir_.Path("mardun"));
    WriteTwoDepotProgramDir("WAEHRUNG EUR\r\n", many);

    TmuxSession s({dir_.Path("mardun")}, Options());
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard"));
    const std::string main_screen = s.Capture();

    // Rows of the table that show a holding.
    auto table_rows = [&s](int rows) {
        int n = 0;
        for (int row = 1; row <= rows; ++row) {
            if (CellColumn(s.Row(row), "W000") == 2) ++n;
        }
        return n;
    };
    auto open_form = [&s] {
        s.SendKeys({"Enter"});
        return s.WaitForText("Beobachten:");
    };
    ASSERT_TRUE(open_form());
    auto form_place = [&s](int rows) {
        for (int row = 1; row <= rows; ++row) {
            const std::string r = s.Row(row);
            if (r.find("[Aktie ändern]") != std::string::npos) {
                return std::pair<int, int>{CellColumn(r, "╔"), row};
            }
        }
        return std::pair<int, int>{-1, -1};
    };
    const auto [left0, top0] = form_place(25);
    const int cursor_dx = std::stoi(s.Format("#{cursor_x}")) + 1 - left0;
    const int cursor_dy = std::stoi(s.Format("#{cursor_y}")) + 1 - top0;

    struct Size {
        int cols;
        int rows;
    };
    const Size sizes[] = {{80, 20}, {120, 40}, {80, 18}, {79, 18}, {80, 17}, {80, 25}};
    for (const Size size : sizes) {
        const std::string name = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        SCOPED_TRACE(name);
        s.Resize(size.cols, size.rows);
        if (size.cols < 80 || size.rows < 18) {
            ASSERT_TRUE(s.WaitForText("Fenster zu klein")) << s.Capture();
            EXPECT_EQ(s.Capture().find("Aktie ändern"), std::string::npos) << "nothing cropped";
            continue;
        }
        // The form, centred as a new form would be on this screen (75 x 14).
        const int left = size.cols / 2 - 75 / 2;
        const int top = size.rows / 2 - 14 / 2;
        ASSERT_TRUE(s.WaitForText("[Aktie ändern]")) << s.Capture();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (form_place(size.rows).first != left && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(form_place(size.rows).first, left) << s.Capture();
        EXPECT_EQ(form_place(size.rows).second, top) << s.Capture();
        EXPECT_EQ(s.Capture().find("Fenster zu klein"), std::string::npos);
        EXPECT_EQ(std::stoi(s.Format("#{cursor_x}")) + 1 - left, cursor_dx) << "in its field";
        EXPECT_EQ(std::stoi(s.Format("#{cursor_y}")) + 1 - top, cursor_dy);

        // Behind it, the table laid out for the size: ListBottom - 3 = rows - 15 holdings,
        // the frame's last row at the terminal's last row.
        s.SendKeys({"Escape"});
        ASSERT_TRUE(s.WaitForTextGone("[Aktie ändern]")) << s.Capture();
        EXPECT_EQ(table_rows(size.rows), size.rows - 15) << s.Capture();
        EXPECT_TRUE(s.Row(size.rows).starts_with("└─")) << s.Capture();
        EXPECT_TRUE(s.Row(4).starts_with("▼")) << "more holdings below";
        // The header's words stand over their columns; the first column takes the width.
        EXPECT_EQ(CellColumn(s.Row(2), "Kaufpreis"), 19 + size.cols - 80) << s.Row(2);
        EXPECT_EQ(CellColumn(s.Row(3), "10.00"), 23 + size.cols - 80) << s.Row(3);
        ASSERT_TRUE(open_form()) << s.Capture();
    }

    // Back at the start-up size, the form closed: the screen of the start again.
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie ändern]"));
    auto below_clock = [](const std::string& capture) {
        return capture.substr(capture.find('\n'));
    };
    EXPECT_EQ(below_clock(s.Capture()), below_clock(main_screen));
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();
    EXPECT_EQ(DecodeRecords(dir_.Read("Depot.Dat")).size(), 30u);
}

}  // namespace
}  // namespace mardun::testing
