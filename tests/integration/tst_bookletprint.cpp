// Prints the booklet sheet and its cover through the real print service: a
// CUPS scheduler with the PDF queue VantrelTestPDF (scripts/vantrel.sh test
// sets it up), whose cups-pdf back end writes each job as a PDF file. The
// sheet must land on paper where the calibration puts it.
#include "booklet/gui/bookletsheet.h"
#include "booklet/gui/coversheet.h"
#include "platform/gui/controls.h"
#include "platform/gui/screeninfo.h"
#include "platform/gui/twips.h"
#include "platform/logic/clock.h"
#include "shell/gui/app.h"
#include "support/cupsqueue.h"
#include "support/pdftools.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSlider>

namespace {

// Two rendered pixels to a screen pixel (15 twips).
constexpr int Dpi = 192;

int px(int twips)
{
    return int(twips / 1440.0 * Dpi + 0.5);
}

// The print request of a screen's print command, answered in the printer
// dialog with the PDF queue; the job's PDF once cups-pdf has written it
// (empty when none came). Each job is found by the mark in its title, so
// that no other run's job on the shared queue is taken; the files are
// removed when the test ends.
class Jobs
{
public:
    explicit Jobs(const QString &folder)
        : m_folder(folder)
    { }

    QString print(App &app, QAction *command)
    {
        command->trigger();
        Screen *dialog = app.find(ScreenId::SheetPrinterDialog);
        if (!dialog)
            return {};
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("PrinterList"));
        const QList<QListWidgetItem *> entries = list->findItems(CupsQueue::name(), Qt::MatchExactly);
        if (entries.size() != 1)
            return {};
        list->scrollToItem(entries.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(entries.first()).center());
        const QString before = m_jobs.lastMark();
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        if (m_jobs.lastMark() == before)
            return {}; // nothing was printed
        return m_jobs.waitForLastPdf(m_folder);
    }

private:
    QString m_folder;
    CupsQueue::OwnJobs m_jobs;
};

// First row, from `fromY` down, whose pixel in column x is darker than
// `below` and at least `atLeast`; -1 when none.
int firstRow(const QImage &page, int x, int fromY, int atLeast, int below)
{
    for (int y = fromY; y < page.height(); ++y) {
        const int v = qGray(page.pixel(x, y));
        if (v >= atLeast && v < below)
            return y;
    }
    return -1;
}

// Dark pixels of a row within x0 ... x1.
int darkPixels(const QImage &page, int row, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += qGray(page.pixel(x, row)) < 128;
    return n;
}

// Pixels inside the rectangle that are not white.
int inkedPixels(const QImage &page, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(page.pixel(x, y)) < 235;
    return n;
}

void keepForLooking(const QImage &page, const char *name)
{
    // For a person checking the output by eye: VANTREL_KEEP_PRINTS=folder.
    const QString folder = qEnvironmentVariable("VANTREL_KEEP_PRINTS");
    if (!folder.isEmpty())
        page.save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

} // namespace

class tst_BookletPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sheetsAndCoverThroughCups();
};

void tst_BookletPrint::sheetsAndCoverThroughCups()
{
    if (const QString why = CupsQueue::whyUnusable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString folder = CupsQueue::pdfFolder();
    QVERIFY(!folder.isEmpty());
    Jobs jobs(folder);

    ScreenInfo::setPixelSize(QSize(1600, 1200));
    const auto restoreScreen = qScopeGuard([] { ScreenInfo::setPixelSize(QSize()); });
    TestSupport::FileDialogStub dialogs;
    TestSupport::MessageBoxSpy boxes;
    App app;
    app.show(ScreenId::Register);
    app.hide(ScreenId::Register);
    app.show(ScreenId::ShadedSheet);
    auto *sheet = static_cast<BookletSheet *>(app.find(ScreenId::ShadedSheet));
    QTRY_COMPARE(sheet->numberBox()->text(), QStringLiteral("0"));
    QAction *print = sheet->findChild<QAction *>(QStringLiteral("mnuPrint"));
    QAction *testPrint = sheet->findChild<QAction *>(QStringLiteral("mnuTestPrint"));

    const QString atZero = jobs.print(app, print);
    QVERIFY(!atZero.isEmpty());

    // Three steps down, set with the pointer as a user does.
    sheet->slider()->setValue(13);
    QTest::mouseMove(sheet, Twips::point(1000, 6000));
    QTest::mouseMove(sheet, Twips::point(1000, 6060));
    QTRY_COMPARE(sheet->numberBox()->text(), QStringLiteral("-3"));
    const QString atMinus3 = jobs.print(app, print);
    QVERIFY(!atMinus3.isEmpty());
    const QString test = jobs.print(app, testPrint);
    QVERIFY(!test.isEmpty());
    QCOMPARE(boxes.count(), 0);

    for (const QString &pdf : {atZero, atMinus3, test})
        QCOMPARE(PdfTools::pageCount(pdf), 1);
    const QImage zero = PdfTools::render(atZero, 1, Dpi);
    const QImage minus3 = PdfTools::render(atMinus3, 1, Dpi);
    const QImage outline = PdfTools::render(test, 1, Dpi);
    QVERIFY(!zero.isNull() && !minus3.isNull() && !outline.isNull());
    keepForLooking(zero, "sheet-at-0");
    keepForLooking(minus3, "sheet-at-minus-3");
    keepForLooking(outline, "test-print-at-minus-3");

    // The page picture's top edge and its first grey line, found down the
    // middle of the description column: 255 twips lower at "-3".
    const int column = px(1950 + 2790);
    const int from = px(3000);
    const int topAt0 = firstRow(zero, column, from, 0, 100);
    const int topAt3 = firstRow(minus3, column, from, 0, 100);
    // (Below the header, whose lettering has grey edges.)
    const int greyAt0 = firstRow(zero, column, topAt0 + px(708) + 4, 150, 220);
    const int greyAt3 = firstRow(minus3, column, topAt3 + px(708) + 4, 150, 220);
    qInfo("page top %d / %d px, first grey line %d / %d px at %d dpi", topAt0, topAt3, greyAt0, greyAt3, Dpi);
    const int tolerance = 2; // one screen pixel
    QVERIFY(qAbs(topAt0 - px(3750)) <= tolerance);
    QVERIFY(qAbs((topAt3 - topAt0) - px(255)) <= tolerance);
    // The shaded second line starts one header and one line below the top.
    QVERIFY(qAbs(greyAt0 - topAt0 - px(708 + 241)) <= tolerance);
    QVERIFY(qAbs((greyAt3 - greyAt0) - px(255)) <= tolerance);

    // The test print: no page picture inside the cut lines (away from the
    // fold line and the test box), and cut lines twice as wide.
    const QRect upperHalf(px(1950 + 300), px(4005 + 400), px(7800 - 600), px(3500));
    QVERIFY(inkedPixels(minus3, upperHalf) > 1000);
    QCOMPARE(inkedPixels(outline, upperHalf), 0);
    const int row = px(1440);
    const int thin = darkPixels(minus3, row, px(1950) - 8, px(1950) + 8);
    const int wide = darkPixels(outline, row, px(1950) - 8, px(1950) + 8);
    qInfo("left cut line %d px on the sheet, %d px on the test print", thin, wide);
    QVERIFY(thin >= 1 && thin <= 3);
    QVERIFY(wide >= 2 * thin - 1 && wide <= 2 * thin + 1);

    // What the sheet carries as text, and what it does not.
    const QString sheetText = PdfTools::text(atZero);
    QVERIFY(sheetText.contains(QLatin1String("Fold / Staple")));
    QVERIFY(sheetText.contains(QLatin1String("Down")));
    for (const char *hidden : {"All Printers feed", "NOTE 1", "Front of Page", "Higher"})
        QVERIFY2(!sheetText.contains(QLatin1String(hidden)), hidden);

    // The cover, with a text typed over "Top".
    sheet->showCover();
    auto *cover = static_cast<CoverSheet *>(app.find(ScreenId::Cover));
    cover->marker()->selectAll();
    QTest::keyClicks(cover->marker(), QStringLiteral("Smith 2026"));
    const QString coverPdf = jobs.print(app, cover->findChild<QAction *>(QStringLiteral("mnuPrint")));
    QVERIFY(!coverPdf.isEmpty());
    keepForLooking(PdfTools::render(coverPdf, 1, Dpi), "cover");
    const QString coverText = PdfTools::text(coverPdf);
    QVERIFY(coverText.contains(QLatin1String("Smith 2026")));
    QVERIFY(coverText.contains(QLatin1String("Fold / Staple")));
    QVERIFY(!coverText.contains(QLatin1String("RodozAvav")));
    QVERIFY(!coverText.contains(QLatin1String("All Printers feed")));
    QVERIFY(cover->printFlag()->isEnabled());
}

VANTREL_TEST_MAIN(tst_BookletPrint)
#include "tst_bookletprint.moc"
