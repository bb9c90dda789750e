#include "booklet/gui/lineshape.h"

#include "booklet/gui/pixelgrid.h"
#include "platform/gui/twips.h"

#include <QPainter>

namespace {
constexpr int BandRoom = 1;
}

LineControl::LineControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineControl::setEnds(int x1, int y1, int x2, int y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    relayout();
}

void LineControl::setY(int y)
{
    setEnds(m_x1, y, m_x2, y);
}

void LineControl::setBorderWidth(int pixels)
{
    m_width = qMax(1, pixels);
    relayout();
    update();
}

void LineControl::setDashDot(bool dashDot)
{
    m_dashDot = dashDot;
    update();
}

void LineControl::relayout()
{
    // The line's band of pixels: a line of width w at pixel p covers
    // p - w/2 ... p - w/2 + w - 1 across its length.
    const QPoint a = Twips::point(m_x1, m_y1);
    const QPoint b = Twips::point(m_x2, m_y2);
    const int before = m_width / 2;
    const int left = qMin(a.x(), b.x()) - before;
    const int top = qMin(a.y(), b.y()) - before;
    const int right = qMax(a.x(), b.x()) - before + m_width;
    const int bottom = qMax(a.y(), b.y()) - before + m_width;
    m_band = QRect(left, top, qMax(1, right - left), qMax(1, bottom - top));
    // A pixel of room around the band: at a scale such as 1.5 the line,
    // kept on whole device pixels, may reach past the band's own.
    setGeometry(m_band.adjusted(-BandRoom, -BandRoom, BandRoom, BandRoom));
}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool straight = m_x1 == m_x2 || m_y1 == m_y2;
    if (straight && !m_dashDot) {
        // Along the middle of the band, on whole pixels at any scale.
        const QRectF r(m_band.translated(-pos()));
        if (m_band.width() >= m_band.height())
            PixelGrid::fillBand(painter, QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()), m_width,
                                Qt::black);
        else
            PixelGrid::fillBand(painter, QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()), m_width,
                                Qt::black);
        return;
    }
    QPen pen(Qt::black, m_width);
    pen.setCapStyle(Qt::FlatCap);
    if (m_dashDot)
        pen.setDashPattern({8.0 / m_width, 4.0 / m_width, 2.0 / m_width, 4.0 / m_width});
    painter.setPen(pen);
    // The pen runs along the middle of the band.
    const QPointF origin = QPointF(Twips::point(qMin(m_x1, m_x2), qMin(m_y1, m_y2)))
        - QPointF(m_width / 2.0, m_width / 2.0) - QPointF(m_band.topLeft() - pos());
    const QPointF a = QPointF(Twips::point(m_x1, m_y1)) - origin;
    const QPointF b = QPointF(Twips::point(m_x2, m_y2)) - origin;
    painter.drawLine(a, b);
}

ShapeControl::ShapeControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PixelGrid::fillOutline(painter, QRectF(rect()), 1, Qt::black);
}
