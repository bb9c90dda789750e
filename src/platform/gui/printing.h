#pragma once

#include "platform/logic/result.h"
#include "platform/logic/safefile.h"

#include <QString>
#include <QStringList>

class QIODevice;
class QLocale;
class QPageSize;
class QPicture;
class QPrinter;
class QWidget;

// Printing a screen. Every printout of the program is the image of one
// screen: the screen as it is shown, hidden controls left out, at the size of
// its design (1440 twips of the screen make one inch of paper), measured from
// the top-left corner of the printer's printable area; what lies beyond the
// paper is cut off. The output stays vector: text is printed as text and
// lines as lines, so the paper is as sharp as the printer allows.
namespace Printing {

// The printer all printing goes to, shared by the whole program (App keeps
// it). An empty name stands for the system's default printer.
struct CurrentPrinter {
    QString deviceName;
    int copies = 1;
};

// The widget's image as drawing commands, in twips: the
// widget's background and its children, children that are hidden left out.
// Works for a widget that is itself hidden at the moment.
QPicture picture(QWidget *widget);

// Draws the widget's image on the printer once per copy, one page each, and
// ends the document (which sends the job). The printer must be set up
// (printer name or output file); its margins are set to the smallest the
// device allows, so the image starts at the printable area's corner.
Result print(QWidget *widget, QPrinter &printer, int copies);

// The paper of a PDF made where this is the user's locale: US Letter where
// the locale measures in US inches and in the C locale, A4 elsewhere (also
// in the United Kingdom, whose paper is A4).
QPageSize pdfPaper(const QLocale &locale);

// Writes the widget's image as a one-page PDF on this paper to the device,
// drawn exactly as print() draws it on a printer: the same image at the same
// scale, from the page's top-left corner (a PDF page has no unprintable
// margin). The device stays open.
Result writePdf(QWidget *widget, QIODevice *device, const QPageSize &paper, const QString &title);

// The same into a file, replaced safely (SafeFile): the PDF is made whole in
// memory, then written with every byte checked, so a failure (a full disk)
// leaves an existing file as it was and says why.
Result savePdf(QWidget *widget, const QString &path, const QPageSize &paper, const QString &title,
               SafeFile::Permissions permissions = {});

} // namespace Printing

// The platform's print service: the installed printers, the system's default
// printer, and the print of a screen's image on a printer by its name. The
// program goes through PrintService::current(); tests put their own service
// in place with setCurrent().
class PrintService
{
public:
    PrintService() = default;
    virtual ~PrintService();
    PrintService(const PrintService &) = delete;
    PrintService &operator=(const PrintService &) = delete;

    // Device names of the installed printers, in the platform's order.
    virtual QStringList printerNames() const;
    // The system's default printer; empty when there is none.
    virtual QString defaultPrinterName() const;
    // Prints the screen's image on the named printer (empty: the system's
    // default), `copies` pages, and ends the document. `title` names the
    // paper (see documentName).
    virtual Result print(QWidget *screen, const QString &title, const QString &printerName, int copies);

    static PrintService &current();
    // Replaces the platform's service (not owned); nullptr brings it back.
    static void setCurrent(PrintService *service);

protected:
    // The print job's title, "Vantrel - <title>" ("Vantrel - Register"):
    // the print queue lists the job under it, and a PDF printer names its
    // file after it.
    virtual QString documentName(const QString &title) const;
};
