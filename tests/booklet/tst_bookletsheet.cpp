// The two booklet sheet screens: creation, the calibration steps and what
// asks for them, the calibration files, the print preparations, activation
// and navigation.
#include "booklet/gui/bookletart.h"
#include "booklet/gui/bookletsheets.h"
#include "booklet/gui/lineshape.h"
#include "booklet/logic/offsettables.h"
#include "platform/gui/controls.h"
#include "platform/gui/screeninfo.h"
#include "platform/gui/twips.h"
#include "platform/logic/clock.h"
#include "platform/logic/pagestore.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include "support/booklettables.h"
#include "support/printservicestub.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <memory>

using Sheet = OffsetTables::Sheet;

namespace {

// Any sheet other than Sheet::Shaded maps to the unshaded screen.
ScreenId idOf(Sheet sheet)
{
    return sheet == Sheet::Shaded ? ScreenId::ShadedSheet : ScreenId::UnshadedSheet;
}

// Used for data-row names and file names, so "printer-%1.cal" becomes "printer-shaded.cal" or
// "printer-unshaded.cal".
const char *nameOf(Sheet sheet)
{
    return sheet == Sheet::Shaded ? "shaded" : "unshaded";
}

// The program with the register and a booklet sheet shown, as the register's
// button leaves it.
struct Booklet {
    // The Booklet owns the App. `sheet` is a non-owning pointer into the app's screens and is only
    // valid while `app` lives.
    std::unique_ptr<App> app = std::make_unique<App>();
    BookletSheet *sheet = nullptr;

    // The register is shown and hidden before the shaded sheet appears. The unshaded sheet is
    // reached only from the shaded one, so the shaded sheet is hidden first. With `settle` false
    // the pending apply step is left unrun, so a test can watch the timer before it ticks.
    explicit Booklet(Sheet which = Sheet::Shaded, bool settle = true)
    {
        app->show(ScreenId::Register);
        app->hide(ScreenId::Register);
        app->show(ScreenId::ShadedSheet);
        if (which == Sheet::Unshaded) {
            app->hide(ScreenId::ShadedSheet);
            app->show(ScreenId::UnshadedSheet);
        }
        // This is an unchecked cast: `find` must return a BookletSheet for the chosen id.
        sheet = static_cast<BookletSheet *>(app->find(idOf(which)));
        if (settle)
            waitForApply();
    }

    // QTRY_VERIFY spins the event loop until the timer stops or its timeout passes, so the timer's
    // own tick runs the step. The restore wait works the same way.
    void waitForApply() const { QTRY_VERIFY(!sheet->applyTimer()->isActive()); }
    void waitForRestore() const { QTRY_VERIFY(!sheet->restoreTimer()->isActive()); }

    // Only controls placed directly on the sheet are searched. The result is null when no control
    // has that name.
    QWidget *control(const QString &name) const
    {
        return sheet->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    }
    // Returns the control's top edge in twips, the unit OffsetTables rows use.
    int top(const QString &name) const { return Twips::top(control(name)); }
    int lineY(int n) const
    {
        // This is an unchecked cast: "Line<n>" must exist and must be a LineControl. Its y1 is
        // compared as its height on the sheet.
        auto *line = static_cast<LineControl *>(control(QStringLiteral("Line%1").arg(n)));
        return line->y1();
    }
    QString number() const { return sheet->numberBox()->text(); }

    // A point of the screen's own surface, away from every control.
    QPoint surface() const { return Twips::point(1000, 6000); }
    // Two moves are made. If the pointer already sits on the surface point, a single move to it
    // would not count as movement and would arm nothing.
    void moveOverSurface() const
    {
        // The surface point must not be covered by a child, or the move would go to that control
        // instead of the sheet.
        QVERIFY(!sheet->childAt(surface()));
        // Through a neighbouring point: the pointer may already stand on the
        // point itself, and standing still is no movement.
        QTest::mouseMove(sheet, surface() + QPoint(0, 3));
        QTest::mouseMove(sheet, surface());
    }
};

// Every moving element stands where the row puts it; the test box only when
// the row says so.
void verifyRow(const Booklet &b, const OffsetTables::Row &row)
{
    // The page picture and Line1 share the row's pageTop. Line2, Line5 and Label24 follow the
    // bottom line, the fold line and the fold label.
    QCOMPARE(b.top(QStringLiteral("Picture1")), row.pageTop);
    QCOMPARE(b.lineY(1), row.pageTop);
    QCOMPARE(b.lineY(2), row.bottomLine);
    QCOMPARE(b.lineY(5), row.foldLine);
    QCOMPARE(b.top(QStringLiteral("Label24")), row.foldLabel);
    // Picture6 to Picture11 are checked against row.staples[0] to row.staples[5], in that order.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(b.top(QStringLiteral("Picture%1").arg(6 + i)), row.staples[i]);
    // Label25 and Label26 share the upper side-mark position. Label27 and Label28 share the lower
    // one.
    QCOMPARE(b.top(QStringLiteral("Label25")), row.upperSideMarks);
    QCOMPARE(b.top(QStringLiteral("Label26")), row.upperSideMarks);
    QCOMPARE(b.top(QStringLiteral("Label27")), row.lowerSideMarks);
    QCOMPARE(b.top(QStringLiteral("Label28")), row.lowerSideMarks);
    // The test box Text3 is compared only when the row carries a value for it.
    if (row.testBox)
        QCOMPARE(b.top(QStringLiteral("Text3")), *row.testBox);
}

// Writes the offset under the "Name1" property into a file in the documents folder. Returns an
// empty string when saving fails, so a dialog stub fed the result gets an empty path.
QString writeCalibration(const QString &fileName, const QString &offset)
{
    PageStore store;
    store.writeProperty(QStringLiteral("Name1"), offset);
    const QString path = QDir(TestSupport::documentsFolder()).filePath(fileName);
    if (!PageFile::save(path, store))
        return {};
    return path;
}

// A failed load gives "<unreadable>" and a missing property gives "<missing>". A QCOMPARE then
// shows which case happened instead of an empty string.
QString readCalibration(const QString &path)
{
    PageStore store;
    if (!PageFile::load(path, store))
        return QStringLiteral("<unreadable>");
    return store.readProperty(QStringLiteral("Name1")).value_or(QStringLiteral("<missing>"));
}

// Built once at static initialisation: Text300–305, Label200–207, Line6–21, Picture12–17 and
// Shape1–4, forty names in all. printPreparations expects each of them hidden after any print
// command.
const QStringList PanelNames = [] {
    QStringList names;
    for (int n = 300; n <= 305; ++n)
        names << QStringLiteral("Text%1").arg(n);
    for (int n = 200; n <= 207; ++n)
        names << QStringLiteral("Label%1").arg(n);
    for (int n = 6; n <= 21; ++n)
        names << QStringLiteral("Line%1").arg(n);
    for (int n = 12; n <= 17; ++n)
        names << QStringLiteral("Picture%1").arg(n);
    for (int n = 1; n <= 4; ++n)
        names << QStringLiteral("Shape%1").arg(n);
    return names;
}();

// The inch labels are expected to show and hide together with the notes box Text4.
const QStringList InchLabelNames{"Label29", "Label30", "Label31", "Label32", "Label33", "Label34", "Label35"};

// What no print command touches.
QStringList keptNames(Sheet sheet)
{
    // These controls must stay shown after every sequence of print commands. Together the list and
    // the two loops cover Label3 to Label28, the fold line, the slider, Text1 and Pictures 2–11.
    QStringList names{"Line5", "Label24", "Slider1", "Shape5", "Text1", "Label240", "Label1"};
    for (int n = 2; n <= 11; ++n)
        names << QStringLiteral("Picture%1").arg(n);
    for (int n = 25; n <= 28; ++n)
        names << QStringLiteral("Label%1").arg(n);
    for (int n = 3; n <= 23; ++n)
        names << QStringLiteral("Label%1").arg(n);
    // Only the shaded sheet has the resolution box Restxt and Label2. unshadedKeepsTheFrameSize
    // checks that Restxt is absent from the unshaded sheet.
    if (sheet == Sheet::Shaded)
        names << "Label2"
              << "Restxt";
    return names;
}

} // namespace

class tst_BookletSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void creation_data();
    void creation();
    void applyRows_data();
    void applyRows();
    void restoreRows_data();
    void restoreRows();
    void requests_data();
    void requests();
    void sliderAtTopThenPointer();
    void keyboardAloneMovesNothing();
    void unshadedRestoreThenPointer();
    void offsetsThatAreNotNumbers_data();
    void offsetsThatAreNotNumbers();
    void calibrationRoundTrip_data();
    void calibrationRoundTrip();
    void typedOffsetIsSavedAsTyped();
    void saveAsPresets();
    void cancelledDialogsChangeNothing();
    void unreadableFileKeepsTheNumber();
    void saveFailureIsReported();
    void printPreparations_data();
    void printPreparations();
    void activationBringsBackOnlyTheTitle();
    void frameSizeByScreenWidth_data();
    void frameSizeByScreenWidth();
    void unshadedKeepsTheFrameSize();
    void navigation();
    void coverFromShadedHidesBothSheets();
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();
    void registerButtonShowsTheShadedSheet();
    void helpWithTheRealMessageBox();
    void printShortcutThroughTheFrame();
};

void tst_BookletSheet::init()
{
    // The screen size is pinned to 1600×1200 so frame sizing does not depend on the machine
    // running the tests. cleanup resets it with an invalid QSize. frameSizeByScreenWidth sets its
    // own size on top of this.
    ScreenInfo::setPixelSize(QSize(1600, 1200));
}

void tst_BookletSheet::cleanup()
{
    ScreenInfo::setPixelSize(QSize());
}

void tst_BookletSheet::creation_data()
{
    QTest::addColumn<Sheet>("which");
    QTest::newRow("shaded") << Sheet::Shaded;
    QTest::newRow("unshaded") << Sheet::Unshaded;
}

void tst_BookletSheet::creation()
{
    QFETCH(Sheet, which);
    // The sheet is built unsettled, so the checks below see the state before the first apply tick.
    Booklet b(which, false);
    // Created with the slider in the middle; the apply step is pending, so
    // the number box is still empty.
    QCOMPARE(b.sheet->slider()->value(), 10);
    QVERIFY(b.sheet->applyTimer()->isActive());
    QVERIFY(!b.sheet->restoreTimer()->isActive());
    QCOMPARE(b.number(), QString());
    QVERIFY(b.sheet->printFlag()->isEnabled());
    QVERIFY(b.sheet->testBox()->isHidden());

    b.waitForApply();
    // After the tick, the middle slider value 10 gives the number "0", Picture1 at 3750 twips and
    // Line5 at 7830.
    QCOMPARE(b.number(), QStringLiteral("0"));
    QCOMPARE(b.top(QStringLiteral("Picture1")), 3750);
    QCOMPARE(b.lineY(5), 7830);
    QCOMPARE(b.sheet->applyTimer()->isActive(), false);

    // The notes differ by one comma.
    auto *notes = static_cast<MultiLineTextBox *>(b.control(QStringLiteral("Text4")));
    // The shaded sheet's notes contain "with some printers, you"; the unshaded notes lack that
    // comma.
    QCOMPARE(notes->text().contains(QStringLiteral("with some printers, you")), which == Sheet::Shaded);
    QVERIFY(notes->text().contains(QStringLiteral("NOTE 1:  The")));
    QVERIFY(notes->text().contains(QStringLiteral("-10.          3 increments")));
    QVERIFY(notes->text().contains(QStringLiteral("inch.     NOTE 2:  When")));
}

void tst_BookletSheet::applyRows_data()
{
    QTest::addColumn<Sheet>("which");
    QTest::addColumn<int>("v");
    // One row per sheet per slider value from 0 to Steps−1, named like "unshaded v=7".
    for (Sheet s : {Sheet::Shaded, Sheet::Unshaded})
        for (int v = 0; v < OffsetTables::Steps; ++v)
            QTest::addRow("%s v=%d", nameOf(s), v) << s << v;
}

void tst_BookletSheet::applyRows()
{
    QFETCH(Sheet, which);
    QFETCH(int, v);
    Booklet b(which, false);
    b.sheet->slider()->setValue(v);
    // The step is called directly rather than waited for, so the row's positions are checked
    // without any pointer event.
    b.sheet->applyStep();
    verifyRow(b, OffsetTables::applyRow(which, v));
    // The tests below show the pairing: value 0 gives "10", 11 gives "-1", 12 gives "-2", 13 gives
    // "-3" and 15 gives "-5".
    QCOMPARE(b.number(), OffsetTables::numberFor(v));
}

void tst_BookletSheet::restoreRows_data()
{
    applyRows_data();
}

void tst_BookletSheet::restoreRows()
{
    QFETCH(Sheet, which);
    QFETCH(int, v);
    Booklet b(which, false);
    // Start from the far end, so every element has to move.
    const int start = v < 10 ? 20 : 0;
    b.sheet->slider()->setValue(start);
    b.sheet->applyStep();
    // The test box top is taken after the apply, so the restore can be shown not to move it.
    const int testBoxTop = b.top(QStringLiteral("Text3"));

    // The restore step reads the number box and sets the slider from it. For example "-5" sets the
    // slider to 15, as unshadedRestoreThenPointer shows.
    b.sheet->numberBox()->setText(OffsetTables::numberFor(v));
    b.sheet->restoreStep();
    verifyRow(b, OffsetTables::restoreRow(which, v));
    QCOMPARE(b.sheet->slider()->value(), v);
    // The restore step leaves the test box and the number box alone.
    QCOMPARE(b.top(QStringLiteral("Text3")), testBoxTop);
    QCOMPARE(b.number(), OffsetTables::numberFor(v));
}

void tst_BookletSheet::requests_data()
{
    QTest::addColumn<Sheet>("which");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("requested");
    // The sheets differ here. Moving over the slider arms the apply timer only on the shaded
    // sheet, and clicking the slider arms it only on the unshaded one.
    QTest::newRow("shaded, pointer over the surface") << Sheet::Shaded << "surface" << true;
    QTest::newRow("shaded, pointer over the slider") << Sheet::Shaded << "slider move" << true;
    QTest::newRow("shaded, click on the slider") << Sheet::Shaded << "slider click" << false;
    QTest::newRow("shaded, pointer over the number box") << Sheet::Shaded << "number box" << false;
    QTest::newRow("shaded, pointer over the page") << Sheet::Shaded << "page" << false;
    QTest::newRow("shaded, pointer over a cut line") << Sheet::Shaded << "cut line" << true;
    QTest::newRow("unshaded, pointer over the surface") << Sheet::Unshaded << "surface" << true;
    QTest::newRow("unshaded, pointer over the slider") << Sheet::Unshaded << "slider move" << false;
    QTest::newRow("unshaded, click on the slider") << Sheet::Unshaded << "slider click" << true;
    QTest::newRow("unshaded, pointer over the number box") << Sheet::Unshaded << "number box" << false;
}

void tst_BookletSheet::requests()
{
    QFETCH(Sheet, which);
    QFETCH(QString, gesture);
    QFETCH(bool, requested);
    Booklet b(which);
    QVERIFY(!b.sheet->applyTimer()->isActive());

    QSlider *slider = b.sheet->slider();
    // Slider handle at the far end from the pointer, so a click on the
    // groove below the middle pages down and does not land on the handle.
    const QPoint onSlider = slider->mapTo(b.sheet, QPoint(slider->width() / 2, slider->height() - 8));
    if (gesture == u"surface")
        b.moveOverSurface();
    else if (gesture == u"slider move")
        QTest::mouseMove(b.sheet, onSlider);
    else if (gesture == u"slider click")
        QTest::mouseClick(slider, Qt::LeftButton, {}, slider->mapFrom(b.sheet, onSlider));
    else if (gesture == u"number box")
        QTest::mouseMove(b.sheet->numberBox(), QPoint(5, 5));
    else if (gesture == u"page")
        QTest::mouseMove(b.sheet->pagePicture(), QPoint(100, 100));
    else if (gesture == u"cut line")
        QTest::mouseMove(b.sheet, Twips::point(600, 3750));

    QCOMPARE(b.sheet->applyTimer()->isActive(), requested);
    if (!requested)
        return;
    // A second request while one is pending changes nothing; one tick
    // serves both and leaves the timer off.
    b.sheet->requestApply();
    QVERIFY(b.sheet->applyTimer()->isActive());
    b.waitForApply();
    // The click may have paged the slider, so the expected number is taken from the slider's
    // current value.
    QCOMPARE(b.number(), OffsetTables::numberFor(slider->value()));
}

void tst_BookletSheet::sliderAtTopThenPointer()
{
    Booklet b;
    // Setting the value alone applies nothing; the pointer move over the surface requests the
    // step.
    b.sheet->slider()->setValue(0);
    b.moveOverSurface();
    b.waitForApply();
    QCOMPARE(b.number(), QStringLiteral("10"));
    // Value 0 lifts the page from 3750 to 3255 twips, about 49.5 twips per step over the ten
    // steps, and sets every staple to 7305.
    QCOMPARE(b.top(QStringLiteral("Picture1")), 3255);
    for (int n = 6; n <= 11; ++n)
        QCOMPARE(b.top(QStringLiteral("Picture%1").arg(n)), 7305);

    // One step below the middle is a larger step than the others.
    b.sheet->slider()->setValue(11);
    b.moveOverSurface();
    b.waitForApply();
    QCOMPARE(b.number(), QStringLiteral("-1"));
    // Value 11 puts the page at 3885, 135 twips below the middle. Value 12 in the next test gives
    // 3935, only 50 further.
    QCOMPARE(b.top(QStringLiteral("Picture1")), 3885);
}

void tst_BookletSheet::keyboardAloneMovesNothing()
{
    Booklet b;
    QSlider *slider = b.sheet->slider();
    slider->setFocus();
    // Two Down presses move the value from 10 to 12.
    QTest::keyClick(slider, Qt::Key_Down);
    QTest::keyClick(slider, Qt::Key_Down);
    // Down moves the handle down, towards the lower offsets.
    QCOMPARE(slider->value(), 12);
    // Key presses neither arm the timer nor move anything, so the number and page stay at the
    // middle values.
    QVERIFY(!b.sheet->applyTimer()->isActive());
    QCOMPARE(b.number(), QStringLiteral("0"));
    QCOMPARE(b.top(QStringLiteral("Picture1")), 3750);

    b.moveOverSurface();
    b.waitForApply();
    // Only the later pointer move applies value 12: "-2" and 3935 twips.
    QCOMPARE(b.number(), QStringLiteral("-2"));
    QCOMPARE(b.top(QStringLiteral("Picture1")), 3935);
}

void tst_BookletSheet::unshadedRestoreThenPointer()
{
    Booklet b(Sheet::Unshaded);
    // Writes a file holding "-5"; the dialog stub hands its full path to the open.
    const QString path = writeCalibration(QStringLiteral("minus5.cal"), QStringLiteral("-5"));
    TestSupport::FileDialogStub dialogs;
    dialogs.accept(path);
    b.sheet->openCalibration();
    // A successful open puts the file path in the frame caption and the text in the number box. It
    // arms the restore timer instead of moving things at once.
    QCOMPARE(b.app->frame()->caption(), path);
    QCOMPARE(b.number(), QStringLiteral("-5"));
    QVERIFY(b.sheet->restoreTimer()->isActive());
    b.waitForRestore();
    // The restore of "-5" sets the slider to 15, the page to 4105 and all six staples to 8055.
    QCOMPARE(b.sheet->slider()->value(), 15);
    QCOMPARE(b.top(QStringLiteral("Picture1")), 4105);
    for (int n = 6; n <= 11; ++n)
        QCOMPARE(b.top(QStringLiteral("Picture%1").arg(n)), 8055);

    b.moveOverSurface();
    b.waitForApply();
    // An apply at the same value places the staples differently from the restore, so they are
    // checked one by one.
    const std::array<int, 6> staples{8165, 8155, 8155, 8165, 8155, 8155};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(b.top(QStringLiteral("Picture%1").arg(6 + i)), staples[i]);
}

void tst_BookletSheet::offsetsThatAreNotNumbers_data()
{
    QTest::addColumn<QString>("offset");
    // Each text is tried on both sheets, and each leaves the slider and every element where they
    // were.
    QTest::newRow("plus sign") << "+5";
    QTest::newRow("leading zero") << "05";
    QTest::newRow("leading blank") << " 5";
    QTest::newRow("empty") << "";
    QTest::newRow("a register's cell") << "1,234.56";
}

void tst_BookletSheet::offsetsThatAreNotNumbers()
{
    QFETCH(QString, offset);
    for (Sheet which : {Sheet::Shaded, Sheet::Unshaded}) {
        // Each pass builds its own program and dialog stub, so the shaded pass cannot affect the
        // unshaded one.
        Booklet b(which);
        b.sheet->slider()->setValue(13);
        b.sheet->applyStep();
        // The apply row for value 13 is what the sheet must still match after the odd file is
        // restored.
        const OffsetTables::Row before = OffsetTables::applyRow(which, 13);

        TestSupport::FileDialogStub dialogs;
        dialogs.accept(writeCalibration(QStringLiteral("odd.cal"), offset));
        b.sheet->openCalibration();
        b.waitForRestore();
        // The text shows, but nothing moves.
        QCOMPARE(b.number(), offset);
        QCOMPARE(b.sheet->slider()->value(), 13);
        verifyRow(b, before);

        // The next apply step puts the slider's number back.
        b.moveOverSurface();
        b.waitForApply();
        // Value 13 gives "-3", replacing the text that was opened.
        QCOMPARE(b.number(), QStringLiteral("-3"));
    }
}

void tst_BookletSheet::calibrationRoundTrip_data()
{
    QTest::addColumn<Sheet>("from");
    QTest::newRow("shaded to unshaded") << Sheet::Shaded;
    QTest::newRow("unshaded to shaded") << Sheet::Unshaded;
}

void tst_BookletSheet::calibrationRoundTrip()
{
    QFETCH(Sheet, from);
    // The file is saved from one sheet and opened on the other.
    const Sheet to = from == Sheet::Shaded ? Sheet::Unshaded : Sheet::Shaded;
    Booklet b(from);
    b.sheet->slider()->setValue(13);
    b.moveOverSurface();
    b.waitForApply();
    QCOMPARE(b.number(), QStringLiteral("-3"));

    const QString fileName = QStringLiteral("printer-%1.cal").arg(QLatin1String(nameOf(from)));
    TestSupport::FileDialogStub dialogs;
    // The dialog returns a bare file name. The file is then read back from the documents folder
    // and must hold "-3".
    dialogs.accept(fileName);
    b.sheet->saveCalibration();
    const QString path = QDir(TestSupport::documentsFolder()).filePath(fileName);
    QCOMPARE(readCalibration(path), QStringLiteral("-3"));

    // switchShading shows the other sheet. Its own first apply is waited on before the file is
    // opened there.
    b.sheet->switchShading();
    auto *other = static_cast<BookletSheet *>(b.app->find(idOf(to)));
    QVERIFY(other && other->isVisible());
    QTRY_VERIFY(!other->applyTimer()->isActive());
    dialogs.accept(path);
    other->openCalibration();
    QTRY_VERIFY(!other->restoreTimer()->isActive());
    QCOMPARE(other->slider()->value(), 13);
    // The receiving sheet takes the restore row of its own table for value 13.
    QCOMPARE(Twips::top(other->pagePicture()), OffsetTables::restoreRow(to, 13).pageTop);
    // The sheet saved from is where it was.
    QCOMPARE(b.sheet->slider()->value(), 13);
}

void tst_BookletSheet::typedOffsetIsSavedAsTyped()
{
    Booklet b;
    b.sheet->numberBox()->setFocus();
    // The typed text is appended after the "0", giving "0 x", and is saved unchanged.
    QTest::keyClicks(b.sheet->numberBox(), QStringLiteral(" x"));
    QCOMPARE(b.number(), QStringLiteral("0 x"));
    TestSupport::FileDialogStub dialogs;
    dialogs.accept(QStringLiteral("typed.cal"));
    b.sheet->saveCalibration();
    QCOMPARE(readCalibration(QDir(TestSupport::documentsFolder()).filePath(QStringLiteral("typed.cal"))),
             QStringLiteral("0 x"));
    // Typing alone moves nothing.
    QCOMPARE(b.top(QStringLiteral("Picture1")), 3750);
}

void tst_BookletSheet::saveAsPresets()
{
    Booklet b;
    const QDir docs(TestSupport::documentsFolder());
    TestSupport::FileDialogStub dialogs;

    // After activation: the frame's caption, as a name in the documents
    // folder.
    dialogs.cancel();
    b.sheet->saveCalibration();
    QCOMPARE(dialogs.last().save, true);
    QCOMPARE(dialogs.last().title, QStringLiteral("Save con (Calibration) files only"));
    QCOMPARE(dialogs.last().filters.size(), 1);
    QCOMPARE(dialogs.last().filters[0].pattern, QStringLiteral("*.cal"));
    // After activation, the preset save name is the frame caption placed in the documents folder.
    QCOMPARE(dialogs.last().fileName, docs.filePath(QStringLiteral("Vezaruzuv Ivovavad Erizode")));

    // After an open: the opened file's full path.
    const QString path = writeCalibration(QStringLiteral("laser.cal"), QStringLiteral("2"));
    dialogs.accept(path);
    b.sheet->openCalibration();
    QCOMPARE(dialogs.last().title, QStringLiteral("Open Calibration files only"));
    // The open dialog gets no preset name and offers three filters.
    QCOMPARE(dialogs.last().fileName, QString());
    QCOMPARE(dialogs.last().filters.size(), 3);
    dialogs.cancel();
    b.sheet->saveCalibration();
    // After a successful open, the save preset becomes the opened file's full path.
    QCOMPARE(dialogs.last().fileName, path);

    // Switching sheets sets the caption back, and with it the preset.
    b.sheet->switchShading();
    auto *other = static_cast<BookletSheet *>(b.app->find(ScreenId::UnshadedSheet));
    dialogs.cancel();
    other->saveCalibration();
    QCOMPARE(dialogs.last().fileName, docs.filePath(QStringLiteral("Vezaruzuv Ivovavad Erizode")));
}

void tst_BookletSheet::cancelledDialogsChangeNothing()
{
    Booklet b;
    // The file list is taken before the dialogs so a cancelled save can be shown to create
    // nothing.
    const QStringList before = QDir(TestSupport::documentsFolder()).entryList(QDir::Files);
    TestSupport::FileDialogStub dialogs;
    dialogs.cancel();
    b.sheet->openCalibration();
    QCOMPARE(b.app->frame()->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
    QVERIFY(!b.sheet->restoreTimer()->isActive());
    dialogs.cancel();
    b.sheet->saveCalibration();
    QCOMPARE(QDir(TestSupport::documentsFolder()).entryList(QDir::Files), before);
}

void tst_BookletSheet::unreadableFileKeepsTheNumber()
{
    Booklet b;
    // The apply at 12 sets "-2" and the page to 3935. The slider is then moved to 3 without
    // applying, so the checks below can tell that a failed open neither restores nor applies.
    b.sheet->slider()->setValue(12);
    b.sheet->applyStep();
    // The user has moved the slider since; the number box still says "-2".
    b.sheet->slider()->setValue(3);
    const QString path = QDir(TestSupport::documentsFolder()).filePath(QStringLiteral("notes.txt"));
    QFile text(path);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // A plain text file, which the open must refuse.
    text.write("not a calibration\n");
    text.close();

    const QString caption = b.app->frame()->caption();
    TestSupport::MessageBoxSpy boxes;
    TestSupport::FileDialogStub dialogs;
    dialogs.accept(path);
    b.sheet->openCalibration();
    // Nothing changes, the caption neither; a box says why.
    QCOMPARE(b.app->frame()->caption(), caption);
    QCOMPARE(b.number(), QStringLiteral("-2"));
    QVERIFY(!b.sheet->restoreTimer()->isActive());
    QCOMPARE(b.sheet->slider()->value(), 3);
    QCOMPARE(b.top(QStringLiteral("Picture1")), 3935);
    // Exactly one critical box appears. Its text starts with the fixed sentence and names the path
    // with native separators.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The calibration was not opened.\n\n")),
             qPrintable(boxes.last().text));
    QVERIFY2(boxes.last().text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes.last().text));
}

void tst_BookletSheet::saveFailureIsReported()
{
    Booklet b;
    TestSupport::MessageBoxSpy boxes;
    TestSupport::FileDialogStub dialogs;
    // The target lies inside folders that do not exist, so the save must fail and report it.
    dialogs.accept(QDir(TestSupport::documentsFolder()).filePath(QStringLiteral("missing/folder/x.cal")));
    b.sheet->saveCalibration();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY(boxes.last().text.startsWith(QStringLiteral("The calibration was not saved.")));
}

void tst_BookletSheet::printPreparations_data()
{
    QTest::addColumn<Sheet>("which");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<bool>("pageShown");
    QTest::addColumn<bool>("notesShown"); // notes and inch labels
    QTest::addColumn<bool>("testBoxShown");
    QTest::addColumn<int>("cutLineWidth");
    for (Sheet s : {Sheet::Shaded, Sheet::Unshaded}) {
        // The last command decides whether the page shows and how wide the cut lines are. The test
        // box stays shown once a test print was asked for. The notes show only after a lone test
        // print.
        QTest::addRow("%s: print", nameOf(s)) << s << "print" << true << false << false << 1;
        QTest::addRow("%s: test print", nameOf(s)) << s << "test" << false << true << true << 2;
        QTest::addRow("%s: print, test print", nameOf(s)) << s << "print test" << false << false << true << 2;
        QTest::addRow("%s: test print, print", nameOf(s)) << s << "test print" << true << false << true << 1;
    }
}

void tst_BookletSheet::printPreparations()
{
    QFETCH(Sheet, which);
    QFETCH(QString, commands);
    QFETCH(bool, pageShown);
    QFETCH(bool, notesShown);
    QFETCH(bool, testBoxShown);
    QFETCH(int, cutLineWidth);
    // One printer, "Laser", set as the default. The stub records each job sent to it.
    TestSupport::PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    Booklet b(which);
    // Each command disables the print flag and leaves the sheet's printer dialog open. A second
    // command is given while the first dialog is still open.
    for (const QString &command : commands.split(u' ')) {
        if (command == u"print")
            b.sheet->print();
        else
            b.sheet->testPrint();
        // The request is pending, the printer dialog open.
        QVERIFY(!b.sheet->printFlag()->isEnabled());
        Screen *dialog = b.app->find(ScreenId::SheetPrinterDialog);
        QVERIFY(dialog && dialog->isVisible());
    }

    // A missing control is reported and counted as not shown. isHidden tests the control's own
    // flag, independent of the sheet's visibility.
    auto shown = [&](const QString &name) {
        QWidget *w = b.control(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w && !w->isHidden();
    };
    QCOMPARE(shown(QStringLiteral("Picture1")), pageShown);
    QCOMPARE(shown(QStringLiteral("Text2")), false);
    QCOMPARE(shown(QStringLiteral("Text100")), false);
    QCOMPARE(shown(QStringLiteral("Text4")), notesShown);
    for (const QString &name : InchLabelNames)
        QCOMPARE(shown(name), notesShown);
    for (const QString &name : PanelNames)
        QVERIFY2(!shown(name), qPrintable(name));
    QCOMPARE(shown(QStringLiteral("Text3")), testBoxShown);
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(b.sheet->cutLine(n)->borderWidth(), cutLineWidth);
    for (const QString &name : keptNames(which))
        QVERIFY2(shown(name), qPrintable(name));
    QVERIFY(b.sheet->isVisible());

    // The dialog's "Print" prints this sheet as prepared and ends the
    // request; what was hidden stays hidden.
    Screen *dialog = b.app->find(ScreenId::SheetPrinterDialog);
    // Clicking the dialog's Print sends exactly one job, named after this sheet's screen.
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QCOMPARE(service.count(), 1);
    QCOMPARE(service.last().screenName, screenName(idOf(which)));
    // The job is named after the paper of the last request.
    QCOMPARE(service.last().title,
             commands.endsWith(u"test") ? QStringLiteral("Booklet Test Print") : QStringLiteral("Booklet Sheet"));
    QCOMPARE(service.last().shown.contains(QStringLiteral("Picture1")), pageShown);
    QCOMPARE(service.last().shown.contains(QStringLiteral("Text3")), testBoxShown);
    QCOMPARE(service.last().shown.contains(QStringLiteral("Text4")), notesShown);
    QVERIFY(!service.last().shown.contains(QStringLiteral("Text2")));
    QVERIFY(!service.last().shown.contains(QStringLiteral("Picture13")));
    // The print flag is enabled again once the job is sent, and Text100 stays hidden.
    QVERIFY(b.sheet->printFlag()->isEnabled());
    QVERIFY(b.control(QStringLiteral("Text100"))->isHidden());
}

void tst_BookletSheet::activationBringsBackOnlyTheTitle()
{
    TestSupport::PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    Booklet b;
    // After a test print and a print, switching sheets away and back re-activates the shaded
    // sheet.
    b.sheet->testPrint();
    b.sheet->print();
    b.sheet->switchShading();
    static_cast<BookletSheet *>(b.app->find(ScreenId::UnshadedSheet))->switchShading();
    QVERIFY(b.sheet->isVisible());
    auto *title = static_cast<MultiLineTextBox *>(b.control(QStringLiteral("Text2")));
    QVERIFY(!title->isHidden());
    // The title box returns with the caption text after a leading space. Text100, the notes and
    // Picture13 stay hidden, while the test box stays shown.
    QCOMPARE(title->text(), QStringLiteral(" Vezaruzuv Ivovavad Erizode"));
    QVERIFY(b.control(QStringLiteral("Text100"))->isHidden());
    QVERIFY(b.control(QStringLiteral("Text4"))->isHidden());
    QVERIFY(b.control(QStringLiteral("Picture13"))->isHidden());
    QVERIFY(!b.control(QStringLiteral("Text3"))->isHidden());
}

void tst_BookletSheet::frameSizeByScreenWidth_data()
{
    // Each row gives a screen width in pixels and the expected frame size in twips.
    BookletTables::addScreenWidthRows();
}

void tst_BookletSheet::frameSizeByScreenWidth()
{
    QFETCH(int, pixels);
    QFETCH(QSize, frame); // invalid: too narrow, unchanged
    ScreenInfo::setPixelSize(QSize(pixels, 1024));
    TestSupport::MessageBoxSpy boxes;
    App app;
    app.show(ScreenId::Register);
    // The register's frame size is kept, since a screen too narrow leaves the frame at that size.
    const QSize registerSize(app.frame()->widthTwips(), app.frame()->heightTwips());
    app.hide(ScreenId::Register);
    app.show(ScreenId::ShadedSheet);

    auto *restxt = app.find(ScreenId::ShadedSheet)->findChild<TextBox *>(QStringLiteral("Restxt"));
    // Restxt shows the width and height, e.g. "1600 x 1024".
    QCOMPARE(restxt->text(), QStringLiteral("%1 x 1024").arg(pixels));
    QCOMPARE(app.frame()->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
    const QSize expected = frame.isValid() ? frame : registerSize;
    QCOMPARE(QSize(app.frame()->widthTwips(), app.frame()->heightTwips()), expected);
    if (frame.isValid()) {
        QCOMPARE(boxes.count(), 0);
    } else {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("RizudIzorAdarovidIrezide only works on Screen Resolutions equal to, or "
                                "greater than, 1024x768)"));
        QCOMPARE(boxes.last().title, QStringLiteral("Vantrel"));
        QCOMPARE(boxes.last().buttons, MessageBox::Buttons::Ok);
        // Every activation says it again.
        app.hide(ScreenId::ShadedSheet);
        app.show(ScreenId::ShadedSheet);
        QCOMPARE(boxes.count(), 2);
    }
}

void tst_BookletSheet::unshadedKeepsTheFrameSize()
{
    Booklet b;
    // The frame is given a size that no sheet sets; switching to the unshaded sheet must keep it.
    b.app->frame()->setSizeTwips(17000, 12000);
    b.sheet->switchShading();
    QCOMPARE(b.app->frame()->widthTwips(), 17000);
    QCOMPARE(b.app->frame()->heightTwips(), 12000);
    QCOMPARE(b.app->frame()->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
    QVERIFY(!b.app->find(ScreenId::UnshadedSheet)->findChild<QWidget *>(QStringLiteral("Restxt")));
}

void tst_BookletSheet::navigation()
{
    Booklet b;
    // "No Shading", then "Shaded": only the shaded sheet is left showing.
    b.sheet->switchShading();
    // The unshaded sheet becomes the active child, and the shaded sheet is hidden.
    auto *unshaded = static_cast<BookletSheet *>(b.app->find(ScreenId::UnshadedSheet));
    QVERIFY(unshaded->isVisible() && !b.sheet->isVisible());
    QCOMPARE(b.app->activeChild(), unshaded);
    unshaded->switchShading();
    QVERIFY(b.sheet->isVisible() && !unshaded->isVisible());
    QCOMPARE(b.app->activeChild(), b.sheet);

    // "Go Back" shows the register, with no sheet behind it.
    b.sheet->goBack();
    QCOMPARE(b.app->activeChild(), b.app->find(ScreenId::Register));
    QVERIFY(!b.sheet->isVisible() && !unshaded->isVisible());
    // Going back leaves the frame 13900 twips wide.
    QCOMPARE(b.app->frame()->widthTwips(), 13900);

    // From the unshaded sheet "Go Back" and the cover work alike.
    b.app->show(ScreenId::UnshadedSheet);
    unshaded->goBack();
    QCOMPARE(b.app->activeChild(), b.app->find(ScreenId::Register));
    b.app->show(ScreenId::UnshadedSheet);
    unshaded->showCover();
    QCOMPARE(b.app->activeChild(), b.app->find(ScreenId::Cover));
    QVERIFY(!unshaded->isVisible());

    // Each sheet keeps its own slider.
    QCOMPARE(b.sheet->slider()->value(), 10);
    // Changing the unshaded slider to 4 leaves the shaded slider at 10.
    unshaded->slider()->setValue(4);
    b.app->show(ScreenId::ShadedSheet);
    QCOMPARE(b.sheet->slider()->value(), 10);
}

void tst_BookletSheet::coverFromShadedHidesBothSheets()
{
    Booklet b;
    b.sheet->switchShading();
    // Both sheets are shown, and the cover must hide both and take the frame caption.
    b.app->show(ScreenId::ShadedSheet); // both sheets shown, the shaded in front
    auto *unshaded = b.app->find(ScreenId::UnshadedSheet);
    QVERIFY(unshaded->isVisible());
    b.sheet->showCover();
    QVERIFY(b.app->find(ScreenId::Cover)->isVisible());
    QVERIFY(!b.sheet->isVisible());
    QVERIFY(!unshaded->isVisible());
    QCOMPARE(b.app->frame()->caption(), QStringLiteral("Quorvenmill Rodozavav Odarever Uruvi Dudoziz"));
}

void tst_BookletSheet::exitEndsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("shaded, File Exit") << "shaded";
    QTest::newRow("unshaded, File Exit") << "unshaded";
    QTest::newRow("unshaded sheet unloaded") << "unload";
}

void tst_BookletSheet::exitEndsTheProgram()
{
    QFETCH(QString, how);
    Booklet b(how == u"shaded" ? Sheet::Shaded : Sheet::Unshaded);
    if (how == u"unload") {
        // Unloading the unshaded screen ends the program, just as the File Exit action does.
        b.app->unload(ScreenId::UnshadedSheet);
    } else {
        auto *exit = b.sheet->findChild<QAction *>(QStringLiteral("mnuExit"));
        // The exit action carries Ctrl+E as its shortcut.
        QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        exit->trigger();
    }
    QVERIFY(b.app->hasEnded());
}

void tst_BookletSheet::registerButtonShowsTheShadedSheet()
{
    App app;
    app.show(ScreenId::Register);
    auto *button = app.find(ScreenId::Register)->findChild<QPushButton *>(QStringLiteral("Comcheck"));
    // Clicking Comcheck hides the register and makes the shaded sheet the active child. The
    // sheet's menus are then merged into the frame's menu bar.
    QTest::mouseClick(button, Qt::LeftButton);
    Screen *sheet = app.find(ScreenId::ShadedSheet);
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(!app.find(ScreenId::Register)->isVisible());
    QCOMPARE(app.activeChild(), sheet);
    // Its menus are in the frame's menu bar.
    QStringList titles;
    for (QAction *action : app.frame()->menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles, QStringList({"&File", "Checkbook Cover Printer", "No Shading", "&Help"}));
}

void tst_BookletSheet::helpWithTheRealMessageBox()
{
    Booklet b;
    QString shownText, shownTitle;
    // The zero-delay timer is queued before the action runs. The modal box's own event loop fires
    // it, so the lambda reads the box's text and title and accepts it. A QVERIFY failure here
    // leaves only the lambda.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownText = box->text();
        shownTitle = box->windowTitle();
        box->accept();
    });
    b.sheet->findChild<QAction *>(QStringLiteral("mnuHelp"))->trigger();
    QCOMPARE(shownText,
             QStringLiteral("   If this does not print good, your print settings might have to be "
                            "changed. Best results are on a Laser Printer."));
    QCOMPARE(shownTitle, QStringLiteral("Vantrel"));
}

void tst_BookletSheet::printShortcutThroughTheFrame()
{
    TestSupport::PrintServiceStub service({QStringLiteral("Laser")}, QStringLiteral("Laser"));
    Booklet b;
    MainFrame *frame = b.app->frame();
    frame->activateWindow();
    // The key press reaches the frame's shortcuts only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(frame));
    // Ctrl+P through the frame starts a normal print: the print flag is disabled, Text100 is
    // hidden, the page stays shown and the printer dialog exists.
    QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!b.sheet->printFlag()->isEnabled());
    QVERIFY(b.control(QStringLiteral("Text100"))->isHidden());
    QVERIFY(!b.control(QStringLiteral("Picture1"))->isHidden());
    QVERIFY(b.app->find(ScreenId::SheetPrinterDialog));
}

VANTREL_TEST_MAIN(tst_BookletSheet)
#include "tst_bookletsheet.moc"
