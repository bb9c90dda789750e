#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Reading back the dates that register lines hold. A date cell is free text:
// the program stamps it with Clock::shortDateText() in the user's locale, and
// users type dates in that locale's short form or in ISO form. Matching a
// bank statement against the register needs those texts as dates.
namespace Dates {

// The date a register date text stands for, or an invalid date.
//
// Read are: the locale's short date form with day, month and year as
// numbers, in its order and with its separators, with one- or two-digit day
// and month and a two- or four-digit year ("12/13/26" and "12/13/2026" in
// en_US, "13.12.26" in de_DE, "13/12/2026" in en_GB and fr_FR); and ISO
// "2026-12-13" in every locale (the only form for C, where the program
// stamps ISO dates). Leading and trailing blanks are ignored, and so are
// blanks and invisible direction marks around a separator. Any other text,
// and a day that the month does not have, give an invalid date.
//
// A two-digit year is placed in the century that puts the date nearest to
// `reference` (a register is written close to its dates, so "1/2/03" next to
// 2026 is 2003 and "1/2/98" is 1998, where Qt would say 1903 and 1998). An
// invalid reference counts as today (Clock::today()).
QDate fromRegisterText(const QString &text, const QLocale &locale, const QDate &reference);

// The date of a two-digit year (0-99), in the century that puts it nearest
// to `reference` (invalid: today); of two equally near, the earlier. An
// invalid date when the day does not exist in any of them.
QDate withTwoDigitYear(int year, int month, int day, const QDate &reference);

} // namespace Dates
