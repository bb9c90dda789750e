#include "booklet/gui/bookletart.h"

#include "booklet/gui/pixelgrid.h"
#include "booklet/logic/bookletdesign.h"
#include "platform/gui/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

// The page picture is designed in the twips of the shaded sheet's page
// picture, and scaled to whatever box shows it.
constexpr BookletDesign::Box Page = BookletDesign::rowOf(BookletDesign::SheetBoxes, "Picture1").shaded;
constexpr double PageWidth = Page.width;
constexpr double PageHeight = Page.height;
constexpr double HeaderHeight = 708;
constexpr int LineCount = 31;
constexpr double LineHeight = (PageHeight - HeaderHeight) / LineCount;
// Column edges, left to right: the balance takes the rest of the page.
constexpr std::array<double, 8> ColumnEdges{0, 600, 1440, 4140, 5250, 6360, 6660, PageWidth};
// The money columns (Payment, Deposit, Balance) split off their cents here,
// this far left of their right edge.
constexpr std::array<int, 3> MoneyColumns{3, 4, 6};
constexpr double CentsWidth = 330;
// The fold lies between lines 14 and 15, in the middle of the page.
constexpr int LastLineAboveFold = 14;
// The staple marks along the fold, where the shaded sheet's stand on its
// page: their lefts on the page and their width.
constexpr std::array<double, 6> StapleLefts = [] {
    std::array<double, 6> lefts{};
    for (size_t i = 0; i < lefts.size(); ++i)
        lefts[i] = BookletDesign::rowOf(BookletDesign::SheetBoxes, BookletDesign::StapleMarks[i]).shaded.left
            - Page.left;
    return lefts;
}();
constexpr double StapleWidth
    = BookletDesign::rowOf(BookletDesign::SheetBoxes, BookletDesign::StapleMarks[0]).shaded.width;
// Drawn thicker than on the sheet, so that they still show in small.
constexpr double StapleThickness = 80;
constexpr double OutlineStapleThickness = 120;
// One pixel of the full-size page: the width of the page's rules, which
// stay one width however the page is scaled. The cents rules are thinner.
constexpr double RuleWidth = 15;
constexpr double CentsRuleWidth = 8;

const QColor Shade(192, 192, 192);

bool isShadedLine(int line)
{
    // Alternate lines, mirrored at the fold so that both halves of a folded
    // sheet start the same way from the fold.
    return line <= LastLineAboveFold ? line % 2 == 0 : line % 2 == 1;
}

double foldY()
{
    return HeaderHeight + LastLineAboveFold * LineHeight;
}

QFont artFont(double pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(bold);
    return font;
}

// Maps the page's twips onto the target rectangle.
void mapPage(QPainter &painter, const QRectF &target)
{
    painter.translate(target.topLeft());
    painter.scale(target.width() / PageWidth, target.height() / PageHeight);
}

QPen pagePen(double width, const QColor &color = Qt::black)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QPointF lerp(const QPointF &a, const QPointF &b, double t)
{
    return a + (b - a) * t;
}

} // namespace

namespace BookletArt {

void paintRegisterPage(QPainter &painter, const QRectF &target, bool shaded)
{
    painter.save();
    mapPage(painter, target);
    painter.fillRect(PixelGrid::area(painter, QRectF(0, 0, PageWidth, PageHeight)), Qt::white);
    if (shaded) {
        for (int line = 1; line <= LineCount; ++line) {
            if (isShadedLine(line))
                painter.fillRect(
                    PixelGrid::area(painter, QRectF(0, HeaderHeight + (line - 1) * LineHeight, PageWidth, LineHeight)),
                    Shade);
        }
    }

    // The rules, each on whole pixels: all of one width however the page is
    // scaled.
    for (int i = 0; i < LineCount; ++i) {
        const double y = HeaderHeight + i * LineHeight;
        PixelGrid::fillBand(painter, QPointF(0, y), QPointF(PageWidth, y), RuleWidth, Qt::black);
    }
    for (size_t c = 1; c + 1 < ColumnEdges.size(); ++c)
        PixelGrid::fillBand(painter, QPointF(ColumnEdges[c], 0), QPointF(ColumnEdges[c], PageHeight), RuleWidth,
                            Qt::black);

    for (int column : MoneyColumns) {
        const double x = ColumnEdges[column + 1] - CentsWidth;
        PixelGrid::fillBand(painter, QPointF(x, HeaderHeight), QPointF(x, PageHeight), CentsRuleWidth,
                            QColor(64, 64, 64));
    }

    static const std::array<QString, 7> Headings{
        QStringLiteral("Trans\nType\nCheck"),
        QStringLiteral("Date"),
        QStringLiteral("Description of Transaction"),
        QStringLiteral("Payment /\nDebit"),
        QStringLiteral("Deposit /\nCredit"),
        QStringLiteral("+\n\u2212"),
        QStringLiteral("Balance"),
    };
    painter.setPen(Qt::black);
    painter.setFont(artFont(150, true));
    for (size_t c = 0; c < Headings.size(); ++c) {
        const QRectF cell(ColumnEdges[c], 0, ColumnEdges[c + 1] - ColumnEdges[c], HeaderHeight);
        painter.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap, Headings[c]);
    }
    painter.restore();
}

void paintStapleMarks(QPainter &painter, const QRectF &target)
{
    painter.save();
    mapPage(painter, target);
    for (double left : StapleLefts) {
        const QRectF staple(left, foldY() - StapleThickness / 2, StapleWidth, StapleThickness);
        painter.fillRect(PixelGrid::area(painter, staple), Qt::black);
    }
    painter.restore();
}

void paintCutMark(QPainter &painter, const QRectF &target)
{
    // One small picture, the same in every box: the word in the screens'
    // font, centred, its corner on a whole pixel so that it comes out pixel
    // for pixel the same wherever the box lies.
    const QString word = QStringLiteral("Cut");
    const QFont font = Fonts::screenDefault();
    const QFontMetricsF metrics(font);
    const double length = metrics.horizontalAdvance(word);
    const double thickness = metrics.ascent() + metrics.descent();
    // Written upward: the word runs from the foot of its place to the top.
    const QPointF foot = PixelGrid::corner(
        painter, QPointF(target.center().x() - thickness / 2, target.center().y() + length / 2));
    painter.save();
    painter.translate(foot);
    painter.rotate(-90);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(0, metrics.ascent()), word);
    painter.restore();
}

void paintOutlineSheet(QPainter &painter, const QRectF &target)
{
    painter.save();
    mapPage(painter, target);
    // What a test print puts on paper: the cut lines as a box, the fold line
    // with its staple marks, and the test box, here holding "Top".
    const double inset = 110;
    PixelGrid::fillOutline(painter,
                           QRectF(inset - 22.5, inset - 22.5, PageWidth - 2 * inset + 45, PageHeight - 2 * inset + 45),
                           45, Qt::black);
    QPen fold = pagePen(30);
    fold.setStyle(Qt::DashDotLine);
    painter.setPen(fold);
    painter.drawLine(QPointF(0, foldY()), QPointF(PageWidth, foldY()));
    for (double left : StapleLefts) {
        const QRectF staple(left, foldY() - OutlineStapleThickness / 2, StapleWidth, OutlineStapleThickness);
        painter.fillRect(PixelGrid::area(painter, staple), Qt::black);
    }
    painter.setPen(Qt::black);
    painter.setFont(artFont(700, true));
    painter.drawText(QRectF(0, inset + 80, PageWidth, 900), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Top"));
    painter.restore();
}

void paintOpenBooklet(QPainter &painter, const QRectF &target, bool shaded)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width(), target.height());
    const double px = 1.0 / target.width(); // one pixel across

    // The lower half lies flat; the upper half stands up behind the fold and
    // narrows away from the eye. Under the lower half the edges of the other
    // sheets show.
    const QPointF foldLeft(0.10, 0.52), foldRight(0.90, 0.52);
    const QPointF farLeft(0.19, 0.10), farRight(0.81, 0.10);
    const QPointF nearLeft(0.10, 0.88), nearRight(0.90, 0.88);

    QPen edge(Qt::black, 1.5 * px);
    edge.setJoinStyle(Qt::MiterJoin);
    painter.setPen(edge);
    for (int i = 2; i >= 1; --i) {
        const QPointF drop(0.006 * i, 0.018 * i);
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygonF{foldLeft + drop, foldRight + drop, nearRight + drop, nearLeft + drop});
    }

    auto half = [&](const QPointF &a0, const QPointF &a1, const QPointF &b0, const QPointF &b1, int lines, bool header,
                    bool startShaded) {
        // a0-a1 is the edge where the half starts, b0-b1 the opposite one.
        const QPolygonF outline{a0, a1, b1, b0};
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(outline);
        const double headerShare = header ? 0.14 : 0.0;
        const double lineShare = (1.0 - headerShare) / lines;
        auto at = [&](double t, double s) { return lerp(lerp(a0, b0, t), lerp(a1, b1, t), s); };
        if (shaded) {
            for (int l = 0; l < lines; ++l) {
                if ((l % 2 == 0) != startShaded)
                    continue;
                const double t0 = headerShare + l * lineShare;
                const double t1 = t0 + lineShare;
                painter.setBrush(Shade);
                painter.drawPolygon(QPolygonF{at(t0, 0), at(t0, 1), at(t1, 1), at(t1, 0)});
            }
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(40, 40, 40), 0.6 * px));
        for (int l = 0; l < lines; ++l) {
            const double t = headerShare + l * lineShare;
            if (t > 0)
                painter.drawLine(at(t, 0), at(t, 1));
        }
        for (size_t c = 1; c + 1 < ColumnEdges.size(); ++c) {
            const double s = ColumnEdges[c] / PageWidth;
            painter.drawLine(at(0, s), at(1, s));
        }
        painter.setPen(edge);
        painter.drawPolygon(outline);
    };
    // Upper half: from its far edge (with the page header) down to the fold.
    half(farLeft, farRight, foldLeft, foldRight, 8, true, false);
    // Lower half: from the fold towards the viewer.
    half(foldLeft, foldRight, nearLeft, nearRight, 9, false, false);

    // Three staples through the fold.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (double x : {0.27, 0.47, 0.67})
        painter.drawRect(QRectF(x, 0.512, 0.07, 0.016));
    painter.restore();
}

void paintClosedBooklet(QPainter &painter, const QRectF &target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width(), target.height());
    const double px = 1.0 / target.width();

    // The cover on top of the stack of folded sheets; the fold (with the
    // staples) is its upper edge.
    const QRectF cover(0.08, 0.16, 0.78, 0.66);
    QPen edge(Qt::black, 1.5 * px);
    edge.setJoinStyle(Qt::MiterJoin);
    painter.setPen(edge);
    painter.setBrush(Qt::white);
    for (int i = 3; i >= 1; --i)
        painter.drawRect(cover.translated(0.012 * i, 0.025 * i));
    painter.drawRect(cover);

    // A plate for the owner's title, with two writing lines.
    const QRectF plate(0.27, 0.34, 0.40, 0.26);
    painter.setPen(QPen(Qt::black, 1.0 * px));
    painter.drawRoundedRect(plate, 0.02, 0.04);
    painter.setPen(QPen(QColor(96, 96, 96), 0.8 * px));
    for (double y : {0.44, 0.52})
        painter.drawLine(QPointF(plate.left() + 0.04, y), QPointF(plate.right() - 0.04, y));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (double x : {0.22, 0.44, 0.66})
        painter.drawRect(QRectF(x - 0.04, cover.top() - 0.018, 0.08, 0.036));
    painter.restore();
}

} // namespace BookletArt

ArtPicture::ArtPicture(Art art, QWidget *parent)
    : QWidget(parent)
    , m_art(art)
{ }

void ArtPicture::setShaded(bool shaded)
{
    m_shaded = shaded;
    update();
}

void ArtPicture::setBorder(bool border)
{
    m_border = border;
    update();
}

void ArtPicture::setUpsideDown(bool upsideDown)
{
    m_upsideDown = upsideDown;
    update();
}

void ArtPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_art == Art::StapleMark) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    painter.save();
    if (m_upsideDown) {
        painter.translate(width(), height());
        painter.rotate(180);
    }
    const QRectF area(rect());
    switch (m_art) {
    case Art::RegisterPage: BookletArt::paintRegisterPage(painter, area, m_shaded); break;
    case Art::RegisterSheet:
        BookletArt::paintRegisterPage(painter, area, m_shaded);
        BookletArt::paintStapleMarks(painter, area);
        break;
    case Art::OutlineSheet: BookletArt::paintOutlineSheet(painter, area); break;
    case Art::CutMark: BookletArt::paintCutMark(painter, area); break;
    case Art::OpenBooklet: BookletArt::paintOpenBooklet(painter, area, m_shaded); break;
    case Art::ClosedBooklet: BookletArt::paintClosedBooklet(painter, area); break;
    case Art::StapleMark:
    case Art::Blank: break;
    }
    painter.restore();
    if (m_border)
        PixelGrid::fillOutline(painter, QRectF(rect()), 1, Qt::black);
}
