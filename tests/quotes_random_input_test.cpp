// Every reader of downloaded files meets random, mangled and cut inputs: no crash, no
// hang, no read past a buffer (the sanitizers watch), and the results stay in range.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/packed_time.h"
#include "core/strings.h"
#include "quotes/csv_quotes.h"
#include "quotes/fund_page.h"
#include "quotes_fixture.h"
#include "quotes_fund_page.h"

namespace mardun::testing {
namespace {

// Texts built from the pieces the readers react to, random bytes and mutations of
// valid inputs. One seed per test, so that a failure can be replayed.
class InputMaker {
  public:
    explicit InputMaker(std::uint32_t seed) : rng_(seed) {}

    // n must be at least 1: Below(0) would ask the distribution for a number from 0 to -1. The
    // draws share rng_, so adding, removing or reordering a call changes every later input of that
    // test.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // The length runs from 0 to max_len inclusive, so empty inputs occur. The bytes may include
    // NUL, so a result has to be handled by its size.
    std::string Bytes(int max_len) {
        std::string s(static_cast<std::size_t>(Below(max_len + 1)), '\0');
        for (char& c : s) c = static_cast<char>(Below(256));
        return s;
    }

    // max_count limits the pieces, not the bytes, as a token may be several characters long. About
    // one piece in eight is a random byte. tokens must not be empty, or Below would get 0.
    std::string Tokens(const std::vector<std::string>& tokens, int max_count) {
        std::string s;
        const int n = Below(max_count + 1);
        for (int k = 0; k < n; ++k) {
            if (Below(8) == 0) {
                s += static_cast<char>(Below(256));
            } else {
                s += tokens[static_cast<std::size_t>(Below(static_cast<int>(tokens.size())))];
            }
        }
        return s;
    }

    // Replaces, inserts, deletes bytes; cuts the end now and then.
    std::string Mutate(std::string s, const std::vector<std::string>& tokens) {
        // One to six edits, each working on the result of the one before. A cut or a deletion can
        // empty the string; the loop then stops, since no position is left to draw.
        const int edits = 1 + Below(6);
        for (int k = 0; k < edits && !s.empty(); ++k) {
            const auto at = static_cast<std::size_t>(Below(static_cast<int>(s.size())));
            switch (Below(4)) {
                case 0:
                    s[at] = static_cast<char>(Below(256));
                    break;
                case 1:
                    s.insert(
                        at,
                        tokens[static_cast<std::size_t>(Below(static_cast<int>(tokens.size())))]);
                    break;
                case 2:
                    s.erase(at, static_cast<std::size_t>(1 + Below(8)));
                    break;
                default:
                    s.resize(at);
                    break;
            }
        }
        return s;
    }

  private:
    std::mt19937 rng_;
};

// The comma stands three times so that it is drawn more often, 3 in 38. Some entries probe number
// limits: 1e4000 is beyond a double, and 2147483648 is one above the largest signed 32-bit
// integer.
const std::vector<std::string> kCsvTokens = {
    ",",          ",",        ",",      "\"",   ".HTML", "\r",        "\n",      "\r\n",
    "0",          "1",        "9",      "12.5", "-",     "+",         "e",       "E",
    "N/A",        "AM",       "PM",     "pm",   "/",     ":",         ".",       " ",
    "840400.F",   "840400.f", "IBM",    "ibm",  "IBM.F", "1/9/2001",  "12:05PM", "17:35",
    "19.01.2001", "99",       "1e4000", "1e38", "-1e38", "2147483648"};

const std::vector<std::string> kTimeTokens = {
    "0", "1", "2", "9",  "12", "23",  "59", "60", "99", "2001", "1979", "2108", "/",
    ":", ".", " ", "AM", "PM", "N/A", "a",  "-",  "+",  "\t",   "01.",  "31."};

// The day is checked against 31 whatever the month, so 31 February would pass. Callers deal with 0
// before asking, because 0 stands for no time at all.
bool InRange(std::uint32_t packed) {
    const DateTimeParts p = UnpackDateTime(packed);
    return p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= 31 && p.hour <= 23 &&
           p.minute <= 59 && p.year >= 1980;
}

bool Finite(const Real48& r) {
    return std::isfinite(static_cast<long double>(r));
}

TEST(QuotesRandomInput, NextFieldAlwaysConsumesOrStops) {
    InputMaker make(11);
    for (int n = 0; n < 3000; ++n) {
        std::string line = n % 3 == 0 ? make.Bytes(80) : make.Tokens(kCsvTokens, 30);
        for (std::size_t guard = 0; guard <= line.size() + 1; ++guard) {
            // The copy tells a stop from progress: an unchanged line ends the loop, and a changed
            // one must have become shorter. A reader that repeats NextField until nothing changes
            // therefore ends.
            const std::string before = line;
            const std::string field = NextField(line);
            EXPECT_EQ(field.find(','), std::string::npos);
            if (line == before) break;  // empty, or an error page that yields nothing
            ASSERT_LT(line.size(), before.size());
        }
    }
}

TEST(QuotesRandomInput, TimeTextsGiveAValidTimeOrAConversionError) {
    InputMaker make(12);
    int read = 0;
    for (int n = 0; n < 6000; ++n) {
        static const std::vector<std::string> valid = {
            "19.01.2001 17:35", "1/9/2001 12:05PM", "N/A", "09:35",
            "19.01.2001",       "1/19/2001 4:00AM"};
        std::string text;
        switch (n % 4) {
            case 0:
                text = make.Bytes(24);
                break;
            case 1:
                text = make.Tokens(kTimeTokens, 8);
                break;
            default:
                // Cases 2 and 3 both come here, half of all rounds. Every valid text gets its
                // turn: n = 2, 3, 6, 7, 10, 11 picks the entries 2, 3, 0, 1, 4, 5.
                text = make.Mutate(valid[static_cast<std::size_t>(n) % valid.size()], kTimeTokens);
                break;
        }
        // ConversionError is the one permitted way to refuse a text; another type of exception
        // leaves the test body and fails the test. A result of 0 passes but is not counted in
        // read.
        try {
            const std::uint32_t v = StrToKursDatum(text);
            if (v != 0) {
                EXPECT_TRUE(InRange(v)) << text;
                ++read;
            }
        } catch (const ConversionError&) {
        }
    }
    EXPECT_GT(read, 20);  // the generator does reach the readable forms
}

TEST(QuotesRandomInput, NormalizedLineBreaksAreAllCrLf) {
    InputMaker make(13);
    // "\n\r" is no pair: the LF is one break and the CR another, so it has to come out as
    // "\r\n\r\n".
    const std::vector<std::string> tokens = {"\r", "\n", "\r\n", "\n\r", "a", "b", ","};
    for (int n = 0; n < 3000; ++n) {
        const std::string in = n % 2 == 0 ? make.Bytes(40) : make.Tokens(tokens, 20);
        const std::string out = NormalizeLineBreaks(in);
        std::string in_plain;
        std::string out_plain;
        int in_breaks = 0;
        for (std::size_t k = 0; k < in.size(); ++k) {
            if (in[k] == '\r' || in[k] == '\n') {
                ++in_breaks;
                if (in[k] == '\r' && k + 1 < in.size() && in[k + 1] == '\n') ++k;
            } else {
                in_plain += in[k];
            }
        }
        int out_breaks = 0;
        for (std::size_t k = 0; k < out.size(); ++k) {
            if (out[k] == '\r') {
                ASSERT_TRUE(k + 1 < out.size() && out[k + 1] == '\n');
                ++out_breaks;
                // Stepping over the LF of the pair means that an LF met by the other branch is a
                // bare one, which the check there rejects.
                ++k;
            } else {
                ASSERT_NE(out[k], '\n');
                out_plain += out[k];
            }
        }
        // Text and number of breaks are compared as well as their form: an output that dropped or
        // merged breaks would fail even if those left were all CR LF.
        EXPECT_EQ(out_plain, in_plain);
        EXPECT_EQ(out_breaks, in_breaks);
        EXPECT_EQ(NormalizeLineBreaks(out), out);
    }
}

class QuotesRandomFileTest : public QuotesTest {
  protected:
    // The holdings differ in their keys: two share everything but the currency, one has just a
    // symbol, one has no key. Kurs and Vortag start finite, so a bad value afterwards came from
    // the reader. Position 3 matters, because QuoteAndRateFilesOnDisk reads the rate for that
    // holding.
    void AddTargets() {
        Add({"840400", "IBM", "F", "EUR"});
        Add({"840400", "IBM", "F", "USD"});
        Add({"", "IBM", "", "USD"});
        Add({"", "", "", "USD"});
        for (int i = 1; i <= HoldingCount(); ++i) {
            Holding(i).Kurs = 10.0L;
            Holding(i).Vortag = 9.0L;
        }
    }
    void CheckHoldings() {
        for (int i = 1; i <= HoldingCount(); ++i) {
            const TAktie& a = Holding(i);
            EXPECT_TRUE(Finite(a.Kurs) && Finite(a.Vortag) && Finite(a.TagesHoch) &&
                        Finite(a.TagesTief) && Finite(a.Hoechstkurs) && Finite(a.Tiefstkurs) &&
                        Finite(a.Faktor));
            EXPECT_TRUE(a.Kursdatum == 0 || InRange(a.Kursdatum));
            EXPECT_LE(a.Name.size(), 60u);
        }
    }
};

TEST_F(QuotesRandomFileTest, QuoteTextsInBothLayouts) {
    InputMaker make(14);
    Config.Kommafehler = 10;
    const std::string good_ger = "\"840400.F\",210.50,17:35,+1.50,205.25,212.75,209.00,12345\r\n";
    const std::string good_usa =
        "\"IBM\",112.5,\"1/19/2001\",\"4:00PM\",-1.25,113,114,111,500000\r\n";
    dir_.Write("USD.EUR", "\"USDEUR=X\",1.07,x\r\n");
    OpenCenteredWindow(74, 4, 0, Config.ColorWarn, "[Kurse einlesen]");
    for (int n = 0; n < 2000; ++n) {
        ResetDepotStore();
        AddTargets();
        // The layout changes with n % 2 and the kind of text with n % 5, so within ten rounds each
        // layout meets each kind. Mutated lines come at n = 3 and 9 in the American layout, at 4
        // and 8 in the German one.
        const bool us = n % 2 == 1;
        std::string text;
        switch (n % 5) {
            case 0:
                text = make.Bytes(200);
                break;
            case 1:
            case 2:
                text = make.Tokens(kCsvTokens, 60);
                break;
            default:
                text = make.Mutate(us ? good_usa + good_usa : good_ger + good_ger, kCsvTokens);
                break;
        }
        ApplyQuoteText(dir_.Path(us ? "Quotes.USA" : "Quotes.GER"), text);
        CheckHoldings();
    }
    // Every cut of a valid file.
    for (const bool us : {false, true}) {
        const std::string& good = us ? good_usa : good_ger;
        // Length 0 and the full size are both included, so the empty text and the uncut one run as
        // well. One byte short of the end leaves a CR without its LF.
        for (std::size_t len = 0; len <= good.size(); ++len) {
            ResetDepotStore();
            AddTargets();
            ApplyQuoteText(dir_.Path(us ? "Quotes.USA" : "Quotes.GER"), good.substr(0, len));
            CheckHoldings();
        }
    }
    // After this one close the stack must be empty, so a window that a reader opened and left in
    // any round above would show here.
    CloseWindow();
    EXPECT_TRUE(WindowStack().empty());
}

TEST_F(QuotesRandomFileTest, QuoteAndRateFilesOnDisk) {
    InputMaker make(15);
    OpenCenteredWindow(74, 4, 0, Config.ColorWarn, "[Kurse einlesen]");
    for (int n = 0; n < 40; ++n) {
        ResetDepotStore();
        AddTargets();
        dir_.Write("USD.EUR", n % 2 == 0 ? make.Bytes(60) : make.Tokens(kCsvTokens, 12));
        dir_.Write("Quotes.USA", make.Tokens(kCsvTokens, 80));
        ReadKursYahoo(dir_.Path("Quotes.USA"));
        CheckHoldings();
        // The file now has CR LF breaks only.
        const std::string after = dir_.Read("Quotes.USA");
        EXPECT_EQ(NormalizeLineBreaks(after), after);
    }
    for (int n = 0; n < 300; ++n) {
        ResetDepotStore();
        AddTargets();
        // Starting from 0 proves that a failed read sets Faktor: were it left alone, the
        // comparison with 1.0 below would fail.
        Holding(3).Faktor = 0.0L;
        dir_.Write("USD.EUR", n % 2 == 0 ? make.Bytes(60) : make.Tokens(kCsvTokens, 12));
        const bool stored = ReadKursEUR(3);
        EXPECT_TRUE(Finite(Holding(3).Faktor));
        if (!stored) {
            EXPECT_EQ(static_cast<long double>(Holding(3).Faktor), 1.0L);
        }
    }
    CloseWindow();
}

TEST_F(QuotesRandomFileTest, FundPages) {
    InputMaker make(16);
    const std::string good = FundPage({});
    const std::vector<std::string> tokens = {"<",     ">",     "&", "\n",    "\r\n",
                                             "<td>",  "</td>", ",", "12,34", "19.01.",
                                             "17:35", ":",     ".", " ",     "&nbsp;"};
    int complete = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string page;
        switch (n % 4) {
            case 0:
                page = make.Bytes(2000);
                break;
            case 1:
                page = make.Tokens(tokens, 400);
                break;
            default:
                page = make.Mutate(good, tokens);
                break;
        }
        TAktie a = MakeHolding({"975010", "", "DFK"});
        if (ApplyFundPage(a, page, "x")) ++complete;
        // Checked whatever ApplyFundPage returned: a page given up halfway must leave the holding
        // in range too.
        EXPECT_TRUE(Finite(a.Kurs) && Finite(a.Vortag) && Finite(a.TagesHoch) &&
                    Finite(a.TagesTief) && Finite(a.Hoechstkurs) && Finite(a.Tiefstkurs));
        EXPECT_TRUE(a.Kursdatum == 0 || InRange(a.Kursdatum));
        EXPECT_LE(a.Name.size(), 60u);
    }
    EXPECT_GT(complete, 100);  // mutations that keep the layout still read to the end
}

}  // namespace
}  // namespace mardun::testing
