/*
 * Builds the printer selection dialog and carries out the print request that opened it. The
 * constructor lays out the printer list, the copies box with its scroll-bar spinner, and the two
 * buttons. onLoad records where the request queue stood when the dialog opened, then either fills
 * the list or closes at once when no printer exists. print copies the chosen printer and count
 * into App::currentPrinter, picks one pending request, prints that screen and closes. Every way of
 * closing goes through onUnload, which ends all of the dialog's requests exactly once; the two
 * subclasses differ only in caption.
 */
#include "tools/gui/printerdialog.h"

#include "platform/gui/controls.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/printing.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// The screens each dialog prints, in the order it looks for a pending request.
// The picture of a printer that every list entry shows.
QIcon printerIcon()
{
    // Drawn once on first use and then shared, so a long printer list does not repaint the picture
    // for each entry.
    static const QIcon icon = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        // Paper coming out at the top.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 2.5, 13, 10));
        // The body.
        QPainterPath body;
        body.addRoundedRect(QRectF(3.5, 11.5, 25, 12), 2, 2);
        p.setBrush(QColor(150, 150, 160));
        p.drawPath(body);
        // The paper tray and the printed sheet.
        p.setBrush(QColor(90, 90, 100));
        p.drawRect(QRectF(6.5, 20.5, 19, 4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 23.5, 13, 6));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.drawLine(QPointF(11.5, 26), QPointF(20.5, 26));
        // A lamp.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 180, 60));
        p.drawEllipse(QPointF(24.5, 15.5), 1.5, 1.5);
        p.end();
        return QIcon(pixmap);
    }();
    return icon;
}

} // namespace

const QString PrinterDialog::NoPrinterTitle = QStringLiteral("No Printer Available!");
const QString PrinterDialog::NoPrinterText = QStringLiteral(
    "No Printers Are  Installed!\r\n\r\n"
    "You must install at least one printer before you can print!");

PrinterDialog::PrinterDialog(const QString &caption)
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    m_printerGroup = new QGroupBox(QStringLiteral("Select Printer"), this);
    m_printerGroup->setObjectName(QStringLiteral("Frame1"));
    Twips::place(m_printerGroup, 120, 120, 7095, 1950);

    m_printerList = new QListWidget(this);
    m_printerList->setObjectName(QStringLiteral("PrinterList"));
    m_printerList->setAccessibleName(QStringLiteral("Select Printer"));
    m_printerList->setViewMode(QListView::IconMode);
    m_printerList->setMovement(QListView::Static);
    m_printerList->setResizeMode(QListView::Adjust);
    m_printerList->setWrapping(true);
    m_printerList->setWordWrap(true);
    m_printerList->setIconSize(QSize(32, 32));
    m_printerList->setSpacing(4);
    m_printerList->setSelectionMode(QAbstractItemView::SingleSelection);
    Twips::place(m_printerList, 240, 360, 6855, 1575);

    // Sized to its text, and whole left of the copies box.
    constexpr int LabelLeft = 135;
    constexpr int CopiesLeft = 1440;
    constexpr int Gap = 60;
    m_copiesLabel = new Label(QStringLiteral("Number of Copies"), this);
    m_copiesLabel->setObjectName(QStringLiteral("Label1"));
    m_copiesLabel->setWordWrap(false);
    const QSize labelSize = m_copiesLabel->sizeHint();
    // The width is capped at CopiesLeft - Gap - LabelLeft = 1440 - 60 - 135 = 1245, so even a long
    // label ends 60 short of the copies box.
    Twips::place(m_copiesLabel, LabelLeft, 2220,
                 std::min(Twips::fromPixels(labelSize.width()), CopiesLeft - Gap - LabelLeft),
                 Twips::fromPixels(labelSize.height()));
    m_copiesLabel->keepOnOneLine();

    m_noCopies = new TextBox(this);
    m_noCopies->setObjectName(QStringLiteral("NoCopies"));
    m_noCopies->setAccessibleName(QStringLiteral("Number of Copies"));
    m_noCopies->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Read-only, so the count only changes through the spinner and its text always parses as a
    // number between 1 and 32767.
    m_noCopies->setReadOnly(true);
    m_noCopies->setText(QStringLiteral("1"));
    Twips::place(m_noCopies, CopiesLeft, 2175, 615, 315);

    m_copiesSpinner = new QScrollBar(Qt::Vertical, this);
    m_copiesSpinner->setObjectName(QStringLiteral("VScroll1"));
    m_copiesSpinner->setAccessibleName(QStringLiteral("More or Fewer Copies"));
    // Its value is the negative count: the upper arrow lowers the value and
    // so raises the count.
    constexpr int MostCopies = 32767;
    // With range -32767 ... -1 and value -1 the box shows 1; one click on the upper arrow gives
    // -2, and the box shows 2.
    m_copiesSpinner->setRange(-MostCopies, -1);
    m_copiesSpinner->setSingleStep(1);
    // A page step of 1 makes a click in the trough change the count by one, the same as an arrow.
    m_copiesSpinner->setPageStep(1);
    m_copiesSpinner->setValue(-1);
    Twips::place(m_copiesSpinner, 2100, 2175, 315, 315);

    m_cmdPrint = new CommandButton(QStringLiteral("Print"), this);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    Twips::place(m_cmdPrint, 4260, 2160, 1455, 375);

    m_cmdCancel = new CommandButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Twips::place(m_cmdCancel, 5745, 2160, 1455, 375);

    setDefaultButton(m_cmdPrint);
    setCancelButton(m_cmdCancel);

    connect(m_copiesSpinner, &QScrollBar::valueChanged, this,
            [this](int value) { m_noCopies->setText(QString::number(std::abs(value))); });
    connect(m_cmdPrint, &QPushButton::clicked, this, &PrinterDialog::print);
    connect(m_cmdCancel, &QPushButton::clicked, this, &PrinterDialog::cancel);
}

PrinterDialog::~PrinterDialog() = default;

QString PrinterDialog::entryKey(int position)
{
    // entryKey(0) gives "DeviceName0", entryKey(3) gives "DeviceName3".
    return QStringLiteral("DeviceName") + QString::number(position);
}

void PrinterDialog::onLoad()
{
    // What is asked from now on is newer than what brought the dialog up.
    m_openedAt = app().printRequests().nextOrder();

    m_printers = PrintService::current().printerNames();
    // The message is shown and the dialog is unloaded from inside onLoad, so onUnload still runs
    // and ends the pending requests.
    if (m_printers.isEmpty()) {
        MessageBox::show(app().frame(), NoPrinterText, NoPrinterTitle, MessageBox::Icon::Critical);
        // Closes before it is ever shown; the request ends.
        app().unload(id());
        return;
    }
    fillPrinterList();
    centreWindow(7335, 2625, app().frame());
    // Fixing the size after centring locks the dialog at the size it has just been given.
    setFixedSize(size());
}

void PrinterDialog::fillPrinterList()
{
    const QString defaultName = PrintService::current().defaultPrinterName();
    for (int i = 0; i < m_printers.size(); ++i) {
        auto *item = new QListWidgetItem(printerIcon(), m_printers[i], m_printerList);
        // Each entry stores its key under KeyRole; its list row matches its index in m_printers,
        // which print relies on.
        item->setData(KeyRole, entryKey(i));
        // Only an entry whose name matches the default printer exactly is preselected; when none
        // matches, nothing is selected until the user clicks.
        if (m_printers[i] == defaultName) {
            m_printerList->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

void PrinterDialog::onUnload()
{
    // Runs however the dialog closes (Print, Cancel, the close box, or the early close in onLoad).
    endRequests();
}

void PrinterDialog::print()
{
    App &program = app();
    const QList<QListWidgetItem *> selected = m_printerList->selectedItems();
    // With no selection, App::currentPrinter keeps its earlier printer and copy count, and the
    // print below uses those.
    if (!selected.isEmpty() && !selected.first()->text().isEmpty()) {
        const int position = m_printerList->row(selected.first());
        // QStringList::value gives an empty name instead of failing when the row is outside the
        // list.
        program.currentPrinter.deviceName = m_printers.value(position);
        program.currentPrinter.copies = m_noCopies->text().toInt();
    }

    // A request made while this dialog was open wins; else the first in
    // the dialog's order.
    const std::vector<PrintRequests::Request> pending = program.printRequests().pending(id());
    // Example: if the dialog opened at order 5 and requests 3 and 7 are pending, 7 is printed; if
    // only 3 is pending, 3 is printed.
    const auto newer = std::find_if(pending.begin(), pending.end(),
                                    [this](const PrintRequests::Request &r) { return r.order >= m_openedAt; });
    const PrintRequests::Request *target = newer != pending.end() ? &*newer
        : pending.empty()                                         ? nullptr
                                                                  : &pending.front();
    if (target) {
        // Prints the requesting screen under its paper title, on the chosen device with the chosen
        // copy count.
        const Result printed = PrintService::current().print(target->screen, target->screen->paperTitle(),
                                                             program.currentPrinter.deviceName,
                                                             program.currentPrinter.copies);
        // A failed print is reported, but the dialog still closes and the request still ends.
        if (!printed)
            MessageBox::show(this, QStringLiteral("The page could not be printed.\r\n\r\n") + printed.error,
                             MessageBox::appTitle(), MessageBox::Icon::Critical);
    }
    // Closing here triggers onUnload, which ends every pending request of this dialog, including
    // any that were not printed.
    program.unload(id());
}

void PrinterDialog::cancel()
{
    app().unload(id());
}

void PrinterDialog::endRequests()
{
    // The guard ensures endAll runs only once, even if unloading reaches this method a second
    // time.
    if (m_ended)
        return;
    m_ended = true;
    app().printRequests().endAll(id());
}

// Both subclasses only set the window caption; everything else comes from PrinterDialog.
PagePrinterDialog::PagePrinterDialog()
    : PrinterDialog(QStringLiteral("Printer Selection3"))
{ }

SheetPrinterDialog::SheetPrinterDialog()
    : PrinterDialog(QStringLiteral("Printer Selection "))
{ }
