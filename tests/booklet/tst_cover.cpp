// The booklet's cover printer: what it shows, its print preparation, and
// its way back to a fresh shaded sheet.
#include "booklet/gui/bookletsheet.h"
#include "booklet/gui/coversheet.h"
#include "platform/gui/controls.h"
#include "platform/gui/screeninfo.h"
#include "platform/gui/twips.h"
#include "platform/logic/clock.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include "support/printservicestub.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <memory>

namespace {

// The program with the cover reached from a booklet sheet.
struct Cover {
    // Each Cover owns its program through the unique_ptr, so every test starts from a new App and
    // tears it down when the fixture goes out of scope.
    std::unique_ptr<App> app = std::make_unique<App>();
    // Not owned: it points at a screen held by app and is valid only while app lives.
    CoverSheet *cover = nullptr;

    // Reaches the cover the way the program does: Register shown and hidden, then the shaded
    // sheet. For an UnshadedSheet start the shaded sheet is switched first, and showCover is then
    // called on whichever screen `from` names. The casts assume find returns that type and is not
    // null.
    explicit Cover(ScreenId from = ScreenId::ShadedSheet)
    {
        app->show(ScreenId::Register);
        app->hide(ScreenId::Register);
        app->show(ScreenId::ShadedSheet);
        if (from == ScreenId::UnshadedSheet)
            static_cast<BookletSheet *>(app->find(ScreenId::ShadedSheet))->switchShading();
        static_cast<BookletSheet *>(app->find(from))->showCover();
        cover = static_cast<CoverSheet *>(app->find(ScreenId::Cover));
    }

    // Looks only at the cover's direct children by object name and returns null when none matches,
    // which is why freshCover tests the staple pointer before using it.
    QWidget *control(const char *name) const
    {
        return cover->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }
    // Casts without a check, so pass only names known to be MultiLineTextBox controls, as Text1
    // and Text2 are here.
    QString text(const char *name) const { return static_cast<MultiLineTextBox *>(control(name))->text(); }
};

} // namespace

class tst_Cover : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes the screen at 1600x1200 pixels before each test so positions read through Twips come
    // out the same on any machine.
    void init() { ScreenInfo::setPixelSize(QSize(1600, 1200)); }
    // Resets to an empty size so no later test inherits this test's screen.
    void cleanup() { ScreenInfo::setPixelSize(QSize()); }

    void freshCover();
    void printHidesTitleAndDirectionsForGood();
    void goBackGivesAFreshShadedSheet_data();
    void goBackGivesAFreshShadedSheet();
    void typedMarkerStays();
    void exitEndsTheProgram();
    void helpWithTheRealMessageBox();
};

void tst_Cover::freshCover()
{
    Cover c;
    QVERIFY(c.cover->isVisible());
    QCOMPARE(c.app->activeChild(), c.cover);
    QCOMPARE(c.app->frame()->caption(), QStringLiteral("Quorvenmill Rodozavav Odarever Uruvi Dudoziz"));
    QCOMPARE(c.text("Text2"), QStringLiteral(" RodozAvav Odarever Uruvi Dudoziz. "));
    QCOMPARE(c.text("Text1"),
             QStringLiteral(" All Printers feed paper differently, so you need to go to the Calibration "
                            "Page, on the menu bar, to setup an adjustment of the Checkbook Registry to "
                            "the center of the Page."));
    QCOMPARE(c.cover->marker()->text(), QStringLiteral("Top"));
    // The marker starts as light grey text reading "Top".
    QCOMPARE(c.cover->marker()->palette().color(QPalette::Text), QColor(192, 192, 192));
    QVERIFY(c.cover->printFlag()->isEnabled());
    // Picture6 to Picture11 inclusive are six controls, and each must be visible at the same top
    // of 7850.
    for (int n = 6; n <= 11; ++n) {
        QWidget *staple = c.control(qPrintable(QStringLiteral("Picture%1").arg(n)));
        QVERIFY(staple && !staple->isHidden());
        QCOMPARE(Twips::top(staple), 7850);
    }
    // The cover does not follow the calibration offset.
    QCOMPARE(Twips::top(c.control("Picture1")), 3755);
}

void tst_Cover::printHidesTitleAndDirectionsForGood()
{
    TestSupport::PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    Cover c;
    // Triggering the menu action rather than calling print() also checks that mnuPrint is wired to
    // the cover.
    c.cover->findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
    QVERIFY(!c.cover->printFlag()->isEnabled());
    Screen *dialog = c.app->find(ScreenId::SheetPrinterDialog);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(c.control("Text1")->isHidden());
    QVERIFY(c.control("Text2")->isHidden());
    QVERIFY(!c.control("Picture1")->isHidden());
    QVERIFY(!c.control("Text3")->isHidden());
    QVERIFY(!c.control("Line5")->isHidden());
    QVERIFY(!c.control("Label2")->isHidden());
    // Cancelled: nothing prints, the flag is set back, the texts stay hidden.
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QCOMPARE(service.count(), 0);
    QVERIFY(c.cover->printFlag()->isEnabled());
    QVERIFY(c.control("Text2")->isHidden());

    // Back to the sheet and here again: the flag is enabled by activation,
    // the title rewritten but still hidden.
    c.cover->goBack();
    static_cast<BookletSheet *>(c.app->find(ScreenId::ShadedSheet))->showCover();
    QCOMPARE(c.app->find(ScreenId::Cover), c.cover);
    QVERIFY(c.cover->printFlag()->isEnabled());
    QVERIFY(c.control("Text1")->isHidden());
    QVERIFY(c.control("Text2")->isHidden());
    QCOMPARE(c.text("Text2"), QStringLiteral(" RodozAvav Odarever Uruvi Dudoziz. "));
}

void tst_Cover::goBackGivesAFreshShadedSheet_data()
{
    QTest::addColumn<ScreenId>("from");
    QTest::newRow("from the shaded sheet") << ScreenId::ShadedSheet;
    QTest::newRow("from the unshaded sheet") << ScreenId::UnshadedSheet;
}

// Runs once for each row of the _data table, so going back is checked from both sheets.
void tst_Cover::goBackGivesAFreshShadedSheet()
{
    QFETCH(ScreenId, from);
    // A printer of its own: without one the print would stop at the
    // "no printer" message.
    TestSupport::PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    App app;
    app.show(ScreenId::Register);
    app.hide(ScreenId::Register);
    app.show(ScreenId::ShadedSheet);
    QPointer<BookletSheet> old = static_cast<BookletSheet *>(app.find(ScreenId::ShadedSheet));
    // Waits for the sheet's apply timer to stop, so a pending timed step cannot overwrite the
    // manual step below.
    QTRY_VERIFY(!old->applyTimer()->isActive());
    // An offset of "-3" and a print leave the old sheet changed.
    old->slider()->setValue(13);
    old->applyStep();
    QCOMPARE(old->numberBox()->text(), QStringLiteral("-3"));
    old->print();
    if (from == ScreenId::UnshadedSheet)
        old->switchShading();
    static_cast<BookletSheet *>(app.find(from))->showCover();
    auto *cover = static_cast<CoverSheet *>(app.find(ScreenId::Cover));

    cover->findChild<QAction *>(QStringLiteral("mnuGoBack"))->trigger();
    auto *fresh = static_cast<BookletSheet *>(app.find(ScreenId::ShadedSheet));
    // The sheet after going back is a new object; old is a QPointer, so it can still be compared
    // and later turns null.
    QVERIFY(fresh != old.data());
    QVERIFY(fresh->isVisible());
    QVERIFY(!cover->isVisible());
    QCOMPARE(app.activeChild(), fresh);
    QCOMPARE(app.frame()->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
    // The fresh sheet is back at slider 10, whose number is "0" and whose page top is 3750 in the
    // offset tables; Picture1 is checked against that below.
    QCOMPARE(fresh->slider()->value(), 10);
    QVERIFY(fresh->printFlag()->isEnabled());
    QVERIFY(!fresh->findChild<QWidget *>(QStringLiteral("Text100"))->isHidden());
    // Retried because the number box is filled after control returns to the event loop.
    QTRY_COMPARE(fresh->numberBox()->text(), QStringLiteral("0"));
    QCOMPARE(Twips::top(fresh->findChild<QWidget *>(QStringLiteral("Picture1"))), 3750);
    // The old sheet is gone.
    QTRY_VERIFY(old.isNull());
}

void tst_Cover::typedMarkerStays()
{
    TestSupport::PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    Cover c;
    TextBox *marker = c.cover->marker();
    // Selecting first makes the typed keys replace "Top" instead of being appended to it.
    marker->selectAll();
    QTest::keyClicks(marker, QStringLiteral("Smith 2025"));
    QCOMPARE(marker->text(), QStringLiteral("Smith 2025"));
    c.cover->goBack();
    static_cast<BookletSheet *>(c.app->find(ScreenId::ShadedSheet))->showCover();
    QCOMPARE(c.cover->marker()->text(), QStringLiteral("Smith 2025"));

    // It is on the printed cover, with the outline, fold and staple marks.
    QString printedMarker;
    // The stub calls this while printing, and the lambda copies Text3 from the printed screen by
    // reference into printedMarker.
    service.onPrint = [&](QWidget *screen) {
        printedMarker = screen->findChild<TextBox *>(QStringLiteral("Text3"))->text();
    };
    // print() only opens the printer dialog, and nothing reaches the stub until cmdPrint is
    // clicked.
    c.cover->print();
    QTest::mouseClick(c.app->find(ScreenId::SheetPrinterDialog)->findChild<QWidget *>(QStringLiteral("cmdPrint")),
                      Qt::LeftButton);
    QCOMPARE(service.count(), 1);
    QCOMPARE(service.last().screenName, QStringLiteral("frmCheckCover"));
    QCOMPARE(service.last().title, QStringLiteral("Cover"));
    QCOMPARE(printedMarker, QStringLiteral("Smith 2025"));
    // The stub's record lists which controls were shown, so the outline, fold and staple marks
    // must be in it and the two direction texts must not.
    for (const char *name : {"Picture1", "Text3", "Line5", "Label2", "Picture6", "Picture11"})
        QVERIFY2(service.last().shown.contains(QLatin1String(name)), name);
    for (const char *name : {"Text1", "Text2"})
        QVERIFY2(!service.last().shown.contains(QLatin1String(name)), name);
}

void tst_Cover::exitEndsTheProgram()
{
    Cover c;
    auto *exit = c.cover->findChild<QAction *>(QStringLiteral("mnuExit"));
    // The exit action carries Ctrl+E as its shortcut.
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    exit->trigger();
    QVERIFY(c.app->hasEnded());
}

void tst_Cover::helpWithTheRealMessageBox()
{
    Cover c;
    QString shown;
    // Queued before the trigger so that it runs inside the modal box's own event loop. It reads
    // the box and accepts it so that trigger can return. If no box is found, QVERIFY leaves only
    // the lambda, shown stays empty, and the compare below fails.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Title and text are joined with '|' so a single compare checks both.
        shown = box->windowTitle() + u'|' + box->text();
        box->accept();
    });
    c.cover->findChild<QAction *>(QStringLiteral("mnuHelp"))->trigger();
    QCOMPARE(shown,
             QStringLiteral("Vantrel|   If this does not print good, your print settings might have "
                            "to be changed. Best results are on a Laser Printer."));
}

VANTREL_TEST_MAIN(tst_Cover)
#include "tst_cover.moc"
