// The keyword file "Mardun.Cfg": which lines give which settings, and which lines end
// the run with exit code 1 and what the console says then.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "core/config.h"
#include "core/real48.h"
#include "core_test_util.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "platform/fatal_error.h"
#include "platform/sound.h"

namespace mardun {
namespace {

// Name of the running test binary, from Linux's /proc link. CheckedPathsThatExist puts an empty
// file of this name into a directory to make it pass as the program directory, so the test keeps
// working when the binary is renamed.
std::string OwnExeName() {
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// Writes Mardun.Cfg (given in UTF-8, stored in code page 850), reads it with standard
// input away from any terminal, and records what came out.
class ConfigReaderTest : public testing::ProgramDirTest {
  protected:
    // Descriptor 0 itself is replaced, so the code under test sees the change without knowing of
    // it. The old input is duplicated first, because dup2 closes what descriptor 0 held.
    void SetUp() override {
        ProgramDirTest::SetUp();
        saved_stdin_ = ::dup(STDIN_FILENO);
        // Only needed until dup2 has copied it onto descriptor 0; closing it afterwards leaves
        // standard input open on /dev/null.
        const int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, STDIN_FILENO);
        ::close(null_fd);
    }
    // Puts the real standard input back before the base class cleans up. This also undoes the
    // pseudo terminal that UnknownLineWaitsForAFreshKeyOnATerminal leaves on descriptor 0.
    void TearDown() override {
        ::dup2(saved_stdin_, STDIN_FILENO);
        ::close(saved_stdin_);
        ProgramDirTest::TearDown();
    }

    // What one read showed to the outside. The settings are not in here: they stay in the global
    // Config, where the tests look at them after the call, so a second read replaces them.
    struct Outcome {
        std::optional<int> exit_code;  // set when the reader ended the run
        std::string console;           // standard output, UTF-8
        // Tones sounded during this one read, not the running total.
        int tones = 0;
    };

    // The whole text goes through Cp, paths included, so a case can be written in UTF-8 and still
    // reach the reader in the code page it expects.
    Outcome Read(const std::string& utf8_file) {
        dir_.Write("Mardun.Cfg", Cp(utf8_file));
        return ReadOnly();
    }
    // Reads whatever is on the disk. It is called directly where the file must be missing, or
    // where the test has to write it before starting a clock.
    Outcome ReadOnly() {
        Outcome out;
        // ToneCount runs on from read to read, so the tones of this read are the difference: 6
        // before and 8 after give 2.
        const int tones_before = ToneCount();
        ::testing::internal::CaptureStdout();
        // A fatal setting leaves the reader as an ExitRequest. Catching it here turns the end of
        // the run into a value to compare, and lets the capture of standard output be closed below
        // on this path too.
        try {
            ReadConfigFile();
        } catch (const ExitRequest& e) {
            out.exit_code = e.code;
        }
        // Ends the capture as well as returning the text, so it has to run after a normal return
        // and after an ExitRequest alike.
        out.console = ::testing::internal::GetCapturedStdout();
        out.tones = ToneCount() - tones_before;
        return out;
    }

    // The program directory in the form the reader stores it, with the slash at the end;
    // dir_.Dir() has none.
    std::string ProgDir() const { return dir_.Dir() + "/"; }
    // The closing line of the console text when a check on a setting fails. A missing Mardun.Cfg
    // ends with a different line, which MissingFileIsFatalWithLogLine spells out.
    std::string Terminating() const {
        return std::string("-> terminating Mardun v") + VersionText + "\n";
    }

    // Duplicate of the original standard input, held from SetUp to TearDown; -1 until then.
    int saved_stdin_ = -1;
};

// Every field, so a keyword that lands in the wrong field shows up as two differences.
void ExpectSameConfig(const TConfig& want, const TConfig& got, const std::string& label) {
    // Adds the case's label to each failure below. The checks are EXPECT, not ASSERT, so one run
    // lists the differences of a case together and the caller's loop goes on to the next case.
    SCOPED_TRACE(label);
    EXPECT_EQ(want.KurseFile, got.KurseFile);
    EXPECT_EQ(want.WGetOptions, got.WGetOptions);
    EXPECT_EQ(want.WGetPath, got.WGetPath);
    EXPECT_EQ(want.WGetSet, got.WGetSet);
    EXPECT_EQ(want.NetscapePfad, got.NetscapePfad);
    EXPECT_EQ(want.BookmarkFile, got.BookmarkFile);
    EXPECT_EQ(want.MardunPfad, got.MardunPfad);
    EXPECT_EQ(want.WGetLoeschen, got.WGetLoeschen);
    EXPECT_EQ(want.KurseLoeschen, got.KurseLoeschen);
    EXPECT_EQ(want.DiskretMode, got.DiskretMode);
    // The index starts at 0 but the keywords at 1, so the message adds one: a difference in
    // Gebuehr[1] is reported as "Gebuehr 2", the value of GEBUEHR2.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(want.Gebuehr[i], got.Gebuehr[i]) << "Gebuehr " << i + 1;
    EXPECT_EQ(want.FieldColor, got.FieldColor);
    EXPECT_EQ(want.ColorNormal, got.ColorNormal);
    EXPECT_EQ(want.ColorNormalHi, got.ColorNormalHi);
    EXPECT_EQ(want.ColorPlus, got.ColorPlus);
    EXPECT_EQ(want.ColorMinus, got.ColorMinus);
    EXPECT_EQ(want.ColorFix, got.ColorFix);
    EXPECT_EQ(want.ColorKaufen, got.ColorKaufen);
    EXPECT_EQ(want.ColorKaufenHi, got.ColorKaufenHi);
    EXPECT_EQ(want.ColorBeobachten, got.ColorBeobachten);
    EXPECT_EQ(want.ColorInvers, got.ColorInvers);
    EXPECT_EQ(want.ColorWarn, got.ColorWarn);
    EXPECT_EQ(want.ColorWarnHi, got.ColorWarnHi);
    EXPECT_EQ(want.ColorSteuerfrei, got.ColorSteuerfrei);
    EXPECT_EQ(want.ColorKursdatum, got.ColorKursdatum);
    EXPECT_EQ(want.ColorKomma, got.ColorKomma);
    EXPECT_EQ(want.Waehrung, got.Waehrung);
    EXPECT_EQ(want.SortMode, got.SortMode);
    EXPECT_EQ(want.Steuerfrei, got.Steuerfrei);
    EXPECT_EQ(want.Kommafehler, got.Kommafehler);
    EXPECT_EQ(want.KursQuelle, got.KursQuelle);
    EXPECT_EQ(want.KursServer, got.KursServer);
    EXPECT_EQ(want.Kirchensteuer, got.Kirchensteuer);
    EXPECT_EQ(want.Pauschbetrag, got.Pauschbetrag);
    EXPECT_EQ(want.Basiszins, got.Basiszins);
}

// One configuration text and the settings it must lead to. An empty want function says that the
// text leaves the start values as they are, which is also how rejected values are expressed.
struct ValueCase {
    const char* label;
    const char* file;                    // UTF-8; stored as code page 850
    std::function<void(TConfig&)> want;  // changes from the start values
};

// Many cases give a keyword twice, a good value first and a doubtful one after it. That tells
// apart the two reactions: GEBUEHR2 falls back to 0 on "x", while GEBUEHR1 and STEUERFREI keep the
// earlier value.
TEST_F(ConfigReaderTest, LinesGiveTheirSettings) {
    const std::vector<ValueCase> cases = {
        {"comments and empty lines only", "; Mardun\n\n   \n\t;DISKRET 1\n", [](TConfig&) {}},
        {"empty file", "", [](TConfig&) {}},
        {"keyword in any case", "diskret 1\n", [](TConfig& c) { c.DiskretMode = true; }},
        {"switch true only for 1", "DISKRET 1\nWGETLOESCHEN yes\nKURSELOESCHEN 1\n",
         [](TConfig& c) {
             // WGetLoeschen is left out on purpose: "yes" is not "1", so that switch stays off
             // without any message.
             c.DiskretMode = true;
             c.KurseLoeschen = true;
         }},
        {"switch: last line wins", "DISKRET 1\nDISKRET 01\nWGETLOESCHEN 1\n",
         [](TConfig& c) { c.WGetLoeschen = true; }},
        {"decimal comma", "GEBUEHR2 1,5\n", [](TConfig& c) { c.Gebuehr[1] = 1.5L; }},
        {"fee 2 not a number gives 0", "GEBUEHR2 1,5\nGEBUEHR2 x\n", [](TConfig&) {}},
        {"fee 1 not a number keeps the earlier value", "GEBUEHR1 2,5\nGEBUEHR1 x\n",
         [](TConfig& c) { c.Gebuehr[0] = 2.5L; }},
        {"fee 3 with exponent and with trailing text",
         "GEBUEHR3 1e2\nGEBUEHR1 9.90\nGEBUEHR2 0.1\n",
         [](TConfig& c) {
             // The order is that of the fee numbers, not of the lines: GEBUEHR3 comes first in the
             // file and its 1e2 is the last element. 9.9 and 0.1 have no exact binary form, so the
             // expected values need the same rounding as the stored ones; 100 is exact and needs
             // none.
             c.Gebuehr = {RoundReal48(9.9L), RoundReal48(0.1L), 100};
         }},
        {"fee 3 trailing characters", "GEBUEHR3 4\nGEBUEHR3 4,5 EUR\n", [](TConfig&) {}},
        {"sort 1..4 kept", "SORTIEREN 3\n", [](TConfig& c) { c.SortMode = 3; }},
        {"sort out of range gives 1", "SORTIEREN 7\n", [](TConfig& c) { c.SortMode = 1; }},
        {"sort 0 gives 1", "SORTIEREN 0\n", [](TConfig& c) { c.SortMode = 1; }},
        {"sort not a number gives 1", "SORTIEREN 3\nSORTIEREN x\n",
         [](TConfig& c) { c.SortMode = 1; }},
        {"colour above 255 unchanged", "COLORWARN 300\n", [](TConfig&) {}},
        {"code page 850 for the text files", "ZEICHENSATZ 850\n",
         [](TConfig& c) { c.Zeichensatz850 = true; }},
        {"any other character set is UTF-8", "ZEICHENSATZ 850\nZEICHENSATZ UTF-8\n",
         [](TConfig&) {}},
        {"German CSV in any case", "csvformat de\n", [](TConfig& c) { c.CsvFormatDE = true; }},
        {"other CSV formats are the plain one", "CSVFORMAT DE\nCSVFORMAT US\n", [](TConfig&) {}},
        {"colour negative unchanged", "COLORWARN -1\nCOLORWARNHI 4x\n", [](TConfig&) {}},
        {"colour set", "COLORWARN 31\nCOLORKOMMA 0\n",
         [](TConfig& c) {
             // The file gives colours in decimal: 31 is 1 * 16 + 15, hence 0x1F. The 0 in the next
             // line is a valid colour and does not mean "not set".
             c.ColorWarn = 0x1F;
             c.ColorKomma = 0;
         }},
        {"each colour keyword sets its own colour",
         "COLORNORMAL 1\nCOLORNORMALHI 2\nCOLORPLUS 3\nCOLORMINUS 4\nCOLORFIX 5\nCOLORKAUFEN 6\n"
         "COLORKAUFENHI 7\nCOLORBEOBACHTEN 8\nCOLORINVERS 9\nCOLORWARN 10\nCOLORWARNHI 11\n"
         "COLORSTEUERFREI 12\nCOLORKURSDATUM 13\nCOLORKOMMA 14\n",
         [](TConfig& c) {
             // The fourteen numbers all differ, so two keywords that were swapped could not cancel
             // each other out.
             c.ColorNormal = 1;
             c.ColorNormalHi = 2;
             c.ColorPlus = 3;
             c.ColorMinus = 4;
             c.ColorFix = 5;
             c.ColorKaufen = 6;
             c.ColorKaufenHi = 7;
             c.ColorBeobachten = 8;
             c.ColorInvers = 9;
             c.ColorWarn = 10;
             c.ColorWarnHi = 11;
             c.ColorSteuerfrei = 12;
             c.ColorKursdatum = 13;
             c.ColorKomma = 14;
         }},
        {"decimal error factor negative gives 0", "KOMMAFEHLER 50\nKOMMAFEHLER -5\n",
         [](TConfig&) {}},
        {"decimal error factor", "KOMMAFEHLER 50\n", [](TConfig& c) { c.Kommafehler = 50; }},
        {"decimal error factor not whole gives 0", "KOMMAFEHLER 50\nKOMMAFEHLER 5.5\n",
         [](TConfig&) {}},
        {"tax-free days", "STEUERFREI 365\n", [](TConfig& c) { c.Steuerfrei = 365; }},
        {"tax-free days negative or no number unchanged",
         "STEUERFREI 365\nSTEUERFREI -1\nSTEUERFREI x\n", [](TConfig& c) { c.Steuerfrei = 365; }},
        {"currency keeps its case", "WAEHRUNG usd\n", [](TConfig& c) { c.Waehrung = "usd"; }},
        {"currency cut to three", "WAEHRUNG EURO\n", [](TConfig& c) { c.Waehrung = "EUR"; }},
        {"currency: second line wins", "WAEHRUNG USD\nwaehrung CHF\n",
         [](TConfig& c) { c.Waehrung = "CHF"; }},
        {"umlauts stay code page 850", "Waehrung Äöü\n",
         [](TConfig& c) { c.Waehrung = Cp("Äöü"); }},
        {"comment cut off", "KURSEFILE x;comment\n", [](TConfig& c) { c.KurseFile = "x"; }},
        {"blanks around the value, not inside", "  kursefile    a  b   \r\n",
         [](TConfig& c) { c.KurseFile = "a  b"; }},
        {"texts taken unchanged",
         "WGETOPTIONS -q --proxy=on\nWGETSET set HOME=c:\\\nWGETPATHW32 c:\\wget.exe\n",
         [](TConfig& c) {
             // WGETPATHW32 leaves no trace in the expected settings, and the loop below demands an
             // empty console. It is therefore a known keyword whose value is ignored, unlike
             // WGETPATHOS2, which sets WGetPath.
             c.WGetOptions = "-q --proxy=on";
             // In the file the value ends in a single backslash. It belongs to the text and does
             // not join the next line to this one.
             c.WGetSet = "set HOME=c:\\";
         }},
        {"line without a final line end", "SORTIEREN 2", [](TConfig& c) { c.SortMode = 2; }},
        {"quote source in any case", "KURSQUELLE chart\n",
         [](TConfig& c) { c.KursQuelle = "CHART"; }},
        {"a chain of sources, each once, in its order",
         "KURSQUELLE consors, Chart+BOERSE CONSORS\n",
         [](TConfig& c) { c.KursQuelle = "CONSORS CHART BOERSE"; }},
        {"quote source: last line wins", "KURSQUELLE CHART\nKURSQUELLE CSV\n", [](TConfig&) {}},
        {"quote server without its slash", "KURSSERVER http://127.0.0.1:8080/\n",
         [](TConfig& c) { c.KursServer = "http://127.0.0.1:8080"; }},
        {"quote server over https, no port", "KURSSERVER https://mirror.example\n",
         [](TConfig& c) { c.KursServer = "https://mirror.example"; }},
        {"church tax and a joint allowance with a decimal comma",
         "KIRCHENSTEUER 9\nPAUSCHBETRAG 2000,50\n",
         [](TConfig& c) {
             c.Kirchensteuer = 9;
             c.Pauschbetrag = 2000.5L;
         }},
        {"Basiszins: a new year added, a year corrected, the last line wins",
         "BASISZINS 2027 2,75\nbasiszins 2024   1.5\nBASISZINS 2024 -0,5\n",
         [](TConfig& c) {
             // The complete expected content: 2024 occurs once, with -0.5 in place of the 1.5 read
             // before it, so a repeated year replaces its entry and a negative rate is accepted.
             c.Basiszins = {{2024, -0.5L}, {2027, 2.75L}};
         }},
    };
    // No ResetConfig is needed between the cases, since each read begins from the start values;
    // SecondReadStartsFromTheStartValues holds the reader to that.
    for (const auto& tc : cases) {
        const Outcome out = Read(tc.file);
        TConfig want;
        // The reader fills in the program directory even when no MARDUNPFAD line is given, so this
        // setting differs from a fresh TConfig in each case.
        want.MardunPfad = ProgDir();
        tc.want(want);
        ExpectSameConfig(want, Config, tc.label);
        EXPECT_FALSE(out.exit_code.has_value()) << tc.label;
        // An unknown keyword would not end the run but would print a line, so the empty console
        // proves that the reader recognised the lines of the case.
        EXPECT_EQ(out.console, "") << tc.label;
    }
}

// Each path setting is checked against the disk while reading, so the files must exist before
// Read. Empty ones will do, as their content plays no part.
TEST_F(ConfigReaderTest, CheckedPathsThatExist) {
    const std::string other = dir_.Path("prog");
    std::filesystem::create_directories(other);
    dir_.Write("prog/" + OwnExeName(), "");
    dir_.Write("prog/netscape", "");
    dir_.Write("wget", "");
    dir_.Write("bookmark.htm", "");

    // MARDUNPFAD is given without a final slash and NETSCAPE with one; both must come out with
    // exactly one. The bookmark path passes through "x", which does not exist: "prog/.." and
    // "x/./.." have to be cancelled in the text, leaving the directory and "bookmark.htm", because
    // the system could not walk through "x".
    const Outcome out =
        Read("MARDUNPFAD " + other + "\nNETSCAPE " + other + "/\nWGETPATHOS2 " + dir_.Path("wget") +
             "\nBOOKMARKS " + dir_.Dir() + "/prog/../x/./../bookmark.htm\n");
    EXPECT_FALSE(out.exit_code.has_value());
    EXPECT_EQ(out.console, "");
    EXPECT_EQ(Config.MardunPfad, other + "/");
    EXPECT_EQ(Config.NetscapePfad, other + "/");
    EXPECT_EQ(Config.WGetPath, dir_.Path("wget"));
    EXPECT_EQ(Config.BookmarkFile, dir_.Path("bookmark.htm"));
}

// The expected path is built from the canonical directory, since the system reports the current
// directory with symbolic links resolved. With a temporary directory behind a link, dir_.Dir()
// itself would not match.
TEST_F(ConfigReaderTest, BookmarkNameIsExpandedFromTheCurrentDirectory) {
    dir_.Write("bookmark.htm", "");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::canonical(dir_.Dir()));
    const Outcome out = Read("BOOKMARKS bookmark.htm\n");
    // The current directory belongs to the whole process, so it is put back before anything is
    // checked. ReadOnly turns a fatal end into an Outcome, so this line is reached in that case
    // too.
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(out.exit_code.has_value());
    EXPECT_EQ(Config.BookmarkFile,
              std::filesystem::canonical(dir_.Dir()).string() + "/bookmark.htm");
}

// Both texts are functions because the temporary directory is known only when the test runs.
struct FatalCase {
    const char* label;
    std::function<std::string(const std::string& dir)> file;     // dir ends without "/"
    std::function<std::string(const std::string& dir)> message;  // the failed check's line
};

// The messages name the path after the reader has worked on it, not as typed: "/./none.htm" is
// reported as "/none.htm", and the browser directory gets "/netscape" appended. Each text has
// DISKRET 1 behind the bad line as a probe for whether reading went on.
TEST_F(ConfigReaderTest, MissingNamedFileEndsTheRunAndStopsReading) {
    const std::vector<FatalCase> cases = {
        {"browser directory without the browser",
         [](const std::string& d) { return "NETSCAPE " + d + "/browser\nDISKRET 1\n"; },
         [](const std::string& d) { return "Datei nicht gefunden: " + d + "/browser/netscape"; }},
        {"bookmark file missing",
         [](const std::string& d) { return "BOOKMARKS " + d + "/./none.htm\nDISKRET 1\n"; },
         [](const std::string& d) { return "Bookmark Datei nicht gefunden: " + d + "/none.htm"; }},
        {"program directory without the program",
         [](const std::string& d) { return "MARDUNPFAD " + d + "\nDISKRET 1\n"; },
         [](const std::string& d) { return "MardunPfad nicht gefunden: " + d + "/"; }},
        {"downloader missing",
         [](const std::string& d) { return "WGETPATHOS2 " + d + "/wget.exe\nDISKRET 1\n"; },
         [](const std::string& d) { return "Datei nicht gefunden: " + d + "/wget.exe"; }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        // Makes sure that the DiskretMode checked below was not left over from an earlier read.
        ResetConfig();
        const Outcome out = Read(tc.file(dir_.Dir()));
        ASSERT_TRUE(out.exit_code.has_value());
        EXPECT_EQ(*out.exit_code, 1);
        // Compared as a whole: the message of the check, the closing line and nothing else.
        EXPECT_EQ(out.console, tc.message(dir_.Dir()) + "\n" + Terminating());
        EXPECT_FALSE(Config.DiskretMode) << "the line behind the failed check was read";
        // A fatal end sounds two tones.
        EXPECT_EQ(out.tones, 2);
    }
}

// A quote source, server or tax setting the program cannot use ends the run like a
// missing file.
TEST_F(ConfigReaderTest, UnusableValueEndsTheRun) {
    // In a chain of sources the message names only the word that failed: CONSORS CHARTS complains
    // about CHARTS. The server cases refuse a missing or foreign scheme, an empty host, a path, a
    // blank and a quote character. 1.000,00 is refused because no thousands separator is allowed,
    // and BASISZINS wants a four-digit year followed by a number.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"KURSQUELLE YAHOO\nDISKRET 1\n",
         "Unbekannte KURSQUELLE: YAHOO (möglich: CSV, CONSORS, CHART, BOERSE)"},
        {"KURSQUELLE CONSORS CHARTS\nDISKRET 1\n",
         "Unbekannte KURSQUELLE: CHARTS (möglich: CSV, CONSORS, CHART, BOERSE)"},
        {"KURSSERVER 127.0.0.1:8080\nDISKRET 1\n",
         "Ungültiger KURSSERVER: 127.0.0.1:8080 (z.B. http://127.0.0.1:8080)"},
        {"KURSSERVER ftp://host\nDISKRET 1\n",
         "Ungültiger KURSSERVER: ftp://host (z.B. http://127.0.0.1:8080)"},
        {"KURSSERVER http://host/path\nDISKRET 1\n",
         "Ungültiger KURSSERVER: http://host/path (z.B. http://127.0.0.1:8080)"},
        {"KURSSERVER http://a b\nDISKRET 1\n",
         "Ungültiger KURSSERVER: http://a b (z.B. http://127.0.0.1:8080)"},
        {"KURSSERVER http://h\"$(x)\nDISKRET 1\n",
         "Ungültiger KURSSERVER: http://h\"$(x) (z.B. http://127.0.0.1:8080)"},
        {"KURSSERVER http://\nDISKRET 1\n",
         "Ungültiger KURSSERVER: http:// (z.B. http://127.0.0.1:8080)"},
        {"KIRCHENSTEUER 7\nDISKRET 1\n", "Ungültige KIRCHENSTEUER: 7 (0, 8 oder 9)"},
        {"KIRCHENSTEUER ja\nDISKRET 1\n", "Ungültige KIRCHENSTEUER: ja (0, 8 oder 9)"},
        {"PAUSCHBETRAG -1\nDISKRET 1\n", "Ungültiger PAUSCHBETRAG: -1 (Euro, z.B. 1000 oder 2000)"},
        {"PAUSCHBETRAG 1.000,00\nDISKRET 1\n",
         "Ungültiger PAUSCHBETRAG: 1.000,00 (Euro, z.B. 1000 oder 2000)"},
        {"BASISZINS 2,53\nDISKRET 1\n",
         "Ungültiger BASISZINS: 2,53 (Jahr und Prozent, z.B. 2027 2,80)"},
        {"BASISZINS 2025 x\nDISKRET 1\n",
         "Ungültiger BASISZINS: 2025 x (Jahr und Prozent, z.B. 2027 2,80)"},
        {"BASISZINS 25 2,53\nDISKRET 1\n",
         "Ungültiger BASISZINS: 25 2,53 (Jahr und Prozent, z.B. 2027 2,80)"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.file);
        ResetConfig();
        const Outcome out = Read(tc.file);
        ASSERT_TRUE(out.exit_code.has_value());
        EXPECT_EQ(*out.exit_code, 1);
        // Searches for the message directly followed by the closing line, so the two must stand
        // together at the end of the fatal report; the console is printed if they do not.
        EXPECT_NE(out.console.find(std::string(tc.message) + "\n" + Terminating()),
                  std::string::npos)
            << out.console;
        EXPECT_FALSE(Config.DiskretMode) << "the line behind the failed check was read";
        // A refused server must not be stored, not even in part. In the cases about other keywords
        // this setting simply was never touched.
        EXPECT_EQ(Config.KursServer, "");
    }
}

// Four ways to be unknown: a keyword without a value, a tab where the blank should be, a foreign
// word, and KURSE, which is only the beginning of KURSEFILE. The indented SORTIEREN between them
// is valid and shows that reading goes on.
TEST_F(ConfigReaderTest, UnknownLinesAreReportedAndSkipped) {
    const Outcome out =
        Read("; header\n\nDISKRET\nDISKRET\t1\nFOO bar;x\n  SORTIEREN 2\nKURSE  Ä\n");
    EXPECT_FALSE(out.exit_code.has_value());
    // Comments and empty lines count, so the first bad line is number 3. The quoted text is the
    // line without its comment ("FOO bar;x" becomes "FOO bar"), but blanks and tabs inside it are
    // kept.
    EXPECT_EQ(out.console,
              "Unknown token: »DISKRET« in file »Mardun.Cfg« line 3\n"
              "Unknown token: »DISKRET\t1« in file »Mardun.Cfg« line 4\n"
              "Unknown token: »FOO bar« in file »Mardun.Cfg« line 5\n"
              "Unknown token: »KURSE  Ä« in file »Mardun.Cfg« line 7\n");
    // Neither the bare keyword nor the one with a tab may switch the setting on.
    EXPECT_FALSE(Config.DiskretMode);
    EXPECT_EQ(Config.SortMode, 2);
    // Two tones for each unknown line: 4 * 2 = 8.
    EXPECT_EQ(out.tones, 8);
}

// An unknown line is only reported, so its message comes first and the failed check of the next
// line still ends the run. The directory exists here; what is missing is the file "netscape" in
// it.
TEST_F(ConfigReaderTest, UnknownLineBeforeAFailedCheck) {
    const Outcome out = Read("XYZ 1\nNETSCAPE " + dir_.Dir() + "\n");
    ASSERT_TRUE(out.exit_code.has_value());
    EXPECT_EQ(out.console,
              "Unknown token: »XYZ 1« in file »Mardun.Cfg« line 1\n"
              "Datei nicht gefunden: " +
                  dir_.Dir() + "/netscape\n" + Terminating());
}

// Calls ReadOnly without writing a file first. The failure goes to two places with different
// wording, the console and Mardun.Log, and both are checked.
TEST_F(ConfigReaderTest, MissingFileIsFatalWithLogLine) {
    const Outcome out = ReadOnly();
    ASSERT_TRUE(out.exit_code.has_value());
    EXPECT_EQ(*out.exit_code, 1);
    // Taken from the same function as the program's text, so the test does not depend on the
    // wording the system uses for this error.
    const std::string text = SystemErrorText(ENOENT);
    // Nothing is put between the error text and "->", so a line end there has to come from
    // SystemErrorText itself. The version is written out here, unlike in Terminating(), and has to
    // be changed by hand together with the message.
    EXPECT_EQ(out.console, "Kann »" + ProgDir() + "Mardun.Cfg« nicht öffnen.\n" + text +
                               "-> fataler Fehler, Mardun v0.70 (19.01.2001) wird abgebrochen!\n");
    const std::string log = dir_.Read("Mardun.Log");
    const std::string want_end =
        "ReadConfigFile rc:" + std::to_string(ENOENT) + " - " + text + "\r\n";
    // Guards the subtraction in the next check: with a shorter log the unsigned difference would
    // wrap round and substr would throw. Only the end of the log is compared, so whatever precedes
    // it is left open.
    ASSERT_GE(log.size(), want_end.size());
    EXPECT_EQ(log.substr(log.size() - want_end.size()), want_end);
    EXPECT_EQ(out.tones, 2);
}

TEST_F(ConfigReaderTest, SecondReadStartsFromTheStartValues) {
    Read("DISKRET 1\nSORTIEREN 2\nCOLORWARN 1\n");
    // Set directly, not by a file, to show that a value changed while the program runs is dropped
    // by the next read as well.
    Config.SortMode = 4;
    Read("KOMMAFEHLER 3\n");
    TConfig want;
    want.MardunPfad = ProgDir();
    want.Kommafehler = 3;
    ExpectSameConfig(want, Config, "second read");
}

// With a terminal on standard input the reader waits for one key after an unknown
// line; keys typed before the message do not count.
TEST_F(ConfigReaderTest, UnknownLineWaitsForAFreshKeyOnATerminal) {
    // A pseudo terminal stands in for the user: bytes written to the master arrive as typed keys
    // at the slave, which becomes standard input. O_NOCTTY keeps it from becoming the controlling
    // terminal of the test process. The slave can be opened only after grantpt and unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ::dup2(slave, STDIN_FILENO);
    // The terminal modes before the read, compared with those after it at the end.
    termios before{};
    ASSERT_EQ(::tcgetattr(STDIN_FILENO, &before), 0);

    ASSERT_EQ(::write(master, "x", 1), 1);  // typed ahead: must be dropped
    // Gives the early key time to arrive in the input queue, so that it is really waiting there
    // when the reader starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dir_.Write("Mardun.Cfg", "FOO 1\nSORTIEREN 2\n");
    // Taken before the thread starts. The fresh key is written at least 300 ms after that, so a
    // read that ends sooner cannot have waited for it; accepting the waiting "x" would end it
    // almost at once.
    const auto start = std::chrono::steady_clock::now();
    // The key has to come from a second thread, because ReadOnly blocks this one until it arrives.
    std::thread typist([master] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        [[maybe_unused]] ssize_t n = ::write(master, "y", 1);
    });
    const Outcome out = ReadOnly();
    const auto waited = std::chrono::steady_clock::now() - start;
    // Must come before the checks that could leave the test: destroying a thread that was not
    // joined ends the whole process.
    typist.join();

    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(Config.SortMode, 2);
    termios after{};
    ASSERT_EQ(::tcgetattr(STDIN_FILENO, &after), 0);
    // Waiting for a single key needs other local modes than line input, such as no line buffering.
    // They must be restored, or the terminal would stay changed after the message.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // The key was taken: nothing is left to read.
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    ::fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    char c = 0;
    // Without O_NONBLOCK this read would wait for input and hang the test; with it, an empty
    // terminal gives -1 at once.
    EXPECT_EQ(::read(STDIN_FILENO, &c, 1), -1);
    ::fcntl(STDIN_FILENO, F_SETFL, flags);
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace mardun
