/*
 * Reads PDF files through poppler's command-line tools run as child processes. The shared runner
 * hands back standard output only for a normal, zero exit within a minute and otherwise an empty
 * array, so each reader turns a tool failure into 0, an empty string or list, or a null image
 * rather than an error. The readers parse pdfinfo's text, pdftotext's XHTML word boxes and
 * pdfimages' table; render goes through a PNG in a temporary folder, and darkSpan measures one row
 * of the grey images render produces.
 */
#include "support/pdftools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace PdfTools {

namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout, a crash and a nonzero exit code all give the same empty result.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

bool available()
{
    // All four tools must be found on the PATH; one missing makes the whole set unavailable.
    for (const char *tool : {"pdftotext", "pdfinfo", "pdfimages", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    }
    return true;
}

int pageCount(const QString &pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    // Multiline mode lets ^ match pdfinfo's "Pages:" line wherever it is; no such line, including
    // empty output, gives 0.
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QSizeF pageSize(const QString &pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    // Only the first "Page size:" line is used, so "Page size: 595.276 x 841.89 pts (A4)" gives
    // 595.276 by 841.89.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Page size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                                                         QRegularExpression::MultilineOption)
                                          .match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QString text(const QString &pdf, int page)
{
    QStringList arguments;
    // Page 0 or a negative page passes no range, so pdftotext reads every page.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << pdf << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), arguments));
}

QList<Word> words(const QString &pdf)
{
    // With -bbox pdftotext writes XHTML whose page elements hold word elements with xMin, yMin,
    // xMax and yMax attributes.
    const QByteArray xhtml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> found;
    QXmlStreamReader xml(xhtml);
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            // Counting page elements gives each following word a 1-based page; a word before any
            // page element would keep 0.
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            // readElementText consumes the word's text and its end tag before the next readNext.
            found.append({xml.readElementText(), QRectF(QPointF(x0, y0), QPointF(x1, y1)), page});
        }
    }
    return found;
}

int imageCount(const QString &pdf)
{
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two heading lines, then one line per image.
    return std::max(0, int(lines.size()) - 2);
}

QImage render(const QString &pdf, int page, int dpi)
{
    // The folder and its PNG are deleted when the function returns, after the image has been
    // loaded into memory.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // With -singlefile pdftoppm writes "<prefix>.png" with no page number added; a failed run
    // leaves no file, and loading then gives a null image.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
         QString::number(dpi), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
         pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

Span darkSpan(const QImage &image, int row, int threshold)
{
    Span span;
    if (row < 0 || row >= image.height())
        return span;
    // Reads one byte per pixel, which matches Grayscale8 images such as those render returns.
    const uchar *line = image.constScanLine(row);
    for (int x = 0; x < image.width(); ++x) {
        // Strictly darker: with threshold 200 a pixel of 199 counts and one of 200 does not.
        if (line[x] < threshold) {
            if (span.first < 0)
                span.first = x;
            // Light gaps inside the span count: dark pixels at columns 3 and 10 only give first 3,
            // last 10, length 8.
            span.last = x;
        }
    }
    return span;
}

} // namespace PdfTools
