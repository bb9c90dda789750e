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

// What the program needs to know of the screen it runs on, through one seam
// so tests can pretend to run on other screens.
namespace ScreenInfo {

// Size of the primary screen in pixels.
QSize pixelSize();
// Tests: pretend the screen has this size; an invalid size returns to the
// real screen.
void setPixelSize(const QSize &size);

} // namespace ScreenInfo
