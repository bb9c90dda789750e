/*
 * Gives today's date from the system clock unless tests fixed one, and formats dates the way the
 * register stamps them, with ISO text for the C locale.
 */
#include "platform/logic/clock.h"

#include <QLocale>

namespace Clock {

namespace {
// A default QDate is invalid, so today() reads the system clock until setToday() stores a valid
// date.
QDate g_fixed;
}

QDate today()
{
    return g_fixed.isValid() ? g_fixed : QDate::currentDate();
}

QString todayShortText()
{
    return shortDateText(today(), QLocale::system());
}

QString shortDateText(const QDate &date, const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return locale.toString(date, QLocale::ShortFormat);
}

void setToday(const QDate &date)
{
    g_fixed = date;
}

} // namespace Clock
