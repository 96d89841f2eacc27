// The kept price history "Kurse/Verlauf/<key>.csv": reading damaged files, merging and
// adding days, and the file keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_file_name.h"
#include "core/history.h"
#include "core/packed_time.h"
#include "core_test_util.h"

namespace mardun::testing {
namespace {

using namespace std::chrono;

// An impossible day is not rejected here but rolls over, so 30 February 2024 would become 1 March.
// Expected values must therefore be given as real dates.
sys_days Day(int y, unsigned m, unsigned d) {
    return sys_days{year{y} / month{m} / day{d}};
}

class History : public ProgramDirTest {
  protected:
    // The base class has to run first, as it sets up the directory that dir_ stands for. Tests
    // that put a FIFO, a link or a directory among the history files need the parent directory to
    // exist already.
    void SetUp() override {
        ProgramDirTest::SetUp();
        std::filesystem::create_directories(dir_.Path("Kurse/Verlauf"));
    }
    std::string File(const std::string& key = "SAP.DE") const {
        return dir_.Read("Kurse/Verlauf/" + key + ".csv");
    }
    void Put(const std::string& text, const std::string& key = "SAP.DE") const {
        dir_.Write("Kurse/Verlauf/" + key + ".csv", text);
    }
    // Counts over the whole log, which grows during a test, so callers compare the counts before
    // and after a step.
    std::size_t LogLines() const {
        const std::string log = dir_.Read("Mardun.Log");
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    }
};

TEST_F(History, DamagedLinesAreSkippedWithOneLogLine) {
    struct Case {
        const char* what;
        std::string text;
        PriceHistory expected;
        // True stands for exactly one log line per read, however many lines of the file are bad.
        bool logged;
    };
    // Both prices are exact in binary, so the points read from text can be compared for equality.
    const HistoryPoint a{Day(2024, 3, 1), 101.5L}, b{Day(2024, 3, 4), 102.25L};
    // A bad line costs just itself: the good lines around it are still returned. Blank lines, CR
    // LF and wrong order pass without a log line, while a repeated date is logged and its later
    // line wins. The case with NaN has five bad lines and still logs once. The garbage case gives
    // its length, 3 + 18 = 21 bytes, because the text starts with a zero byte and would otherwise
    // end there.
    const std::vector<Case> cases = {
        {"clean", "2024-03-01;101.5\n2024-03-04;102.25\n", {a, b}, false},
        {"CR LF and blank lines", "2024-03-01;101.5\r\n\r\n2024-03-04;102.25\r\n", {a, b}, false},
        {"no line end at the end", "2024-03-01;101.5\n2024-03-04;102.25", {a, b}, false},
        {"wrong separator", "2024-03-01,101.5\n2024-03-04;102.25\n", {b}, true},
        {"decimal comma", "2024-03-01;101,5\n2024-03-04;102.25\n", {b}, true},
        {"no date", "x\n;1\n2024-3-1;101.5\n2024-03-04;102.25\n", {b}, true},
        {"impossible date", "2023-02-29;5\n2024-03-04;102.25\n", {b}, true},
        {"NaN, negative, zero, empty, exponent",
         "2024-03-01;nan\n2024-03-01;-1\n2024-03-01;0\n2024-03-01;\n2024-03-01;1e3\n"
         "2024-03-04;102.25\n",
         {b},
         true},
        {"a day in the future", "2024-03-01;101.5\n2999-01-01;5\n", {a}, true},
        {"a date twice keeps the later",
         "2024-03-01;99\n2024-03-01;101.5\n2024-03-04;102.25\n",
         {a, b},
         true},
        {"out of order is sorted", "2024-03-04;102.25\n2024-03-01;101.5\n", {a, b}, false},
        {"binary garbage", std::string("\0\xff\n2024-03-04;102.25\n", 21), {b}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = LogLines();
        Put(c.text);
        EXPECT_EQ(ReadHistory("SAP.DE"), c.expected);
        EXPECT_EQ(LogLines() - before, c.logged ? 1u : 0u);
    }
}

TEST_F(History, NoRegularFileReadsAsEmpty) {
    // A large file of valid lines beyond the limit, a directory, a FIFO and a dangling
    // link: nothing read, nothing hangs.
    std::string big;
    while (big.size() <= kHistoryFileLimit) big += "2024-03-01;101.5\n";
    Put(big, "BIG");
    std::filesystem::create_directory(dir_.Path("Kurse/Verlauf/DIR.csv"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // check the file type would hang the test here.
    ASSERT_EQ(::mkfifo(dir_.Path("Kurse/Verlauf/FIFO.csv").c_str(), 0600), 0);
    std::filesystem::create_symlink("/nonexistent", dir_.Path("Kurse/Verlauf/LINK.csv"));
    // The lines in BIG are valid, so an empty answer for it shows that an oversized file is
    // refused as a whole and not read up to the limit.
    for (const char* key : {"BIG", "DIR", "FIFO", "LINK", "MISSING"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(ReadHistory(key).empty());
    }
    // The writer replaces a FIFO by a file and leaves a directory alone.
    EXPECT_TRUE(AddHistoryDay("FIFO", {Day(2024, 3, 1), 1.0L}));
    EXPECT_EQ(File("FIFO"), "2024-03-01;1\n");
    EXPECT_FALSE(AddHistoryDay("DIR", {Day(2024, 3, 1), 1.0L}));
}

TEST_F(History, MergeAndAddDay) {
    struct Case {
        const char* what;
        std::string before;
        PriceHistory points;
        bool single_day;  // through AddHistoryDay
        std::string after;
    };
    // The file after each step is sorted by day with one line per day, and unreadable lines it
    // held before are gone. In the merge case the points arrive unsorted: for 4 March, 11.2 beats
    // both the 11 in the file and the earlier 11.1, and the negative price is dropped. The last
    // case writes 1/17000 with ten significant figures and no exponent, a form the reader would
    // reject.
    const std::vector<Case> cases = {
        {"a new file", "", {{Day(2024, 3, 1), 10.0L}}, true, "2024-03-01;10\n"},
        {"a new day appended",
         "2024-03-01;10\n",
         {{Day(2024, 3, 4), 11.5L}},
         true,
         "2024-03-01;10\n2024-03-04;11.5\n"},
        {"the last day replaced",
         "2024-03-01;10\n2024-03-04;11.5\n",
         {{Day(2024, 3, 4), 11.75L}},
         true,
         "2024-03-01;10\n2024-03-04;11.75\n"},
        {"an older day goes in its place",
         "2024-03-01;10\n2024-03-05;12\n",
         {{Day(2024, 3, 4), 11.0L}},
         true,
         "2024-03-01;10\n2024-03-04;11\n2024-03-05;12\n"},
        {"a torn last line is dropped",
         "2024-03-01;10\n2024-03-0",
         {{Day(2024, 3, 4), 11.0L}},
         true,
         "2024-03-01;10\n2024-03-04;11\n"},
        {"bars merged, later wins, invalid dropped",
         "2024-03-01;10\nbad\n2024-03-04;11\n",
         {{Day(2024, 3, 5), 12.0L},
          {Day(2024, 3, 4), 11.1L},
          {Day(2024, 3, 4), 11.2L},
          {Day(2024, 3, 6), -1.0L}},
         false,
         "2024-03-01;10\n2024-03-04;11.2\n2024-03-05;12\n"},
        {"a small rate keeps its figures",
         "",
         {{Day(2024, 3, 1), 1.0L / 17000}},
         true,
         "2024-03-01;0.00005882352941\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a file, so an empty "before" tests the creation of one and
        // nothing carries over from the previous case.
        std::filesystem::remove(dir_.Path("Kurse/Verlauf/SAP.DE.csv"));
        if (!c.before.empty()) Put(c.before);
        EXPECT_TRUE(c.single_day ? AddHistoryDay("SAP.DE", c.points[0])
                                 : MergeHistory("SAP.DE", c.points));
        EXPECT_EQ(File(), c.after);
        // Every case leaves at least one valid day, so back() has an element to return.
        EXPECT_EQ(LastHistoryDay("SAP.DE"), ReadHistory("SAP.DE").back().day);
    }
}

TEST_F(History, DirectoryIsMadeAndUnchangedFileIsLeftAlone) {
    // Removes the parent directory too, so the merge has to create both levels before it can
    // write.
    std::filesystem::remove_all(dir_.Path("Kurse"));
    ASSERT_TRUE(MergeHistory("X", {{Day(2024, 3, 1), 10.0L}}));
    // This checks the file type; the inode numbers compared at the end come from the two stat
    // calls.
    const auto inode = std::filesystem::status(dir_.Path("Kurse/Verlauf/X.csv")).type();
    ASSERT_EQ(inode, std::filesystem::file_type::regular);
    struct stat before {
    }, after{};
    ::stat(dir_.Path("Kurse/Verlauf/X.csv").c_str(), &before);
    // The same day and price are offered through both ways of writing, and each must report
    // success although nothing changes.
    ASSERT_TRUE(MergeHistory("X", {{Day(2024, 3, 1), 10.0L}}));
    ASSERT_TRUE(AddHistoryDay("X", {Day(2024, 3, 1), 10.0L}));
    ::stat(dir_.Path("Kurse/Verlauf/X.csv").c_str(), &after);
    // A new file put in place of the old one would have another inode number, so equal numbers
    // show that it was not replaced.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(History, CloseOnOrBefore) {
    // A day between two entries takes the earlier one, so 3 March gives the close of 1 March. Days
    // after the last entry keep its close, however far away, and days before the first have none.
    const PriceHistory h = {{Day(2024, 3, 1), 10.0L}, {Day(2024, 3, 4), 11.0L}};
    EXPECT_EQ(CloseOnOrBefore(h, Day(2024, 2, 29)), std::nullopt);
    EXPECT_EQ(CloseOnOrBefore(h, Day(2024, 3, 1)), 10.0L);
    EXPECT_EQ(CloseOnOrBefore(h, Day(2024, 3, 3)), 10.0L);
    EXPECT_EQ(CloseOnOrBefore(h, Day(2025, 1, 1)), 11.0L);
    EXPECT_EQ(CloseOnOrBefore({}, Day(2025, 1, 1)), std::nullopt);
}

TEST(HistoryKeys, SafeStableAndDistinct) {
    // The symbol, put in capitals, takes precedence over the WKN and the exchange, which do not
    // appear in the key.
    TAktie a = MakeHolding({.wkn = "716460", .symbol = "sap.de", .boerse = "F"});
    const std::string key = HistoryKey(a);
    EXPECT_EQ(key, "SAP.DE");
    // Copied or moved to another depot, renumbered: the same security, the same file.
    a.Depot = 7;
    a.LfdNr = 99;
    a.Stueckzahl = 3;
    EXPECT_EQ(HistoryKey(a), key);

    struct Case {
        const char* symbol;
        const char* wkn;
        const char* boerse;
        const char* key;
    };
    // Without a symbol the key is the WKN, followed by a dot and the exchange if there is one.
    // Other characters become an underscore and two hex digits, as ^ gives _5E. The underscore
    // itself is escaped as _5F, which keeps "^GDAXI" and "_5EGDAXI" apart. A dot or hyphen is
    // escaped just at the start, while a slash is escaped everywhere, so no key can lead to
    // another directory.
    const Case cases[] = {
        {"", "840400", "DFK", "840400.DFK"},      {"", "840400", "", "840400"},
        {"^GDAXI", "", "", "_5EGDAXI"},           {"_5EGDAXI", "", "", "_5F5EGDAXI"},
        {"../../etc", "", "", "_2E._2F.._2FETC"}, {"-X", "", "", "_2DX"},
        {"A B\"$", "", "", "A_20B_22_24"},        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const std::string k =
            HistoryKey(MakeHolding({.wkn = c.wkn, .symbol = c.symbol, .boerse = c.boerse}));
        EXPECT_EQ(k, c.key);
        // An empty key means the holding has nothing to name a file by, so there is no name to
        // check.
        if (!k.empty()) {
            EXPECT_TRUE(IsSafeDataFileName(k + ".csv"));
        }
    }
    EXPECT_EQ(RateHistoryKey("usd"), "USD");
}

TEST(HistoryDays, PackedQuoteTimeGivesItsDay) {
    EXPECT_EQ(
        PackedDay(PackDateTime({.year = 2024, .month = 3, .day = 1, .hour = 17, .minute = 35})),
        Day(2024, 3, 1));
    // Zero holds no date. A packed 30 February also gives no day, where plain calendar arithmetic
    // would roll on into March.
    EXPECT_EQ(PackedDay(0), std::nullopt);
    EXPECT_EQ(PackedDay(PackDateTime({.year = 2024, .month = 2, .day = 30})), std::nullopt);
    EXPECT_EQ(IsoDayText(Day(2024, 3, 1)), "2024-03-01");
}

}  // namespace
}  // namespace mardun::testing
