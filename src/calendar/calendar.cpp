#include "calendar/calendar.h"

#include <algorithm>
#include <limits>

#include "core/number_text.h"
#include "core/packed_time.h"
#include "platform/cp850.h"

namespace mardun {

const std::array<std::string, 13> ShortMonthNames = {
    "", "Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez",
};

const std::array<std::string, 13> LongMonthNames = {
    "",     "Januar", "Februar",   Cp("März"), "April",    "Mai",      "Juni",
    "Juli", "August", "September", "Oktober",  "November", "Dezember",
};

// A rule is "F" and ddmm for a fixed date, or "V" and a base date (E Easter Sunday,
// X 24 December, A first Sunday of Advent) with an optional move ("+35d", "-1w") and
// an optional search for a weekday ("+04": on to the next Thursday).
const std::array<std::string, kHolidayCount> HolidayRules = {
    Cp("F0101;Neujahr"),
    Cp("F0601;Heilige Dreikönig"),
    Cp("VE-40d-03;Aschermittwoch"),
    Cp("VE-1w;Palmsonntag"),
    Cp("VE-2d;Karfreitag"),
    Cp("VE-1d;Karsamstag"),
    Cp("VE;Ostersonntag"),
    Cp("VE+01d;Ostermontag"),
    Cp("VE+1w;Weißer Sonntag"),
    Cp("F0105;Tag der Arbeit"),
    Cp("VE+35d+04;Christi Himmelfahrt"),
    Cp("VE+49d;Pfingstsonntag"),
    Cp("VE+50d;Pfingstmontag"),
    Cp("VE+60d;Fronleichnam"),
    Cp("F1508;Mariä Himmelfahrt"),
    Cp("F0310;Tag der dt. Einheit"),
    Cp("F0111;Allerheiligen"),
    Cp("VA;1.Advent"),
    Cp("VX+1d;1. Weihnachtsfeiertag"),
    Cp("VX+2d;2. Weihnachtsfeiertag"),
};

std::array<std::int32_t, kHolidayCount> HolidayDays = [] {
    std::array<std::int32_t, kHolidayCount> days{};
    days.fill(NoDate);
    return days;
}();
std::int32_t HolidayYear = 0;

namespace {

constexpr std::int32_t kFirstYear = 1900;
constexpr std::int32_t kLastYear = 2078;

bool IsLeapYear(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t MonthLength(std::int32_t month, std::int32_t year) {
    static constexpr std::array<std::int32_t, 13> kLength = {0,  31, 28, 31, 30, 31, 30,
                                                             31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kLength[static_cast<std::size_t>(month)];
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Value of the decimal digits at text[pos], at most max_digits of them; pos moves past
// every digit of the run, counted or not. *found tells whether there was any digit.
std::int32_t ReadDigits(std::string_view text, std::size_t& pos, int max_digits,
                        bool* found = nullptr) {
    std::int32_t value = 0;
    int count = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        if (count < max_digits) value = value * 10 + (text[pos] - '0');
        ++count;
        ++pos;
    }
    if (found != nullptr) *found = count > 0;
    return value;
}

// Two-digit field of a fixed rule: exactly the two characters at pos.
std::int32_t TwoDigits(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    std::size_t p = pos;
    return ReadDigits(text.substr(0, std::min(text.size(), pos + 2)), p, 2);
}

// Base date of a movable holiday rule, NoDate when the year has none.
std::int32_t BaseDate(char base, std::int32_t year) {
    switch (base) {
        case 'E':
            return EasterSunday(year);
        case 'X':
            return DayNumber(24, 12, year);
        case 'A': {
            // Advent Sunday is the fourth Sunday before Christmas Eve, counting
            // Christmas Eve itself when it falls on a Sunday.
            std::int32_t n = DayNumber(24, 12, year);
            if (n == NoDate) return NoDate;
            while (DayOfWeek(n) != 0) --n;
            return n - 21;
        }
        default:
            return NoDate;
    }
}

std::string DayPlain(const CalendarDate& d) {
    return IntText(d.day);
}
std::string DayTwo(const CalendarDate& d) {
    return ZeroPad(d.day, 2);
}
std::string MonthPlain(const CalendarDate& d) {
    return IntText(d.month);
}
std::string MonthTwo(const CalendarDate& d) {
    return ZeroPad(d.month, 2);
}
std::string MonthShort(const CalendarDate& d) {
    return ShortMonthNames[static_cast<std::size_t>(d.month)];
}
std::string MonthLong(const CalendarDate& d) {
    return LongMonthNames[static_cast<std::size_t>(d.month)];
}
std::string YearTwo(const CalendarDate& d) {
    return ZeroPad(d.year % 100, 2);
}
std::string YearFour(const CalendarDate& d) {
    return ZeroPad(d.year, 4);
}

struct PatternRun {
    std::string_view run;
    std::string (*text)(const CalendarDate&);
};

constexpr std::array<PatternRun, 9> kPatternRuns = {{
    {"dd", DayPlain},
    {"DD", DayTwo},
    {"mm", MonthPlain},
    {"MM", MonthTwo},
    {"mmm", MonthShort},
    {"MMM", MonthLong},
    {"yy", YearTwo},
    {"yyyy", YearFour},
    {"YYYY", YearFour},
}};

}  // namespace

bool ValidDate(std::int32_t day, std::int32_t month, std::int32_t year) {
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= MonthLength(month, year);
}

std::int32_t DayNumber(std::int32_t day, std::int32_t month, std::int32_t year) {
    if (!ValidDate(day, month, year)) return NoDate;
    // The year-cycle formula counts from 1 March; the two months of 1900 before it
    // (1900 had no 29 February) are counted directly.
    if (year == 1900 && month == 1) return day - 1;
    if (year == 1900 && month == 2) return day + 30;
    std::int32_t m = month - 3;
    if (month <= 2) {
        m = month + 9;
        --year;
    }
    const std::int32_t y = year - 1900;
    return (y * 1461) / 4 + (m * 153 + 2) / 5 + day + 58;
}

BookingDate BookingDateOf(std::int32_t n) {
    const CalendarDate d = DayToDate(n);
    return {d.day, d.month, d.year};
}

CalendarDate DayToDate(std::int32_t n) {
    // Negative numbers are no dates either: the formula would give months outside 1..12.
    if (n < 0 || n > LastDayNumber) return {};
    if (n <= 30) return {n + 1, 1, 1900};
    if (n <= 58) return {n - 30, 2, 1900};
    const std::int32_t t = (n - 58) * 4 - 1;
    const std::int32_t y = t / 1461;
    const std::int32_t r = ((t % 1461) / 4) * 5 + 2;
    const std::int32_t m = r / 153;
    CalendarDate d;
    d.day = ((r % 153) + 5) / 5;
    d.year = y + 1900;
    if (m < 10) {
        d.month = m + 3;
    } else {
        d.month = m - 9;
        ++d.year;
    }
    return d;
}

std::int32_t Today() {
    const DateTimeParts now = NowParts();
    return DayNumber(now.day, now.month, now.year);
}

std::int32_t CurrentYear() {
    return NowParts().year;
}

int DayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year) {
    if (month == 0 && year == 0) {
        const CalendarDate d = DayToDate(day);
        day = d.day;
        month = d.month;
        year = d.year;
    }
    std::int32_t m = month - 2;
    if (month == 1 || month == 2) {
        m = month + 10;
        --year;
    }
    const std::int32_t c = year / 100;
    const std::int32_t k = year % 100;
    std::int32_t w = ((m * 26 - 2) / 10 + day + k + k / 4 + c / 4 - 2 * c) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w);
}

std::int32_t EasterSunday(std::int32_t year) {
    // Gauss's Easter rule with the constants of the years 1900..2099.
    const std::int32_t a = year % 19;
    const std::int32_t b = year % 4;
    const std::int32_t c = year % 7;
    const std::int32_t d = (19 * a + 24) % 30;
    const std::int32_t e = (2 * b + 4 * c + 6 * d + 5) % 7;
    const std::int32_t s = 22 + d + e;
    if (s <= 31) return DayNumber(s, 3, year);
    if (s == 56 && d == 28 && a > 10) return DayNumber(18, 4, year);
    if (s == 57) return DayNumber(19, 4, year);
    return DayNumber(s - 31, 4, year);
}

std::int32_t HolidayDate(std::int32_t year, int index, std::string* name) {
    if (name != nullptr) name->clear();
    if (index < 1 || index > kHolidayCount) return NoDate;
    const std::string& entry = HolidayRules[static_cast<std::size_t>(index - 1)];
    const std::size_t semicolon = entry.find(';');
    if (name != nullptr && semicolon != std::string::npos) *name = entry.substr(semicolon + 1);
    const std::string rule = UpperCp850(std::string_view(entry).substr(0, semicolon));

    if (rule.empty()) return NoDate;
    if (rule[0] == 'F') return DayNumber(TwoDigits(rule, 1), TwoDigits(rule, 3), year);
    if (rule.size() < 2) return NoDate;

    std::int32_t n = BaseDate(rule[1], year);
    // A year outside the calendar has no base date; moving or searching a weekday
    // from "no date" would never end.
    if (n == NoDate || rule.size() == 2) return n;

    const bool forward = rule[2] == '+';
    std::size_t pos = 3;
    bool any_digit = false;
    std::int32_t amount = ReadDigits(rule, pos, 4, &any_digit);
    if (!any_digit) amount = 1;
    if (pos < rule.size() && rule[pos++] == 'W') amount *= 7;
    n += forward ? amount : -amount;

    if (pos < rule.size()) {
        const bool search_forward = rule[pos] == '+';
        const std::int32_t weekday = TwoDigits(rule, pos + 1);
        // Seven steps reach every weekday; the bound only matters for a bad rule.
        for (int step = 0; step < 7 && DayOfWeek(n) != weekday; ++step) {
            n += search_forward ? 1 : -1;
        }
    }
    return n;
}

void ComputeHolidays(std::int32_t year) {
    for (int i = 1; i <= kHolidayCount; ++i) {
        HolidayDays[static_cast<std::size_t>(i - 1)] = HolidayDate(year, i);
    }
    HolidayYear = year;
}

bool IsHoliday(std::int32_t day, std::int32_t month, std::int32_t year) {
    const std::int32_t n = month == 0 && year == 0 ? day : DayNumber(day, month, year);
    // No date has no year, and an empty table of NoDate entries must not match it.
    if (n < 0 || n > LastDayNumber) return false;
    const std::int32_t y = DayToDate(n).year;
    if (y != HolidayYear) ComputeHolidays(y);
    return std::find(HolidayDays.begin(), HolidayDays.end(), n) != HolidayDays.end();
}

std::string FormatDate(std::string_view pattern, std::int32_t n) {
    const CalendarDate date = DayToDate(n);
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        std::size_t j = i;
        while (j < pattern.size() && pattern[j] == pattern[i]) ++j;
        const std::string_view run = pattern.substr(i, j - i);
        const auto found = std::find_if(kPatternRuns.begin(), kPatternRuns.end(),
                                        [run](const PatternRun& p) { return p.run == run; });
        if (found != kPatternRuns.end()) {
            out += found->text(date);
        } else {
            out += run;
        }
        i = j;
    }
    return out;
}

std::int32_t DaysBetween(std::int32_t from, std::int32_t to, bool working_days) {
    if (to < from) return NoDate;
    if (!working_days) {
        // A wild purchase date from an imported record must not overflow the count.
        const std::int64_t days = static_cast<std::int64_t>(to) - from;
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(days, std::numeric_limits<std::int32_t>::max()));
    }
    std::int32_t count = 0;
    for (std::int64_t n = static_cast<std::int64_t>(from) + 1; n < to; ++n) {
        const auto day = static_cast<std::int32_t>(n);
        const int weekday = DayOfWeek(day);
        if (weekday >= 1 && weekday <= 5 && !IsHoliday(day)) ++count;
    }
    return count;
}

std::int32_t DaysSince(std::int32_t n) {
    return DaysBetween(n, Today(), false);
}

void ResetCalendar() {
    HolidayDays.fill(NoDate);
    HolidayYear = 0;
}

void InitCalendar() {
    ResetCalendar();
    ComputeHolidays(CurrentYear());
}

}  // namespace mardun
