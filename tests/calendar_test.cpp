/*
 * Checks the calendar functions: day numbers counted from 1 January 1900, weekdays, Easter, the
 * holiday table, date formatting and day differences. Fixed cases pin down the edges, while
 * std::chrono and a second Easter formula confirm the results over the whole range 1900 to 2078.
 * The holiday functions share a table for one year at a time, held in HolidayYear and HolidayDays,
 * so the fixture resets the calendar around each test.
 */
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/cp850.h"

namespace mardun {
namespace {

using std::chrono::sys_days;
using std::chrono::weekday;
using std::chrono::year;
using std::chrono::year_month_day;

// Resets before and after, so a table computed by one test neither reaches the next nor stays
// behind for tests outside this fixture.
class CalendarTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetCalendar(); }
    void TearDown() override { ResetCalendar(); }
};

// Days since 1 January 1900 by the standard library's calendar, as an independent check.
std::int32_t ChronoDayNumber(const year_month_day& ymd) {
    // Subtracting two sys_days gives a count of days, so 1 January 1900 itself is 0.
    return static_cast<std::int32_t>((sys_days{ymd} - sys_days{year{1900} / 1 / 1}).count());
}

TEST_F(CalendarTest, DayNumberBoundsAndInvalidDates) {
    struct Case {
        std::int32_t day, month, year, expected;
    };
    // 1900 is no leap year and 2000 is one, by the rules for 100 and 400. 1 January 2001 is 101 *
    // 365 + 25 leap days = 36890. The last rows step just outside the range or the month, or use a
    // zero.
    const Case cases[] = {
        {1, 1, 1900, 0},       {31, 1, 1900, 30},    {1, 2, 1900, 31},       {28, 2, 1900, 58},
        {1, 3, 1900, 59},      {1, 1, 2001, 36890},  {29, 2, 2000, 36583},   {31, 12, 2078, 65378},
        {29, 2, 1900, NoDate}, {1, 1, 2079, NoDate}, {31, 12, 1899, NoDate}, {29, 2, 2001, NoDate},
        {31, 4, 2001, NoDate}, {0, 1, 2000, NoDate}, {1, 0, 2000, NoDate},   {1, 13, 2000, NoDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." +
                     std::to_string(c.year));
        EXPECT_EQ(DayNumber(c.day, c.month, c.year), c.expected);
        EXPECT_EQ(ValidDate(c.day, c.month, c.year), c.expected != NoDate);
    }
}

// Every day, month and year combination of the calendar's range against the standard
// library: validity, day number, the way back, and the weekday in both call forms.
TEST_F(CalendarTest, EveryDateAgreesWithStandardCalendar) {
    // The day number expected for the next valid date; the loops run in date order, so it rises by
    // one each time.
    std::int32_t next = 0;
    for (int y = 1900; y <= 2078; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            // Runs to 31 in each month on purpose, so that dates such as 31 April are tried as
            // invalid ones.
            for (unsigned d = 1; d <= 31; ++d) {
                const year_month_day ymd{year{y}, std::chrono::month{m}, std::chrono::day{d}};
                const std::int32_t dd = static_cast<std::int32_t>(d);
                const std::int32_t mm = static_cast<std::int32_t>(m);
                if (!ymd.ok()) {
                    ASSERT_FALSE(ValidDate(dd, mm, y)) << d << "." << m << "." << y;
                    ASSERT_EQ(DayNumber(dd, mm, y), NoDate) << d << "." << m << "." << y;
                    continue;
                }
                const std::int32_t n = DayNumber(dd, mm, y);
                ASSERT_EQ(n, ChronoDayNumber(ymd)) << d << "." << m << "." << y;
                ASSERT_EQ(n, next);  // no gaps, no repeats
                ++next;
                ASSERT_EQ(DayToDate(n), (CalendarDate{dd, mm, y})) << n;
                // c_encoding counts from Sunday = 0, the numbering DayOfWeek is held to.
                const int wd = static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
                ASSERT_EQ(DayOfWeek(dd, mm, y), wd) << d << "." << m << "." << y;
                // With month and year 0 the first argument is taken as a day number.
                ASSERT_EQ(DayOfWeek(n, 0, 0), wd) << n;
            }
        }
    }
    // One more than the last day number 65378, because counting starts at 0: 179 * 365 + 44 leap
    // days.
    EXPECT_EQ(next, 65379);
}

TEST_F(CalendarTest, DayToDateOutsideRangeGivesZeros) {
    // 65379 is the first number past the end; the extreme values would show an overflow in the
    // conversion.
    for (std::int32_t n : {65379, NoDate, -1, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(DayToDate(n), CalendarDate{}) << n;
    }
}

TEST_F(CalendarTest, EasterSunday) {
    struct Case {
        std::int32_t year, day, month;
    };
    const Case cases[] = {{1954, 18, 4}, {1981, 19, 4}, {2001, 15, 4}, {2008, 23, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(EasterSunday(c.year), DayNumber(c.day, c.month, c.year)) << c.year;
    }
    // The anonymous Gregorian algorithm (Meeus/Jones/Butcher) as a second opinion.
    for (int y = 1900; y <= 2078; ++y) {
        const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
        const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
        const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
        const int m = (a + 11 * h + 22 * l) / 451;
        // For 2001: h = 18, l = 6 and m = 0, so the sum is 138; 138 / 31 = 4 and 138 % 31 + 1 =
        // 15, which is 15 April.
        const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
        ASSERT_EQ(EasterSunday(y), DayNumber(day, month, y)) << y;
    }
}

TEST_F(CalendarTest, HolidaysOf2001) {
    struct Case {
        const char* name;
        std::int32_t day, month;
    };
    // The order is part of the test, since holidays are addressed by position. Movable ones follow
    // Easter, 15 April in 2001: Aschermittwoch lies 46 days before it, Christi Himmelfahrt 39
    // after, Pfingstsonntag 49 and Fronleichnam 60.
    const Case cases[kHolidayCount] = {
        {"Neujahr", 1, 1},
        {"Heilige Dreikönig", 6, 1},
        {"Aschermittwoch", 28, 2},
        {"Palmsonntag", 8, 4},
        {"Karfreitag", 13, 4},
        {"Karsamstag", 14, 4},
        {"Ostersonntag", 15, 4},
        {"Ostermontag", 16, 4},
        {"Weißer Sonntag", 22, 4},
        {"Tag der Arbeit", 1, 5},
        {"Christi Himmelfahrt", 24, 5},
        {"Pfingstsonntag", 3, 6},
        {"Pfingstmontag", 4, 6},
        {"Fronleichnam", 14, 6},
        {"Mariä Himmelfahrt", 15, 8},
        {"Tag der dt. Einheit", 3, 10},
        {"Allerheiligen", 1, 11},
        {"1.Advent", 2, 12},
        {"1. Weihnachtsfeiertag", 25, 12},
        {"2. Weihnachtsfeiertag", 26, 12},
    };
    ComputeHolidays(2001);
    EXPECT_EQ(HolidayYear, 2001);
    for (int i = 1; i <= kHolidayCount; ++i) {
        // HolidayDate numbers holidays from 1, while this array and HolidayDays start at 0.
        const Case& c = cases[i - 1];
        SCOPED_TRACE(c.name);
        std::string name;
        EXPECT_EQ(HolidayDate(2001, i, &name), DayNumber(c.day, c.month, 2001));
        EXPECT_EQ(name, Cp(c.name));
        EXPECT_EQ(HolidayDays[static_cast<std::size_t>(i - 1)], DayNumber(c.day, c.month, 2001));
    }
}

TEST_F(CalendarTest, AdventWhenChristmasEveIsSunday) {
    // Confirms the premise: 24 December 2000 is a Sunday and so the fourth Advent itself. The
    // first is 21 days earlier, 3 December; looking for a Sunday strictly before the 24th would
    // give 26 November.
    ASSERT_EQ(DayOfWeek(24, 12, 2000), 0);
    EXPECT_EQ(HolidayDate(2000, 18), DayNumber(3, 12, 2000));
}

TEST_F(CalendarTest, HolidayDateOutsideTableOrCalendar) {
    // Starts non-empty so that the check below proves the name is cleared for an index out of
    // range.
    std::string name = "x";
    EXPECT_EQ(HolidayDate(2001, 0, &name), NoDate);
    EXPECT_EQ(name, "");
    EXPECT_EQ(HolidayDate(2001, kHolidayCount + 1), NoDate);
    // Years without day numbers have no holidays, movable ones included.
    ComputeHolidays(2079);
    for (std::int32_t n : HolidayDays) EXPECT_EQ(n, NoDate);
}

TEST_F(CalendarTest, IsHolidayFollowsTheYearAsked) {
    EXPECT_TRUE(IsHoliday(25, 12, 1999));
    // The question itself moved the table to 1999; the 2001 queries below move it again.
    EXPECT_EQ(HolidayYear, 1999);
    EXPECT_FALSE(IsHoliday(24, 12, 1999));
    EXPECT_TRUE(IsHoliday(DayNumber(13, 4, 2001), 0, 0));  // Karfreitag, as a day number
    EXPECT_EQ(HolidayYear, 2001);
    EXPECT_FALSE(IsHoliday(DayNumber(12, 4, 2001)));
    // No date is no holiday and leaves the table alone.
    EXPECT_FALSE(IsHoliday(NoDate));
    EXPECT_FALSE(IsHoliday(30, 2, 2001));
    EXPECT_EQ(HolidayYear, 2001);
}

TEST_F(CalendarTest, InitCalendarComputesCurrentYear) {
    InitCalendar();
    EXPECT_EQ(HolidayYear, CurrentYear());
    EXPECT_EQ(HolidayDays[0], DayNumber(1, 1, CurrentYear()));
    // Index 6 is the seventh entry, Ostersonntag.
    EXPECT_EQ(HolidayDays[6], EasterSunday(CurrentYear()));
}

TEST_F(CalendarTest, FormatDate) {
    struct Case {
        const char* pattern;
        std::int32_t n;
        std::string expected;
    };
    const std::int32_t march_2008 = DayNumber(3, 3, 2008);
    // DD pads to two digits and dd does not; yy keeps its zero, as in 08. mmm is the short month
    // name and MMM the long one. A run of letters counts as a whole, so DDD is copied unchanged
    // instead of being read as DD and D. NoDate gives zeros for numbers and nothing for names.
    const Case cases[] = {
        {"DD.MM.YYYY", 36890, "01.01.2001"},
        {"dd. MMM yyyy", 36890, "1. Januar 2001"},
        {"dd.mm.yy", march_2008, "3.3.08"},
        {"mmm MMM", march_2008, Cp("Mrz März")},
        {"DD/MM/yy", 65378, "31/12/78"},
        {"yyyy", 0, "1900"},
        {"d ddd YY Y MMMM mmmm yyy M", 36890, "d ddd YY Y MMMM mmmm yyy M"},
        {"DDD.DD", 36890, "DDD.01"},
        {"", 36890, ""},
        {"DD.MM.YYYY", NoDate, "00.00.0000"},
        {"[mmm|MMM] dd yy", NoDate, "[|] 0 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDate(c.pattern, c.n), c.expected) << c.pattern << " " << c.n;
    }
}

TEST_F(CalendarTest, DaysBetween) {
    struct Case {
        std::int32_t from, to;
        bool working;
        std::int32_t expected;
    };
    const auto D = DayNumber;
    // Without working the result is the plain difference. With it, only working days strictly
    // between the two dates count: Monday 8 to Friday 12 January gives 3, and adjacent days give
    // 0. A start after the end gives NoDate in both modes.
    const Case cases[] = {
        {D(5, 1, 2001), D(8, 1, 2001), true, 0},  // Friday to Monday
        {D(5, 1, 2001), D(8, 1, 2001), false, 3},
        {D(12, 4, 2001), D(17, 4, 2001), true, 0},    // Easter: Friday and Monday off
        {D(8, 1, 2001), D(12, 1, 2001), true, 3},     // Monday to Friday
        {D(21, 12, 2001), D(31, 12, 2001), true, 3},  // 24, 27 and 28 December
        {D(28, 12, 2001), D(3, 1, 2002), true, 2},    // New Year in the next year's table
        {D(29, 12, 2000), D(2, 1, 2001), true, 0},
        {36890, 36890, true, 0},
        {36890, 36891, true, 0},
        {36890, 36890, false, 0},
        {36891, 36890, false, NoDate},
        {36891, 36890, true, NoDate},
        {0, 65378, false, 65378},
        {std::numeric_limits<std::int32_t>::min(), 10, false,
         std::numeric_limits<std::int32_t>::max()},
    };
    // The last case would be 10 + 2147483648, more than 32 bits can hold, and is expected to stop
    // at the largest value.
    for (const Case& c : cases) {
        EXPECT_EQ(DaysBetween(c.from, c.to, c.working), c.expected)
            << FormatDate("DD.MM.YYYY", c.from) << " - " << FormatDate("DD.MM.YYYY", c.to)
            << (c.working ? " working" : "");
    }
}

TEST_F(CalendarTest, DaysSince) {
    const std::int32_t today = Today();
    ASSERT_NE(today, NoDate);
    EXPECT_EQ(DayToDate(today).year, CurrentYear());
    // A date in the future gives NoDate, not a negative count.
    EXPECT_EQ(DaysSince(today + 1), NoDate);
    EXPECT_EQ(DaysSince(today), 0);
    EXPECT_EQ(DaysSince(today - 10), 10);
    // Day 0 is the start of the count, so the days since then equal today's own number.
    EXPECT_EQ(DaysSince(0), today);
}

}  // namespace
}  // namespace mardun
