// The built program in terminals that are not the usual colour terminal (tmux): with
// NO_COLOR set and with TERM=vt100 the screen has no colours and the selection bar is
// reverse video; and a terminal made too small and large again while the holding form
// is open shows "Fenster zu klein", then everything whole, with the form still working.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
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

// The screen below the clock's top line, each row as tmux shows it.
std::vector<std::string> RowsBelowTheClock(const TmuxSession& s) {
    std::vector<std::string> rows;
    for (int row = 2; row <= 25; ++row) rows.push_back(s.Row(row));
    return rows;
}

TEST_F(TerminalEndToEnd, TooSmallAndLargeAgainWithTheHoldingFormOpen) {
    TmuxSession s({dir_.Path("mardun")}, Options());
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard"));
    const std::vector<std::string> main_screen = RowsBelowTheClock(s);
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Aktie ändern]"));
    ASSERT_TRUE(s.WaitForText("Beobachten:"));
    const std::vector<std::string> with_form = RowsBelowTheClock(s);
    const std::string cursor = s.Format("#{cursor_x},#{cursor_y}");

    struct Size {
        int cols;
        int rows;
    };
    // Too small in either direction, or both; large again at the start-up size or more.
    const Size too_small[] = {{60, 20}, {79, 25}, {80, 24}};
    const Size large[] = {{80, 25}, {100, 30}, {80, 25}};
    for (std::size_t i = 0; i < std::size(too_small); ++i) {
        const Size small = too_small[i];
        SCOPED_TRACE(std::to_string(small.cols) + "x" + std::to_string(small.rows));
        s.Resize(small.cols, small.rows);
        ASSERT_TRUE(s.WaitForText("Fenster zu klein")) << s.Capture();
        const std::string shown = s.Capture();
        EXPECT_EQ(shown.find("Aktie ändern"), std::string::npos) << "nothing cropped shows";
        EXPECT_EQ(shown.find("Depot"), std::string::npos) << shown;

        s.Resize(large[i].cols, large[i].rows);
        ASSERT_TRUE(s.WaitForTextGone("Fenster zu klein")) << s.Capture();
        ASSERT_TRUE(s.WaitForText("[Aktie ändern]")) << s.Capture();
        EXPECT_EQ(RowsBelowTheClock(s), with_form) << s.Capture();
        EXPECT_EQ(s.Row(26), "") << "the screen keeps its 25 rows";
        EXPECT_EQ(s.Format("#{cursor_x},#{cursor_y}"), cursor) << "the cursor in its field";
    }

    // The form still takes keys: Esc closes it and the main screen is whole.
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie ändern]"));
    EXPECT_EQ(RowsBelowTheClock(s), main_screen) << s.Capture();
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();
    EXPECT_EQ(DecodeRecords(dir_.Read("Depot.Dat")).size(), 2u);
}

}  // namespace
}  // namespace mardun::testing
