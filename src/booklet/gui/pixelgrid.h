#pragma once

#include <QPointF>
#include <QRectF>

class QColor;
class QPainter;

// Drawing on whole pixels of the device. A picture mapped onto its box, or
// drawn at a scale factor such as 1.5, puts its lines between the device's
// pixels, where a line one pixel wide comes out one pixel wide here and two
// there. These helpers give rectangles, in the painter's coordinates, that
// cover whole device pixels:
// - a band (a straight line of some width) is as many device pixels wide as
//   its width comes to, rounded, at least one, wherever it lies, so lines of
//   one width are all one width;
// - an area has each edge on the nearest pixel boundary, so areas and bands
//   that meet in the drawing meet on the device.
// The painter's transform must keep lines horizontal and vertical (scales,
// moves, quarter turns).
namespace PixelGrid {

// Which edge of a band keeps its place when its width is rounded: its
// middle (a line drawn along its middle), or the edge with the smaller or
// the larger coordinates across it (the outer edges of an outline, which
// stay inside the widget they are drawn in).
enum class Anchor { Middle, Low, High };

// The band along the horizontal or vertical line from `from` to `to`,
// `width` wide across it (all in the painter's coordinates).
QRectF band(const QPainter &painter, const QPointF &from, const QPointF &to, double width,
            Anchor anchor = Anchor::Middle);
QRectF area(const QPainter &painter, const QRectF &rect);
// The nearest point on a device pixel's corner.
QPointF corner(const QPainter &painter, const QPointF &point);

// Fills the band (a line) or the rectangle's outline of bands, `width` wide
// and inside the rectangle. A band finer than a device pixel is one pixel
// wide and lighter by as much.
void fillBand(QPainter &painter, const QPointF &from, const QPointF &to, double width, const QColor &color,
              Anchor anchor = Anchor::Middle);
void fillOutline(QPainter &painter, const QRectF &rect, double width, const QColor &color);

} // namespace PixelGrid
