#pragma once

#include <QWidget>

class QPainter;
class QRectF;

// The fixed pictures of the booklet screens, drawn as lines, fills and text
// so that they print as crisply as the screen shows them.
namespace BookletArt {

// A blank register page: a header over 31 lines in seven columns (Trans Type
// Check, Date, Description of Transaction, Payment / Debit, Deposit / Credit,
// +/-, Balance) with the cents split off in the three money columns. Shaded,
// lines 2, 4, ..., 14 and 15, 17, ..., 31 are light grey, so the pattern
// mirrors at the fold between lines 14 and 15.
void paintRegisterPage(QPainter &painter, const QRectF &target, bool shaded);
// The six staple marks of a sheet on its fold line, in small.
void paintStapleMarks(QPainter &painter, const QRectF &target);
// The word "Cut", written upward, as large as the box allows.
void paintCutMark(QPainter &painter, const QRectF &target);
// A test-print sheet in small: the outline box with its fold line and staple
// marks, and "Top" at the upper edge.
void paintOutlineSheet(QPainter &painter, const QRectF &target);
// The finished booklet opened at its fold, and closed.
void paintOpenBooklet(QPainter &painter, const QRectF &target, bool shaded);
void paintClosedBooklet(QPainter &painter, const QRectF &target);

} // namespace BookletArt

// A picture box showing one of the fixed pictures (or a solid black staple
// mark), on white, optionally turned upside down, with or without a border.
class ArtPicture : public QWidget
{
    Q_OBJECT
public:
    enum class Art {
        RegisterPage,  // the full-size page
        RegisterSheet, // a printed sheet in small: the page with its staple marks
        OutlineSheet,  // a test-print sheet in small
        CutMark,
        OpenBooklet,
        ClosedBooklet,
        StapleMark, // a solid black bar
        Blank,      // nothing but white
    };

    explicit ArtPicture(Art art, QWidget *parent = nullptr);

    Art art() const { return m_art; }
    void setShaded(bool shaded);
    bool isShaded() const { return m_shaded; }
    void setBorder(bool border);
    bool hasBorder() const { return m_border; }
    void setUpsideDown(bool upsideDown);
    bool isUpsideDown() const { return m_upsideDown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Art m_art;
    bool m_shaded = false;
    bool m_border = false;
    bool m_upsideDown = false;
};
