#pragma once

#include <QRect>

class QWidget;

// Screen positions and sizes are designed in twips: 1440 twips make one
// logical inch of the screen (15 twips per pixel at 96 dpi). Every control is
// placed through these helpers so the whole program scales the same way.
namespace Twips {

inline constexpr int PerInch = 1440;

// Logical dots per inch of the primary screen, read once.
double logicalDpi();
// For tests and benchmarks: pretend the screen has this many dots per inch.
void setLogicalDpiForTesting(double dpi);

int toPixels(int twips);
int fromPixels(int pixels);
double twipsPerPixel();

QRect rect(int left, int top, int width, int height);
QPoint point(int left, int top);
QSize size(int width, int height);

// Moves and sizes a widget to its design place, in twips.
void place(QWidget *widget, int left, int top, int width, int height);
// Moves a widget's top edge, keeping everything else.
void setTop(QWidget *widget, int top);

// The widget's design place in twips, as last given to place() or setTop()
// (kept exactly, so values that are no whole number of pixels read back as
// designed); a widget never placed in twips is measured in pixels.
int left(const QWidget *widget);
int top(const QWidget *widget);
int width(const QWidget *widget);
int height(const QWidget *widget);

} // namespace Twips
