#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reading printed PDF files back in tests, through poppler's command-line
// tools (pdftotext, pdfinfo, pdfimages, pdftoppm). Tests that need them skip
// when they are missing (available() is false).
namespace PdfTools {

bool available();

struct Word {
    QString text;
    QRectF box;   // in points (1/72 inch) from the page's top-left corner
    int page = 0; // 1-based
};

int pageCount(const QString &pdf);
// The size of the first page in points; empty when it cannot be read.
QSizeF pageSize(const QString &pdf);
// The text of one page (1-based), or of all pages for page 0.
QString text(const QString &pdf, int page = 0);
// Every word with its place.
QList<Word> words(const QString &pdf);
// How many raster images (pictures, not text or lines) the file holds.
int imageCount(const QString &pdf);
// One page rendered in grey at this many dots per inch.
QImage render(const QString &pdf, int page, int dpi);

// The horizontal extent of the dark pixels (darker than `threshold`) on one
// row of an image: first and last dark column, or an empty pair.
struct Span {
    int first = -1;
    int last = -1;
    int length() const { return first < 0 ? 0 : last - first + 1; }
};
Span darkSpan(const QImage &image, int row, int threshold = 200);

} // namespace PdfTools
