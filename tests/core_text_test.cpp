#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "core/date_text.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "core/real48.h"
#include "core/strings.h"
#include "core_test_util.h"
#include "platform/error_text.h"
#include "platform/files.h"

namespace mardun {
namespace {

using testing::TempProgramDir;

TEST(Text, ValIntAndValRealReportTheFirstBadPosition) {
    struct Case {
        const char* text;
        long double value;
        int error;
        bool real;
    } cases[] = {
        {" 42 ", 42, 0, false},    {"4.2", 0, 2, false},  {"-17", -17, 0, false},
        {"", 0, 1, false},         {"+", 0, 2, false},    {"12a", 0, 3, false},
        {"1,5", 1.5L, 0, true},    {"12abc", 0, 3, true}, {"", 0, 1, true},
        {"-2.5e2", -250, 0, true}, {"1e", 0, 3, true},    {"\t 0,25\r\n", 0.25L, 0, true},
        {"1.5.3", 0, 4, true},     {"abc", 0, 1, true},
    };
    for (const auto& c : cases) {
        long double v = 0;
        int error = 0;
        std::optional<long double> val;
        if (c.real) {
            const NumberScan<long double> scan = ScanReal(c.text);
            v = scan.value;
            error = scan.error;
            val = ValReal(c.text);
        } else {
            const NumberScan<std::int32_t> scan = ScanInt(c.text);
            v = scan.value;
            error = scan.error;
            if (const auto n = ValInt(c.text)) val = *n;
        }
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        EXPECT_EQ(error, c.error) << '"' << c.text << '"';
        // The short form answers with the number exactly when the scan found no error.
        EXPECT_EQ(val.has_value(), c.error == 0) << '"' << c.text << '"';
        if (val) {
            EXPECT_EQ(*val, c.value) << '"' << c.text << '"';
        }
    }
    // ValReal rounds to the stored precision.
    EXPECT_EQ(ValReal("0,1"), RoundReal48(0.1L));
    EXPECT_EQ(ScanInt("99999999999").value, 0);
    EXPECT_GT(ScanInt("99999999999").error, 0);
    EXPECT_FALSE(ValInt("99999999999").has_value());
}

// What the forms take: a German or an English decimal mark, points that group
// thousands before a decimal comma; nothing is guessed into a number. A count of units
// (in millionths) may have six decimals, no more, and no point that could group.
TEST(Text, TypedAmountsAndCounts) {
    struct Case {
        const char* typed;
        std::optional<long double> amount;
        std::optional<std::int64_t> units;
    };
    const Case cases[] = {
        {"12,5", 12.5L, 12'500'000},
        {"12.5", 12.5L, 12'500'000},
        {" 7 ", 7.0L, 7'000'000},
        {"1.234,56", 1234.56L, std::nullopt},
        {"-1.234,5", -1234.5L, std::nullopt},
        {"1.234.567,89", 1234567.89L, std::nullopt},
        {"1.000", 1.0L, std::nullopt},  // one point: the decimal point; no count
        {"2,5", 2.5L, 2'500'000},
        {"100", 100.0L, 100'000'000},
        {"0,0604", 0.0604L, 60'400},
        {"-0,5", -0.5L, -500'000},
        {"0,000001", 0.000001L, 1},
        {"0,0000001", 0.0000001L, std::nullopt},     // finer than a holding keeps
        {"1.234.567", std::nullopt, std::nullopt},   // no comma: which point is meant?
        {"1.23,5", std::nullopt, std::nullopt},      // a group of two digits
        {"1234.567,8", std::nullopt, std::nullopt},  // four digits before the first point
        {"1,234,5", std::nullopt, std::nullopt},
        {"1,5.3", std::nullopt, std::nullopt},
        {"12x", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {",5", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto amount = ParseTypedAmount(c.typed);
        ASSERT_EQ(amount.has_value(), c.amount.has_value());
        if (amount) {
            EXPECT_EQ(*amount, RoundReal48(*c.amount));
        }
        EXPECT_EQ(ParseTypedUnits(c.typed), c.units);
    }
}

// Counts of units as the table, the forms and the journal write them.
TEST(Text, UnitsTexts) {
    EXPECT_EQ(UnitsText(25, 6), "    25");
    EXPECT_EQ(UnitsText(0.0604L, 0), "0.0604");
    EXPECT_EQ(UnitsText(0.0604L, 0, ','), "0,0604");
    EXPECT_EQ(UnitsText(12.999999L, 0, ','), "12,999999");
    EXPECT_EQ(UnitsFitText(0.0604L, 6), "0.0604");
    EXPECT_EQ(UnitsFitText(12.0604L, 6), " 12.06");  // as many decimals as fit
    EXPECT_EQ(UnitsFitText(123.999L, 6), "   124");
    EXPECT_EQ(UnitsFitText(1234567, 6), "1234567");  // a whole count as ever
}

// Where the files of a run live, by the environment and the executable's place.
TEST(Text, ProgramDirectoryChoice) {
    struct Case {
        const char* mardun_home;
        const char* exe_dir;
        bool writable;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"", "/home/me/mardun/build/", true, "", "/home/me", "/home/me/mardun/build/"},
        {"/srv/depots", "/home/me/mardun/build/", true, "", "/home/me", "/srv/depots/"},
        {"", "/usr/bin/", false, "", "/home/me", "/home/me/.local/share/mardun/"},
        {"", "/usr/bin/", true, "", "/root", "/root/.local/share/mardun/"},  // run by root
        {"", "/usr/local/bin/", true, "/x/data", "/root", "/x/data/mardun/"},
        {"", "/home/me/bin/", false, "/x/data/", "/home/me", "/x/data/mardun/"},
        {"", "/home/me/bin/", false, "rel/data", "/home/me", "/home/me/.local/share/mardun/"},
        {"/srv/depots/", "/usr/bin/", false, "/x/data", "/home/me", "/srv/depots/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mardun_home) + " | " + c.exe_dir + " | " + c.xdg);
        EXPECT_EQ(ChooseProgramDir(c.mardun_home, c.exe_dir, c.writable, c.xdg, c.home),
                  c.expected);
    }
}

TEST(Text, NumberAndDateTexts) {
    EXPECT_EQ(ZeroPad(7, 2), "07");
    EXPECT_EQ(ZeroPad(123, 2), "123");
    EXPECT_EQ(IntText(-45), "-45");
    EXPECT_EQ(FormatDateTimeText(0), "00.00.1980 00:00");
    const std::uint32_t t = PackDateTime({2001, 1, 19, 14, 5, 58});
    EXPECT_EQ(FormatDateTimeText(t), "19.01.2001 14:05");
    EXPECT_EQ(FormatDateText(t), "19.01.2001");
    EXPECT_EQ(UnpackDateTime(t).second, 58);
}

TEST(Text, IsTodayLooksAtTheDateOnly) {
    DateTimeParts now = NowParts();
    DateTimeParts midnight = now;
    midnight.hour = 0;
    midnight.minute = 0;
    EXPECT_TRUE(IsToday(PackDateTime(midnight)));
    // Yesterday 23:59, found by walking back from today's midnight.
    const std::time_t t = std::time(nullptr) - 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTimeParts yesterday{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 23, 59, 0};
    EXPECT_FALSE(IsToday(PackDateTime(yesterday)));
}

TEST(Text, ReplaceAllAndTrim) {
    std::string s = "a\r\nb\r\nc";
    ReplaceAll(s, "\r\n", " ");
    EXPECT_EQ(s, "a b c");
    std::string t = "aaaa";
    ReplaceAll(t, "aa", "a");  // replaced from the start until none is left
    EXPECT_EQ(t, "a");
    std::string u = "x";
    ReplaceAll(u, "x", "xx");  // a replacement holding the old text must still end
    EXPECT_EQ(u, "xx");
    EXPECT_EQ(Trim("\t  a b \x01"), "a b");
}

TEST(Text, SystemErrorTextFoldsWhitespace) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(ErrorLogText("ReadAktien", ENOENT), "ReadAktien rc:2 - No such file or directory");
    const std::string any = SystemErrorText(EACCES);
    EXPECT_EQ(any.find("  "), std::string::npos);
    EXPECT_NE(any.back(), ' ');
}

TEST(Text, WriteLogAppendsCrLfLinesWithWeekdayAndTime) {
    TempProgramDir dir;
    dir.Write("Mardun.Log", "old line\r\n");
    WriteLog("first");
    WriteLog("second");
    const std::string log = dir.Read("Mardun.Log");
    ASSERT_EQ(log.rfind("old line\r\n", 0), 0u);
    const std::string rest = log.substr(10);
    // "Fr 19.01.2001 14:05 first\r\n": 2-letter weekday, date, time, message.
    const std::string days[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    const DateTimeParts now = NowParts();
    EXPECT_EQ(rest.substr(0, 3), days[now.weekday] + " ");
    EXPECT_EQ(rest.substr(3, 11),
              ZeroPad(now.day, 2) + "." + ZeroPad(now.month, 2) + "." + IntText(now.year) + " ");
    EXPECT_EQ(rest[16], ':');
    const auto first_end = rest.find("\r\n");
    EXPECT_EQ(rest.substr(19, first_end - 19), " first");
    EXPECT_EQ(rest.substr(first_end + 2 + 19), " second\r\n");
}

TEST(Text, EraseFileIgnoresReadOnlyAndReportsMissingFiles) {
    TempProgramDir dir;
    dir.Write("ro.txt", "x");
    ::chmod(dir.Path("ro.txt").c_str(), 0444);
    EXPECT_TRUE(EraseFile(dir.Path("ro.txt")));
    EXPECT_FALSE(dir.Exists("ro.txt"));
    EXPECT_FALSE(EraseFile(dir.Path("ro.txt")));
}

TEST(Text, ProgramDirIsTheExecutablesDirectory) {
    const std::string dir = ProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).rfind(dir, 0), 0u);
}

}  // namespace
}  // namespace mardun
