#include "platform/gui/printing.h"

#include "platform/gui/twips.h"
#include "platform/logic/safefile.h"

#include <QBuffer>
#include <QLocale>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTransform>
#include <QWidget>

namespace Printing {

QPicture picture(QWidget *widget)
{
    QPicture picture;
    QPainter painter(&picture);
    // Recorded in twips. The shear, too small to move anything by a
    // millionth of a twip, keeps the style from drawing its panels (buttons,
    // sliders, frames) into pixmaps from its cache: it does so under any
    // plain scale or translation, and a bitmap would print blurred.
    const double k = Twips::twipsPerPixel();
    painter.setWorldTransform(QTransform(k, 0, 1e-9, k, 0, 0));
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return picture;
}

namespace {

enum class Drawn { Done, NotStarted, NoNewPage, NotEnded };

// The one drawing of a screen on paper, for the printer and the PDF alike:
// the widget's image once per copy, one page each, at design scale from the
// corner of the printable area (margins set to the smallest the device
// allows), then the end of the document. `resolution` is the device's dots
// per inch.
Drawn drawPages(QWidget *widget, QPagedPaintDevice &device, int resolution, int copies)
{
    if (copies < 1)
        copies = 1;
    const QPageLayout layout = device.pageLayout();
    device.setPageMargins(layout.minimumMargins(), layout.units());

    const QPicture image = picture(widget);
    QPainter painter;
    if (!painter.begin(&device))
        return Drawn::NotStarted;
    // The picture is in twips; playing it on a device already scales it by
    // the device's resolution over the picture's.
    const double scale = double(resolution) / Twips::PerInch * image.logicalDpiX() / device.logicalDpiX();
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0 && !device.newPage()) {
            painter.end();
            return Drawn::NoNewPage;
        }
        painter.save();
        painter.scale(scale, scale);
        painter.drawPicture(0, 0, image);
        painter.restore();
    }
    return painter.end() ? Drawn::Done : Drawn::NotEnded;
}

} // namespace

Result print(QWidget *widget, QPrinter &printer, int copies)
{
    printer.setFullPage(false);
    printer.setCopyCount(1);
    switch (drawPages(widget, printer, printer.resolution(), copies)) {
    case Drawn::NotStarted: return Result::failure(QStringLiteral("The printer could not start the print job."));
    case Drawn::NoNewPage: return Result::failure(QStringLiteral("The printer could not start a new page."));
    case Drawn::NotEnded: break;
    case Drawn::Done:
        if (printer.printerState() != QPrinter::Error)
            return Result::success();
        break;
    }
    return Result::failure(QStringLiteral("The print job could not be sent to the printer."));
}

QPageSize pdfPaper(const QLocale &locale)
{
    if (locale.name() == QLatin1String("C") || locale.measurementSystem() == QLocale::ImperialUSSystem)
        return QPageSize(QPageSize::Letter);
    return QPageSize(QPageSize::A4);
}

Result writePdf(QWidget *widget, QIODevice *device, const QPageSize &paper, const QString &title)
{
    QPdfWriter writer(device);
    // As fine as a printer at high resolution.
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Vantrel"));
    if (drawPages(widget, writer, writer.resolution(), 1) != Drawn::Done)
        return Result::failure(QStringLiteral("The PDF could not be made."));
    return Result::success();
}

Result savePdf(QWidget *widget, const QString &path, const QPageSize &paper, const QString &title,
               SafeFile::Permissions permissions)
{
    // Made whole in memory first: QPdfWriter does not say when its device
    // takes less than it was given, so a PDF written straight to a full
    // disk could be cut short unnoticed. The safe save checks every byte.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        if (Result written = writePdf(widget, &buffer, paper, title); !written)
            return written;
    }
    if (!pdf.trimmed().endsWith("%%EOF"))
        return Result::failure(QStringLiteral("The PDF could not be made."));
    return SafeFile::write(path, pdf, permissions);
}

} // namespace Printing

// ------------------------------------------------------------ PrintService

namespace {
PrintService *g_service = nullptr;
}

PrintService::~PrintService() = default;

QStringList PrintService::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrintService::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

Result PrintService::print(QWidget *screen, const QString &title, const QString &printerName, int copies)
{
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        if (printerName.isEmpty())
            return Result::failure(QStringLiteral("There is no printer to print on."));
        return Result::failure(QStringLiteral("The printer \"%1\" is not available.").arg(printerName));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(documentName(title));
    return Printing::print(screen, printer, copies);
}

QString PrintService::documentName(const QString &title) const
{
    return QStringLiteral("Vantrel - ") + title;
}

PrintService &PrintService::current()
{
    static PrintService platform;
    return g_service ? *g_service : platform;
}

void PrintService::setCurrent(PrintService *service)
{
    g_service = service;
}
