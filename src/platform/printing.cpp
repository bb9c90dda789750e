#include "platform/printing.h"

#include "platform/twips.h"

#include <QPainter>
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
    widget->render(&painter, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return picture;
}

Result print(QWidget *widget, QPrinter &printer, int copies)
{
    if (copies < 1)
        copies = 1;
    printer.setFullPage(false);
    printer.setCopyCount(1);
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());

    const QPicture image = picture(widget);
    QPainter painter;
    if (!painter.begin(&printer))
        return Result::failure(QStringLiteral("The printer could not start the print job."));
    // The picture is in twips; playing it on a device already scales it by
    // the device's resolution over the picture's.
    const double scale = double(printer.resolution()) / Twips::PerInch * image.logicalDpiX()
        / printer.logicalDpiX();
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0 && !printer.newPage()) {
            painter.end();
            return Result::failure(QStringLiteral("The printer could not start a new page."));
        }
        painter.save();
        painter.scale(scale, scale);
        painter.drawPicture(0, 0, image);
        painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return Result::failure(QStringLiteral("The print job could not be sent to the printer."));
    return Result::success();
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

Result PrintService::print(QWidget *screen, const QString &printerName, int copies)
{
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        if (printerName.isEmpty())
            return Result::failure(QStringLiteral("There is no printer to print on."));
        return Result::failure(QStringLiteral("The printer \"%1\" is not available.").arg(printerName));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(documentName(screen));
    return Printing::print(screen, printer, copies);
}

QString PrintService::documentName(QWidget *screen) const
{
    return QStringLiteral("Vantrel - ") + screen->objectName();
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
