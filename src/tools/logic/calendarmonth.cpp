/*
 * Computes a month's grid from the Gregorian weekday of its first day and its length, then places
 * day d in cell firstWeekday - 2 + d. The arrow steps clamp at the range ends and return the month
 * unchanged there, instead of wrapping.
 */
#include "tools/logic/calendarmonth.h"

#include <algorithm>

namespace CalendarMonth {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return isLeapYear(year) ? 29 : 28;
    default: return 31;
    }
}

int firstWeekday(int year, int month)
{
    // Sakamoto's method for the Gregorian calendar; gives 0 for Sunday.
    static constexpr int offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year, because the leap day falls at the
    // end of that counting year.
    const int y = month < 3 ? year - 1 : year;
    const int weekday = (y + y / 4 - y / 100 + y / 400 + offset[month - 1] + 1) % 7;
    // Shifts the method's 0 = Sunday result to the header's Sunday = 1.
    return weekday + 1;
}

int Layout::cellOf(int day) const
{
    if (day < 1 || day > days)
        return -1;
    // If the month starts on a Wednesday (4), day 1 falls in cell 3 and day 5 in cell 7, the first
    // cell of row 1.
    return firstWeekday - 2 + day;
}

int Layout::rowsUsed() const
{
    // A 31-day month that starts on a Saturday puts day 31 in cell 7 - 2 + 31 = 36, row 5, so it
    // uses 6 rows; a 28-day February that starts on a Sunday ends in cell 27 and uses 4 rows.
    return cellOf(days) / Columns + 1;
}

Layout layout(int year, int month)
{
    Layout result;
    result.firstWeekday = firstWeekday(year, month);
    result.days = daysInMonth(year, month);
    for (int day = 1; day <= result.days; ++day)
        result.dayAt[std::size_t(result.cellOf(day))] = day;
    return result;
}

QString dayText(int day)
{
    // Day 5 becomes "  5" and day 12 becomes " 12".
    return QString::number(day).rightJustified(3, QLatin1Char(' '));
}

QString monthName(int month)
{
    static const char *const names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(names[month - 1]);
}

QString title(const YearMonth &ym)
{
    return monthName(ym.month) + QStringLiteral("  ") + QString::number(ym.year);
}

YearMonth clamped(const YearMonth &ym)
{
    // The defaulted <=> compares the year first and then the month, so March 2150 becomes December
    // 2101 and June 1800 becomes January 1899.
    return std::clamp(ym, YearMonth{FirstYear, 1}, YearMonth{LastYear, 12});
}

YearMonth nextMonth(const YearMonth &ym)
{
    if (ym.month < 12)
        return {ym.year, ym.month + 1};
    if (ym.year < LastYear)
        return {ym.year + 1, 1};
    return ym;
}

YearMonth previousMonth(const YearMonth &ym)
{
    if (ym.month > 1)
        return {ym.year, ym.month - 1};
    if (ym.year > FirstYear)
        return {ym.year - 1, 12};
    return ym;
}

YearMonth nextYear(const YearMonth &ym)
{
    return ym.year < LastYear ? YearMonth{ym.year + 1, ym.month} : ym;
}

YearMonth previousYear(const YearMonth &ym)
{
    return ym.year > FirstYear ? YearMonth{ym.year - 1, ym.month} : ym;
}

} // namespace CalendarMonth
