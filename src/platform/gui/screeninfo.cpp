/*
 * Returns the primary screen's size in pixels, or the size setPixelSize() fixed while it is valid;
 * 1024×768 when there is no screen.
 */
#include "platform/gui/screeninfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenInfo {

namespace {
QSize g_fixed;
}

QSize pixelSize()
{
    if (g_fixed.isValid())
        return g_fixed;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

void setPixelSize(const QSize &size)
{
    g_fixed = size;
}

} // namespace ScreenInfo
