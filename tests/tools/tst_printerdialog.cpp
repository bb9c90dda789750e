/*
 * Drives the two printer-selection dialogs through the whole program and checks what reaches the
 * stubbed print service and the message boxes. Each test builds a TestApp, whose factory swaps the
 * card safe and the three booklet screens for FakeScreen objects, so that a print request can be
 * made from any screen and its end counted. A request starts from a screen (the register's
 * mnuPrint action, printRequests().ask or askForPrint), disables that screen's print flag and
 * opens the matching dialog. Print, Cancel, Esc or the close box ends it, and settle() must run
 * afterwards so the deleted dialog is gone before app.find is checked. PrintServiceStub records
 * each job's screen name, printer, copies and shown controls, and MessageBoxSpy records each box.
 */
#include "platform/gui/controls.h"
#include "platform/gui/twips.h"
#include "register/gui/registerpage.h"
#include "shell/gui/app.h"
#include "support/cupsqueue.h"
#include "support/printservicestub.h"
#include "support/testsupport.h"
#include "tools/gui/printerdialog.h"

#include <QAction>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <memory>

using TestSupport::MessageBoxSpy;
using TestSupport::PrintServiceStub;

namespace {

// Stands in for a printable screen of another part of the program: only its
// print-request flag, and a count of the ends of its requests.
class FakeScreen : public Screen
{
public:
    // The flag gets the given name, and a disabled "Exit" decoy takes the other name that flagOf
    // may look for. For a "Command1" flag the decoy is "Command113x", which findChild's exact name
    // match never confuses with "Command113".
    explicit FakeScreen(const char *flagName)
        : Screen(Kind::Child, Look::Desktop)
    {
        flag = new QPushButton(this);
        flag->setObjectName(QLatin1String(flagName));
        // A decoy: the card safe's "Exit" button is also called Command1;
        // only the screen's own print flag counts.
        auto *other = new QPushButton(QStringLiteral("Exit"), this);
        other->setObjectName(QLatin1String(flagName) == QLatin1String("Command1") ? QStringLiteral("Command113x")
                                                                                  : QStringLiteral("Command1"));
        other->setEnabled(false);
    }
    // Tests expect this button disabled while a request is pending and enabled again once it ends.
    QAbstractButton *printFlag() const override { return flag; }
    // Counts ends instead of setting a flag, so a test can tell one end from a repeated one;
    // dispatch and newerRequestWins expect exactly 1.
    void onPrintRequestEnded() override { ++ended; }

    QPushButton *flag = nullptr;
    int ended = 0;
};

// Register controls that its print command hides, that must be missing from the printed page, and
// that must reappear when the request ends.
const QStringList OffPaper = {QStringLiteral("Comcheck"),  QStringLiteral("CommandExit"), QStringLiteral("Command10"),
                              QStringLiteral("Command11"), QStringLiteral("Command12"),   QStringLiteral("Command9"),
                              QStringLiteral("Label4"),    QStringLiteral("Label2")};
// Register controls that stay visible during a request and must be on the printed page.
const QStringList OnPaper = {QStringLiteral("Command105"), QStringLiteral("Label1"), QStringLiteral("Label3")};

// findChild searches all descendants and returns nullptr when no child has that name.
QWidget *control(Screen *screen, const QString &name)
{
    return screen->findChild<QWidget *>(name);
}

// The register and the card safe call their flag Command113, and every other screen calls it
// Command1. Choosing the name by screen id keeps the card safe's Command1 decoy from being taken.
QAbstractButton *flagOf(Screen *screen)
{
    const char *name = screen->id() == ScreenId::Register || screen->id() == ScreenId::CardSafe ? "Command113"
                                                                                                : "Command1";
    return screen->findChild<QAbstractButton *>(QLatin1String(name));
}

// Goes through the menu action, as a user would, so the register's own print command hides its
// controls and disables its flag before the dialog opens.
void requestRegisterPrint(App &app)
{
    app.find<RegisterPage>()->findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
}

// Closed dialogs are removed through deleteLater. Flushing DeferredDelete first makes them vanish
// before app.find is asked; the remaining posted events then run.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// The program with stand-ins for the card safe and the booklet screens, so
// the dialogs' dispatch can be seen for every screen they serve.
class TestApp : public App
{
public:
    TestApp()
    {
        // Screens that are not listed fall through to ScreenList::create, so the register and both
        // dialogs are the program's own.
        setFactory([](ScreenId id) -> std::unique_ptr<Screen> {
            switch (id) {
            case ScreenId::CardSafe: return std::make_unique<FakeScreen>("Command113");
            case ScreenId::ShadedSheet:
            case ScreenId::UnshadedSheet:
            case ScreenId::Cover: return std::make_unique<FakeScreen>("Command1");
            default: return ScreenList::create(id);
            }
        });
    }
};

class PrinterSelectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printerList_data();
    void printerList();
    void captions_data();
    void captions();
    void copiesSpinner();
    void requestEnds_data();
    void requestEnds();
    void noPrinterWithTheRealMessageBox();
    void currentPrinterStaysChosen();
    void dispatch_data();
    void dispatch();
    void newerRequestWins();
};

// Only an exact, case-sensitive match with the default name selects a row; -1 means that nothing
// is selected.
void PrinterSelectionTest::printerList_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QString>("defaultPrinter");
    QTest::addColumn<int>("selectedRow");
    const QStringList several = {QStringLiteral("Laser"), QStringLiteral("Office PDF"), QStringLiteral("Photo")};
    QTest::newRow("one printer, the default") << QStringList{QStringLiteral("Laser")} << "Laser" << 0;
    QTest::newRow("several, default in the middle") << several << "Office PDF" << 1;
    QTest::newRow("several, default last") << several << "Photo" << 2;
    QTest::newRow("no default printer") << several << "" << -1;
    // "office pdf" against "Office PDF" selects nothing.
    QTest::newRow("default differs in capitals") << several << "office pdf" << -1;
    QTest::newRow("default not installed") << several << "Gone" << -1;
}

void PrinterSelectionTest::printerList()
{
    QFETCH(QStringList, printers);
    QFETCH(QString, defaultPrinter);
    QFETCH(int, selectedRow);
    PrintServiceStub service(printers, defaultPrinter);
    TestApp app;
    app.show(ScreenId::Register);
    requestRegisterPrint(app);

    Screen *dialog = app.find(ScreenId::PagePrinterDialog);
    QVERIFY(dialog && dialog->isVisible());
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("PrinterList"));
    QCOMPARE(list->count(), printers.size());
    for (int i = 0; i < printers.size(); ++i) {
        QCOMPARE(list->item(i)->text(), printers[i]);
        // Keys follow the row number ("DeviceName0", "DeviceName1", ...), not the printer's name.
        QCOMPARE(list->item(i)->data(PrinterDialog::KeyRole).toString(),
                 QStringLiteral("DeviceName") + QString::number(i));
        QVERIFY(!list->item(i)->icon().isNull());
    }
    const QList<QListWidgetItem *> selected = list->selectedItems();
    // An empty selection maps to -1 to match the rows that select nothing.
    QCOMPARE(selected.isEmpty() ? -1 : list->row(selected.first()), selectedRow);
    QCOMPARE(dialog->findChild<TextBox *>(QStringLiteral("NoCopies"))->text(), QStringLiteral("1"));
}

void PrinterSelectionTest::captions_data()
{
    QTest::addColumn<ScreenId>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::newRow("PrinterSelection3") << ScreenId::PagePrinterDialog << "Printer Selection3";
    // The sheet dialog's expected title ends with a space.
    QTest::newRow("PrinterSelection4") << ScreenId::SheetPrinterDialog << "Printer Selection ";
}

void PrinterSelectionTest::captions()
{
    QFETCH(ScreenId, dialog);
    QFETCH(QString, caption);
    PrintServiceStub service({QStringLiteral("Laser")});
    TestApp app;
    app.show(dialog);
    Screen *screen = app.find(dialog);
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), caption);
    // Both dialogs are expected at the same fixed size of 7335 by 2625 twips, with no minimize or
    // maximize box.
    QCOMPARE(screen->size(), Twips::size(7335, 2625));
    QVERIFY(!(screen->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void PrinterSelectionTest::copiesSpinner()
{
    PrintServiceStub service({QStringLiteral("Laser")});
    TestApp app;
    app.show(ScreenId::PagePrinterDialog);
    Screen *dialog = app.find(ScreenId::PagePrinterDialog);
    auto *copies = dialog->findChild<TextBox *>(QStringLiteral("NoCopies"));
    auto *spinner = dialog->findChild<QScrollBar *>(QStringLiteral("VScroll1"));
    // The count is read-only, so only the scroll bar changes it.
    QVERIFY(copies->isReadOnly());
    // The copies shown are the negated scroll value: -1 shows 1 and -32767 shows 32767. SubLine
    // lowers the value, so it adds a copy.
    QCOMPARE(spinner->minimum(), -32767);
    QCOMPARE(spinner->maximum(), -1);
    QCOMPARE(spinner->value(), -1);

    // The lower arrow never goes below one copy.
    TestSupport::clickArrow(spinner, QStyle::SC_ScrollBarAddLine);
    // AddLine at the maximum of -1 leaves the value there, so the count stays at 1. Three SubLine
    // clicks then give -4, which shows "4".
    QCOMPARE(copies->text(), QStringLiteral("1"));
    for (int i = 0; i < 3; ++i)
        TestSupport::clickArrow(spinner, QStyle::SC_ScrollBarSubLine);
    QCOMPARE(copies->text(), QStringLiteral("4"));
    TestSupport::clickArrow(spinner, QStyle::SC_ScrollBarAddLine);
    QCOMPARE(copies->text(), QStringLiteral("3"));

    // The count stops at 32767.
    spinner->setValue(spinner->minimum() + 1);
    QCOMPARE(copies->text(), QStringLiteral("32766"));
    TestSupport::clickArrow(spinner, QStyle::SC_ScrollBarSubLine);
    TestSupport::clickArrow(spinner, QStyle::SC_ScrollBarSubLine);
    QCOMPARE(copies->text(), QStringLiteral("32767"));
}

// The four ways a dialog can be closed, plus the two cases that end the request without any dialog
// button.
enum class Ending { PrintButton, CancelButton, EscapeKey, CloseBox, PrintFails, NoPrinter };

// jobs is the number of recorded print jobs and messages the number of boxes. A failing print
// still counts as one job and adds one box.
void PrinterSelectionTest::requestEnds_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("messages");
    QTest::newRow("Print") << Ending::PrintButton << 1 << 0;
    QTest::newRow("Cancel") << Ending::CancelButton << 0 << 0;
    QTest::newRow("Esc") << Ending::EscapeKey << 0 << 0;
    QTest::newRow("close box") << Ending::CloseBox << 0 << 0;
    QTest::newRow("print fails") << Ending::PrintFails << 1 << 1;
    QTest::newRow("no printer installed") << Ending::NoPrinter << 0 << 1;
}

// However the register's request ends, its flag is enabled again and what
// its print command hid comes back.
void PrinterSelectionTest::requestEnds()
{
    QFETCH(Ending, ending);
    QFETCH(int, jobs);
    QFETCH(int, messages);
    // The stub starts with no printers. The NoPrinter row leaves it empty, so no dialog ever
    // opens.
    PrintServiceStub service;
    if (ending != Ending::NoPrinter)
        service.printers = {QStringLiteral("Laser"), QStringLiteral("Office PDF")};
    service.defaultPrinter = QStringLiteral("Office PDF");
    if (ending == Ending::PrintFails)
        service.result = Result::failure(QStringLiteral("The printer is out of paper."));
    MessageBoxSpy boxes;
    TestApp app;
    app.show(ScreenId::Register);
    auto *reg = app.find<RegisterPage>();
    requestRegisterPrint(app);

    Screen *dialog = app.find(ScreenId::PagePrinterDialog);
    // With no printer, the request ends at once with a critical box, and the flag checks at the
    // end must still pass.
    if (ending == Ending::NoPrinter) {
        QVERIFY(!dialog);
        QCOMPARE(boxes.last().title, QStringLiteral("No Printer Available!"));
        QCOMPARE(boxes.last().text,
                 QStringLiteral("No Printers Are  Installed!\r\n\r\nYou must install at least one "
                                "printer before you can print!"));
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    } else {
        QVERIFY(dialog && dialog->isVisible());
        // While the request is pending, the flag is disabled, OffPaper is hidden and OnPaper is
        // shown.
        QVERIFY(!flagOf(reg)->isEnabled());
        for (const QString &name : OffPaper)
            QVERIFY2(control(reg, name)->isHidden(), qPrintable(name));
        for (const QString &name : OnPaper)
            QVERIFY2(!control(reg, name)->isHidden(), qPrintable(name));
        switch (ending) {
        case Ending::PrintButton:
        case Ending::PrintFails: QTest::mouseClick(control(dialog, QStringLiteral("cmdPrint")), Qt::LeftButton); break;
        case Ending::CancelButton:
            QTest::mouseClick(control(dialog, QStringLiteral("cmdCancel")), Qt::LeftButton);
            break;
        case Ending::EscapeKey: QTest::keyClick(dialog, Qt::Key_Escape); break;
        case Ending::CloseBox: dialog->close(); break;
        case Ending::NoPrinter: break;
        }
        // Needed after every ending so that the deleted dialog is no longer found.
        settle();
        QVERIFY(!app.find(ScreenId::PagePrinterDialog));
    }

    QCOMPARE(service.count(), jobs);
    if (jobs) {
        // The default is selected and the copies start at 1, so an unchanged Print sends one copy
        // to Office PDF.
        QCOMPARE(service.last().screenName, QStringLiteral("frmCheck2"));
        QCOMPARE(service.last().printer, QStringLiteral("Office PDF"));
        QCOMPARE(service.last().copies, 1);
        // The page went to paper without the commands, with the calendar.
        for (const QString &name : OffPaper)
            QVERIFY2(!service.last().shown.contains(name), qPrintable(name));
        for (const QString &name : OnPaper)
            QVERIFY2(service.last().shown.contains(name), qPrintable(name));
    }
    QCOMPARE(boxes.count(), messages);
    if (ending == Ending::PrintFails)
        QVERIFY(boxes.last().text.contains(QLatin1String("The printer is out of paper.")));
    // Checked for every row, NoPrinter included: the flag and all the controls are restored.
    QVERIFY(flagOf(reg)->isEnabled());
    for (const QString &name : OffPaper + OnPaper)
        QVERIFY2(!control(reg, name)->isHidden(), qPrintable(name));
}

void PrinterSelectionTest::noPrinterWithTheRealMessageBox()
{
    PrintServiceStub service;
    TestApp app;
    app.show(ScreenId::Register);
    QString title;
    // With no spy, a real modal box opens inside requestRegisterPrint. The zero timer runs in that
    // box's event loop, records its title and presses Enter to close it; if no modal widget
    // exists, the title stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&title] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            title = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Enter);
        }
    });
    requestRegisterPrint(app);
    QCOMPARE(title, QStringLiteral("No Printer Available!"));
    QVERIFY(!app.find(ScreenId::PagePrinterDialog));
    QVERIFY(flagOf(app.find(ScreenId::Register))->isEnabled());
}

// A printer chosen in one dialog stays current for later prints; the next
// dialog still selects the system's default and starts at one copy.
void PrinterSelectionTest::currentPrinterStaysChosen()
{
    PrintServiceStub service({QStringLiteral("Laser"), QStringLiteral("Office PDF")});
    TestApp app;
    app.show(ScreenId::Register);

    // No default and nothing chosen yet: the system's default, one copy.
    requestRegisterPrint(app);
    // With no default, the first dialog selects nothing, and the job goes out with an empty
    // printer name.
    QTest::mouseClick(control(app.find(ScreenId::PagePrinterDialog), QStringLiteral("cmdPrint")), Qt::LeftButton);
    settle();
    QCOMPARE(service.last().printer, QString());
    QCOMPARE(service.last().copies, 1);

    service.defaultPrinter = QStringLiteral("Laser");
    requestRegisterPrint(app);
    Screen *dialog = app.find(ScreenId::PagePrinterDialog);
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("PrinterList"));
    // Clicking row 1 picks Office PDF over the selected default, Laser. The two SubLine clicks
    // that follow raise the copies from 1 to 3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->selectedItems().value(0), list->item(1));
    TestSupport::clickArrow(dialog->findChild<QScrollBar *>(QStringLiteral("VScroll1")), QStyle::SC_ScrollBarSubLine);
    TestSupport::clickArrow(dialog->findChild<QScrollBar *>(QStringLiteral("VScroll1")), QStyle::SC_ScrollBarSubLine);
    QTest::mouseClick(control(dialog, QStringLiteral("cmdPrint")), Qt::LeftButton);
    settle();
    QCOMPARE(service.last().printer, QStringLiteral("Office PDF"));
    QCOMPARE(service.last().copies, 3);

    requestRegisterPrint(app);
    dialog = app.find(ScreenId::PagePrinterDialog);
    list = dialog->findChild<QListWidget *>(QStringLiteral("PrinterList"));
    // The next dialog reselects the default, Laser, and resets the copies to 1, whatever the last
    // print used.
    QCOMPARE(list->selectedItems().value(0), list->item(0));
    QCOMPARE(dialog->findChild<TextBox *>(QStringLiteral("NoCopies"))->text(), QStringLiteral("1"));
    // With no entry selected the print goes where the last one went.
    list->clearSelection();
    QTest::mouseClick(control(dialog, QStringLiteral("cmdPrint")), Qt::LeftButton);
    settle();
    QCOMPARE(service.count(), 3);
    QCOMPARE(service.last().printer, QStringLiteral("Office PDF"));
    QCOMPARE(service.last().copies, 3);
}

void PrinterSelectionTest::dispatch_data()
{
    QTest::addColumn<ScreenId>("dialog");
    QTest::addColumn<QList<ScreenId>>("flagged");
    QTest::addColumn<QString>("printed");
    using S = ScreenId;
    // Each row gives the dialog to open, the screens that ask in that order, and the form name
    // expected on paper, which is empty when no job is printed. In "3: both, the register first"
    // the card safe asks first, yet the page dialog prints frmCheck2.
    QTest::newRow("3: register") << S::PagePrinterDialog << QList<S>{S::Register} << "frmCheck2";
    QTest::newRow("3: card safe") << S::PagePrinterDialog << QList<S>{S::CardSafe} << "frmCheck4";
    QTest::newRow("3: both, the register first")
        << S::PagePrinterDialog << QList<S>{S::CardSafe, S::Register} << "frmCheck2";
    QTest::newRow("3: none") << S::PagePrinterDialog << QList<S>{} << "";
    // ShadedSheet asks through the sheet dialog, so the page dialog prints nothing and leaves that
    // request pending.
    QTest::newRow("3: not a booklet screen") << S::PagePrinterDialog << QList<S>{S::ShadedSheet} << "";
    QTest::newRow("4: shaded booklet") << S::SheetPrinterDialog << QList<S>{S::ShadedSheet} << "frmCheck";
    QTest::newRow("4: unshaded booklet") << S::SheetPrinterDialog << QList<S>{S::UnshadedSheet} << "frmCheck5";
    QTest::newRow("4: cover") << S::SheetPrinterDialog << QList<S>{S::Cover} << "frmCheckCover";
    QTest::newRow("4: not the register") << S::SheetPrinterDialog << QList<S>{S::Register} << "";
}

// "Print" prints the screen whose flag is disabled, among the screens of
// that dialog, and ends the requests of that dialog only.
void PrinterSelectionTest::dispatch()
{
    QFETCH(ScreenId, dialog);
    QFETCH(QList<ScreenId>, flagged);
    QFETCH(QString, printed);
    PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    TestApp app;
    const QList<ScreenId> screens = {ScreenId::Register, ScreenId::CardSafe, ScreenId::ShadedSheet,
                                     ScreenId::UnshadedSheet, ScreenId::Cover};
    // Loads every screen so that each flag exists, even on screens never shown.
    for (ScreenId id : screens)
        QVERIFY(app.load(id));
    app.show(ScreenId::Register);
    // Each asks through its own dialog, as its print command would.
    for (ScreenId id : flagged) {
        // The register and the card safe belong to the page dialog, and the booklet screens to the
        // sheet dialog.
        const ScreenId own = id == ScreenId::Register || id == ScreenId::CardSafe ? ScreenId::PagePrinterDialog
                                                                                  : ScreenId::SheetPrinterDialog;
        app.printRequests().ask(*app.find(id), own, Screen::Paper::Print);
        QVERIFY(!flagOf(app.find(id))->isEnabled()); // the flag says so
    }

    // Shown directly rather than through a request; after Print the dialog is expected to close
    // even when it printed nothing.
    app.show(dialog);
    QTest::mouseClick(control(app.find(dialog), QStringLiteral("cmdPrint")), Qt::LeftButton);
    settle();
    QVERIFY(!app.find(dialog));
    QCOMPARE(service.count(), printed.isEmpty() ? 0 : 1);
    if (!printed.isEmpty())
        QCOMPARE(service.last().screenName, printed);

    // Only screens that were flagged and that this dialog serves see their request end.
    const QList<ScreenId> served = dialog == ScreenId::PagePrinterDialog
        ? QList<ScreenId>{ScreenId::Register, ScreenId::CardSafe}
        : QList<ScreenId>{ScreenId::ShadedSheet, ScreenId::UnshadedSheet, ScreenId::Cover};
    for (ScreenId id : screens) {
        Screen *screen = app.find(id);
        const bool wasFlagged = flagged.contains(id);
        const bool ends = wasFlagged && served.contains(id);
        // A flag stays disabled only when its screen was flagged but not served. For example, in
        // "3: not a booklet screen" ShadedSheet stays disabled with ended at 0.
        QCOMPARE(flagOf(screen)->isEnabled(), !wasFlagged || ends);
        // Only fake screens count their ends; the register is checked by its flag alone.
        if (auto *fake = dynamic_cast<FakeScreen *>(screen))
            QCOMPARE(fake->ended, ends ? 1 : 0);
    }
}

// A second screen asks while the dialog is open: the dialog prints the newer
// request, and both requests end.
void PrinterSelectionTest::newerRequestWins()
{
    PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    TestApp app;
    app.show(ScreenId::Register);
    requestRegisterPrint(app);
    Screen *dialog = app.find(ScreenId::PagePrinterDialog);

    // The register is hidden, but its request is still pending.
    app.hide(ScreenId::Register);
    app.show(ScreenId::CardSafe);
    auto *safe = static_cast<FakeScreen *>(app.find(ScreenId::CardSafe));
    // The card safe asks through the same page dialog while it is open, and the open dialog is
    // reused instead of a second one.
    safe->askForPrint(Screen::Paper::Print);
    QCOMPARE(app.find(ScreenId::PagePrinterDialog), dialog);

    QTest::mouseClick(control(dialog, QStringLiteral("cmdPrint")), Qt::LeftButton);
    settle();
    QCOMPARE(service.count(), 1);
    // The newer request, the card safe's, is printed. The register's older request ends without a
    // job, so its flag and CommandExit come back.
    QCOMPARE(service.last().screenName, QStringLiteral("frmCheck4"));
    QVERIFY(safe->flag->isEnabled());
    QCOMPARE(safe->ended, 1);
    Screen *reg = app.find(ScreenId::Register);
    QVERIFY(flagOf(reg)->isEnabled());
    QVERIFY(!control(reg, QStringLiteral("CommandExit"))->isHidden());
}

VANTREL_TEST_MAIN(PrinterSelectionTest)
#include "tst_printerdialog.moc"
