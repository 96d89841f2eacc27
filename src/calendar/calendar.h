#pragma once
// The program's one date form, the day number (days since 1 January 1900 = 0, valid
// up to 31 December 2078 = 65378), its conversions, weekdays, German month names, a
// small pattern formatter and the German public and church holidays (Feiertage).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/journal.h"

namespace mardun {

// "No date": above every valid day number and still within 16 bits.
constexpr std::int32_t NoDate = 65535;
constexpr std::int32_t LastDayNumber = 65378;  // 31 December 2078
constexpr int kHolidayCount = 20;

struct CalendarDate {
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// Month names indexed 1..12; index 0 is empty and stands for "no month".
extern const std::array<std::string, 13> ShortMonthNames;  // "Jan" .. "Dez"
extern const std::array<std::string, 13> LongMonthNames;   // "Januar" .. "Dezember"

// The holiday rules, "rule;name", holiday i (1..20) at HolidayRules[i - 1].
extern const std::array<std::string, kHolidayCount> HolidayRules;
// The holidays of HolidayYear as day numbers, in the order of HolidayRules.
extern std::array<std::int32_t, kHolidayCount> HolidayDays;
extern std::int32_t HolidayYear;

// Day 1..month length, month 1..12, year 1900..2078.
bool ValidDate(std::int32_t day, std::int32_t month, std::int32_t year);
// Day number of a date, NoDate for an invalid one.
std::int32_t DayNumber(std::int32_t day, std::int32_t month, std::int32_t year);
// Date of a day number; all 0 outside 0..65378.
CalendarDate DayToDate(std::int32_t n);
// The date of a day number as the journal writes it.
BookingDate BookingDateOf(std::int32_t n);

// Day number and year of the system date, read at each call.
std::int32_t Today();
std::int32_t CurrentYear();

// 0 = Sunday .. 6 = Saturday. With month and year 0 the first argument is a day number.
int DayOfWeek(std::int32_t day, std::int32_t month = 0, std::int32_t year = 0);

// Day number of Easter Sunday (Ostersonntag), valid for 1900..2099.
std::int32_t EasterSunday(std::int32_t year);
// Day number of holiday `index` (1..20) in `year`, its name into *name when given.
// NoDate for an index outside 1..20 or a year outside the calendar.
std::int32_t HolidayDate(std::int32_t year, int index, std::string* name = nullptr);
// Fills HolidayDays with the holidays of `year` and sets HolidayYear.
void ComputeHolidays(std::int32_t year);
// True when the date (or the day number, with month and year 0) is one of the 20
// holidays of its year; recomputes the table when the year differs from HolidayYear.
bool IsHoliday(std::int32_t day, std::int32_t month = 0, std::int32_t year = 0);

// Pattern runs "dd" "DD" "mm" "MM" "mmm" "MMM" "yy" "yyyy" "YYYY" become parts of the
// date of day number n; every other run is copied: FormatDate("DD.MM.YYYY", n).
std::string FormatDate(std::string_view pattern, std::int32_t n);

// Calendar days to - from, or the working days (Monday..Friday, no holiday) strictly
// between the two; NoDate when to < from.
std::int32_t DaysBetween(std::int32_t from, std::int32_t to, bool working_days);
// Calendar days from n to today; NoDate for a date after today.
std::int32_t DaysSince(std::int32_t n);

// At program start: no holidays known, then those of the current year.
void InitCalendar();
// For tests: the holiday table as before InitCalendar (all NoDate, HolidayYear 0).
void ResetCalendar();

}  // namespace mardun
