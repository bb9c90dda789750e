/*
 * Snaps lines, bands and rectangles to whole device pixels, so they paint crisply under any
 * painter transform, such as a 1.5 scale or a printer. Each function maps its geometry to the
 * device with deviceTransform, rounds there, and maps the result back with the inverse, so callers
 * keep painting in their own coordinates. deviceBand does the shared work for band and fillBand.
 * fillOutline draws a rectangle as four fillBand calls, each side anchored on its outer edge.
 */
#include "booklet/gui/pixelgrid.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace PixelGrid {

namespace {

// From device pixels back to the painter's coordinates.
QRectF fromDevice(const QPainter &painter, const QRectF &rect)
{
    bool invertible = false;
    const QTransform back = painter.deviceTransform().inverted(&invertible);
    // With a transform that cannot be inverted, such as a zero scale, the rounded device rectangle
    // is returned as it is.
    return invertible ? back.mapRect(rect) : rect;
}

struct Band {
    QRectF rect;     // in the painter's coordinates
    // Below 1 only when the exact device width is under one pixel; for example, 0.5 for a
    // half-pixel line.
    double coverage; // how much of its one device pixel a band narrower than that covers
};

Band deviceBand(const QPainter &painter, const QPointF &from, const QPointF &to, double width, Anchor anchor)
{
    const QTransform toDevice = painter.deviceTransform();
    const QPointF a = toDevice.map(from);
    const QPointF b = toDevice.map(to);
    // The longer device extent decides the direction, so a slanted line becomes an axis-aligned
    // band; a zero-length line counts as horizontal.
    const bool horizontal = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    // The width across the line, on the device.
    const QPointF across = horizontal ? QPointF(0, width) : QPointF(width, 0);
    // The width is mapped as a vector, so scaling and rotation across the line both count. For
    // example, width 1 at scale 1.5 gives exact 1.5 and thickness round(1.5) = 2.
    const QPointF spanned = toDevice.map(from + across) - a;
    const double exact = std::hypot(spanned.x(), spanned.y());
    // At least one pixel thick: width 0.3 at scale 1 gives round(0.3) = 0, raised to 1.
    const double thickness = std::max(1.0, std::round(exact));
    // Where the band starts across, on the device.
    auto acrossStart = [&](double middle) {
        switch (anchor) {
        // Low keeps the lower edge where it falls exactly. With middle 10 and exact 1.5, the start
        // is round(9.25) = 9, so rows 9 and 10.
        case Anchor::Low: return std::round(middle - exact / 2);
        // High keeps the upper edge instead: round(10.75) - 2 = 9 for the same line.
        case Anchor::High: return std::round(middle + exact / 2) - thickness;
        case Anchor::Middle: break;
        }
        return std::round(middle - thickness / 2);
    };
    QRectF pixels;
    if (horizontal) {
        const double left = std::round(std::min(a.x(), b.x()));
        // At least one pixel long, even when both ends round to the same pixel.
        const double right = std::max(left + 1, std::round(std::max(a.x(), b.x())));
        pixels = QRectF(left, acrossStart(a.y()), right - left, thickness);
    } else {
        const double top = std::round(std::min(a.y(), b.y()));
        const double bottom = std::max(top + 1, std::round(std::max(a.y(), b.y())));
        pixels = QRectF(acrossStart(a.x()), top, thickness, bottom - top);
    }
    return {fromDevice(painter, pixels), std::min(1.0, exact)};
}

} // namespace

QRectF band(const QPainter &painter, const QPointF &from, const QPointF &to, double width, Anchor anchor)
{
    return deviceBand(painter, from, to, width, anchor).rect;
}

QRectF area(const QPainter &painter, const QRectF &rect)
{
    // Each edge rounds to the nearest device pixel. A rectangle from 10.2 to 10.4 rounds to an
    // empty one.
    const QRectF d = painter.deviceTransform().mapRect(rect);
    const QPointF topLeft(std::round(d.left()), std::round(d.top()));
    const QPointF bottomRight(std::round(d.right()), std::round(d.bottom()));
    return fromDevice(painter, QRectF(topLeft, bottomRight));
}

QPointF corner(const QPainter &painter, const QPointF &point)
{
    const QTransform toDevice = painter.deviceTransform();
    const QPointF d = toDevice.map(point);
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    // The point moves to the nearest device pixel corner, or stays put when the transform cannot
    // be inverted.
    return invertible ? back.map(QPointF(std::round(d.x()), std::round(d.y()))) : point;
}

void fillBand(QPainter &painter, const QPointF &from, const QPointF &to, double width, const QColor &color,
              Anchor anchor)
{
    const Band b = deviceBand(painter, from, to, width, anchor);
    // A line finer than a pixel (a page drawn small) is a pixel wide, and
    // as light as the part of it the line would cover.
    QColor shown = color;
    // Opaque black with coverage 0.5 paints at alpha 0.5, on the single pixel the band was widened
    // to.
    shown.setAlphaF(float(color.alphaF() * b.coverage));
    painter.fillRect(b.rect, shown);
}

void fillOutline(QPainter &painter, const QRectF &rect, double width, const QColor &color)
{
    // Each side's centre line moves inward by half the width, so the bands lie inside rect.
    const double half = width / 2;
    const double left = rect.left() + half;
    const double right = rect.right() - half;
    const double top = rect.top() + half;
    const double bottom = rect.bottom() - half;
    // Each side keeps its outer edge.
    const QTransform toDevice = painter.deviceTransform();
    const QPointF centre = toDevice.map(rect.center());
    auto outer = [&](const QPointF &side) {
        // Sides are judged by their direction from the centre on the device. A flipped transform
        // therefore swaps Low and High, and every band still stays flush with the outer edge.
        const QPointF d = toDevice.map(side) - centre;
        return std::abs(d.x()) >= std::abs(d.y()) ? (d.x() < 0 ? Anchor::Low : Anchor::High)
                                                  : (d.y() < 0 ? Anchor::Low : Anchor::High);
    };
    const QPointF topMid(rect.center().x(), top), bottomMid(rect.center().x(), bottom);
    const QPointF leftMid(left, rect.center().y()), rightMid(right, rect.center().y());
    // The top and bottom bands run the full width, and the side bands the full height, so the
    // corners are covered.
    fillBand(painter, QPointF(rect.left(), top), QPointF(rect.right(), top), width, color, outer(topMid));
    fillBand(painter, QPointF(rect.left(), bottom), QPointF(rect.right(), bottom), width, color, outer(bottomMid));
    fillBand(painter, QPointF(left, rect.top()), QPointF(left, rect.bottom()), width, color, outer(leftMid));
    fillBand(painter, QPointF(right, rect.top()), QPointF(right, rect.bottom()), width, color, outer(rightMid));
}

} // namespace PixelGrid
