#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <functional>

// Today's date, through one seam so tests can fix it.
namespace Clock {

QDate today();
// Today's date as the register stamps it: shortDateText() in the system's
// locale.
QString todayShortText();
// A date in the locale's short date format ("12/13/26", "13.12.26",
// "13/12/2026"); where there is no locale (C, POSIX) as yyyy-MM-dd, not
// Qt's "13 Dec 2026", so that every stamp is all digits.
QString shortDateText(const QDate &date, const QLocale &locale);

// Tests: fix today's date; an invalid date returns to the real clock.
void setToday(const QDate &date);

} // namespace Clock
