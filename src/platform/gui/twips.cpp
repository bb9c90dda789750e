/*
 * Converts between twips and pixels by the primary screen's logical dpi, cached in g_dpi. Each
 * widget's design rectangle is stored in twips as a dynamic property. place() writes both the
 * property and the pixel geometry; setTop() and the accessors read the property, and fall back to
 * the converted pixel geometry for a widget never placed.
 */
#include "platform/gui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace Twips {

namespace {
double g_dpi = 0.0;
}

double logicalDpi()
{
    // Zero means not yet read; a missing screen or a reported zero falls back to 96. Passing 0 to
    // setLogicalDpiForTesting makes the next call read the screen again.
    if (g_dpi <= 0.0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        g_dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        if (g_dpi <= 0.0)
            g_dpi = 96.0;
    }
    return g_dpi;
}

void setLogicalDpiForTesting(double dpi)
{
    g_dpi = dpi;
}

double twipsPerPixel()
{
    return PerInch / logicalDpi();
}

int toPixels(int twips)
{
    // At 96 dpi (15 twips per pixel), 100 twips is 6.67, which rounds to 7 pixels.
    return static_cast<int>(std::lround(twips / twipsPerPixel()));
}

int fromPixels(int pixels)
{
    return static_cast<int>(std::lround(pixels * twipsPerPixel()));
}

QRect rect(int left, int top, int width, int height)
{
    const int x = toPixels(left);
    const int y = toPixels(top);
    // Right and bottom edges are rounded on their own, so that controls that
    // touch in twips also touch on screen.
    return QRect(x, y, toPixels(left + width) - x, toPixels(top + height) - y);
}

QPoint point(int left, int top)
{
    return QPoint(toPixels(left), toPixels(top));
}

QSize size(int width, int height)
{
    return QSize(toPixels(width), toPixels(height));
}

namespace {
constexpr const char *DesignRect = "vantrelTwips";

QRect designRect(const QWidget *widget)
{
    const QVariant stored = widget->property(DesignRect);
    if (stored.isValid())
        return stored.toRect();
    return QRect(fromPixels(widget->x()), fromPixels(widget->y()), fromPixels(widget->width()),
                 fromPixels(widget->height()));
}
} // namespace

void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setProperty(DesignRect, QRect(left, top, width, height));
    widget->setGeometry(rect(left, top, width, height));
}

void setTop(QWidget *widget, int top)
{
    QRect r = designRect(widget);
    // Placing again stores a twips rectangle even for a widget that was only measured in pixels
    // before.
    r.moveTop(top);
    place(widget, r.left(), r.top(), r.width(), r.height());
}

int left(const QWidget *widget)
{
    return designRect(widget).left();
}
int top(const QWidget *widget)
{
    return designRect(widget).top();
}
int width(const QWidget *widget)
{
    return designRect(widget).width();
}
int height(const QWidget *widget)
{
    return designRect(widget).height();
}

} // namespace Twips
