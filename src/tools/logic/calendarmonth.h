#pragma once

#include <QString>

#include <array>
#include <compare>

// The date arithmetic of the mini calendar: where the days of a month fall on
// a grid of six weeks by seven days, Sunday first, and how the month and year
// arrows step between January 1899 and December 2101. No widgets here.
namespace CalendarMonth {

inline constexpr int FirstYear = 1899;
inline constexpr int LastYear = 2101;
inline constexpr int Columns = 7; // Sunday ... Saturday
inline constexpr int Rows = 6;
inline constexpr int CellCount = Columns * Rows;

// A month of a year; the calendar keeps no day.
struct YearMonth {
    int year = FirstYear;
    int month = 1; // 1 ... 12

    friend auto operator<=>(const YearMonth &, const YearMonth &) = default;
};

// Gregorian leap years: every fourth year, but not the centuries other than
// every fourth one (1900 and 2100 are not, 2000 is).
bool isLeapYear(int year);
// 28 ... 31.
int daysInMonth(int year, int month);
// Weekday of the month's first day: Sunday = 1 ... Saturday = 7.
int firstWeekday(int year, int month);

// The grid of one month. Cell index = 7 x row + column, column 0 = Sunday.
struct Layout {
    int firstWeekday = 1;
    int days = 31;
    // Day shown in each cell, 0 for a cell left empty.
    std::array<int, CellCount> dayAt{};

    // The cell that shows this day (1 ... days), -1 for any other number.
    int cellOf(int day) const;
    // Rows holding at least one day (4 ... 6).
    int rowsUsed() const;
};
Layout layout(int year, int month);

// A day as a date cell shows it: right-aligned in three characters
// ("  5", " 12").
QString dayText(int day);
// English month names, whatever the user's language ("January" ...).
QString monthName(int month);
// The calendar's title: the month name, two blanks and the year
// ("March  2024").
QString title(const YearMonth &ym);

// Today's month held within the calendar's range.
YearMonth clamped(const YearMonth &ym);

// The arrows. Each returns the month it leads to, or the same month at the
// end of the range.
YearMonth nextMonth(const YearMonth &ym);     // December leads to January of the next year
YearMonth previousMonth(const YearMonth &ym); // January leads to December of the year before
YearMonth nextYear(const YearMonth &ym);
YearMonth previousYear(const YearMonth &ym);

} // namespace CalendarMonth
