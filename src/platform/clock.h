#pragma once

#include <QDate>
#include <QString>

#include <functional>

// Today's date, through one seam so tests can fix it.
namespace Clock {

QDate today();
// Today's date in the system's short date format.
QString todayShortText();

// Tests: fix today's date; an invalid date returns to the real clock.
void setToday(const QDate &date);

} // namespace Clock
