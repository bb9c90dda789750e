#pragma once

#include "shell/gui/screen.h"

#include <QPointer>
#include <QStringList>

#include <vector>

class CommandButton;
class Label;
class QAbstractButton;
class QGroupBox;
class QListWidget;
class QScrollBar;
class TextBox;

// The printer selection dialogs and the print requests they serve.
//
// Every printout of the program is the image of one screen. A screen asks for
// a print in its print command: it hides the controls that must not be on
// paper (prepareForPaper) and calls Screen::askForPrint() with its dialog,
// PagePrinterDialog for the register and the card safe, SheetPrinterDialog
// for the booklet sheets and the cover. The request is held by App
// (PrintRequests) and mirrored into the screen's print-request flag, a
// button outside its visible area ("Command113" on the register and the card
// safe, "Command1" on the booklet sheets and the cover), disabled while the
// request is pending. The dialog does not block; the command returns at once.
//
// On "Print" the dialog prints the image of the screen that asked (as it is
// at that moment, hidden controls left out) on the current printer
// (App::currentPrinter) with its number of copies, through PrintService.
// However the request ends (printed, cancelled, the close box, no printer
// installed, a failed print) the dialog ends it: the flag is enabled again
// and the screen's Screen::onPrintRequestEnded() runs, where the screen may
// bring back what it hid.
//
// The dialog is created at each request and discarded when it closes. When a
// second screen of the same dialog asks while the dialog is open, the dialog
// comes to the front and "Print" prints the newer request; every pending
// request of the dialog ends when it closes.
class PrinterDialog : public Screen
{
    Q_OBJECT
public:
    ~PrinterDialog() override;

    void onLoad() override;
    void onUnload() override;

    void print();  // cmdPrint
    void cancel(); // cmdCancel

    // The key of the list entry for the printer at this 0-based position.
    static QString entryKey(int position);
    static constexpr int KeyRole = Qt::UserRole;

    static const QString NoPrinterTitle;
    static const QString NoPrinterText;

protected:
    explicit PrinterDialog(const QString &caption);

private:
    void endRequests();
    void fillPrinterList();

    QGroupBox *m_printerGroup = nullptr;   // Frame1, "Select Printer"
    QListWidget *m_printerList = nullptr;  // PrinterList
    Label *m_copiesLabel = nullptr;        // Label1
    TextBox *m_noCopies = nullptr;         // NoCopies: the number of copies
    QScrollBar *m_copiesSpinner = nullptr; // VScroll1
    CommandButton *m_cmdPrint = nullptr;
    CommandButton *m_cmdCancel = nullptr;

    QStringList m_printers; // as listed, in the platform's order
    quint64 m_openedAt = 0; // requests from this one on were made while it was open
    bool m_ended = false;
};

// The dialog of the register and the card safe ("PrinterSelection3").
class PagePrinterDialog final : public PrinterDialog
{
    Q_OBJECT
public:
    PagePrinterDialog();
};

// The dialog of the booklet screens and the cover ("PrinterSelection4").
class SheetPrinterDialog final : public PrinterDialog
{
    Q_OBJECT
public:
    SheetPrinterDialog();
};
