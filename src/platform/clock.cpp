/*
 * Gives today's date from the system clock, unless a test has fixed one in g_fixed; an invalid
 * date, the default, means no date is fixed.
 */
#include "platform/clock.h"

#include <QLocale>

namespace Clock {

namespace {
QDate g_fixed;
}

QDate today()
{
    return g_fixed.isValid() ? g_fixed : QDate::currentDate();
}

QString todayShortText()
{
    return QLocale::system().toString(today(), QLocale::ShortFormat);
}

void setToday(const QDate &date)
{
    g_fixed = date;
}

} // namespace Clock
