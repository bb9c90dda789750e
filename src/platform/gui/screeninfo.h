#pragma once

#include <QSize>

// What the program needs to know of the screen it runs on, through one seam
// so tests can pretend to run on other screens.
namespace ScreenInfo {

// Size of the primary screen in pixels.
QSize pixelSize();
// Tests: pretend the screen has this size; an invalid size returns to the
// real screen.
void setPixelSize(const QSize &size);

} // namespace ScreenInfo
