#pragma once

#include <QColor>
#include <QWidget>

// A straight line drawn on a screen, given by its two ends in twips, as the
// screens are designed. It is part of the screen's surface: the pointer
// passes through it to the screen. Its width is in pixels (1 by default), so
// a printed line keeps the weight it has on screen.
class LineControl : public QWidget
{
    Q_OBJECT
public:
    explicit LineControl(QWidget *parent = nullptr);

    void setEnds(int x1, int y1, int x2, int y2);
    // Moves both ends to this Y (for the screens' horizontal lines).
    void setY(int y);
    int x1() const { return m_x1; }
    int y1() const { return m_y1; }
    int x2() const { return m_x2; }
    int y2() const { return m_y2; }

    void setBorderWidth(int pixels);
    int borderWidth() const { return m_width; }
    // Solid (the default) or dash-dot.
    void setDashDot(bool dashDot);
    bool isDashDot() const { return m_dashDot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    int m_width = 1;
    QRect m_band; // the pixels the line covers, on the screen
    bool m_dashDot = false;
};

// An empty rectangle outline, one pixel wide, placed in twips; part of the
// screen's surface like a line.
class ShapeControl : public QWidget
{
    Q_OBJECT
public:
    explicit ShapeControl(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
