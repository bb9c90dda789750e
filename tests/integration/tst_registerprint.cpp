#include "platform/gui/controls.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/cupsqueue.h"
#include "support/pdftools.h"
#include "support/testsupport.h"
#include "tools/gui/printerdialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QScopeGuard>
#include <QScrollBar>

// Prints the register through the real print service: a CUPS scheduler with
// the PDF queue VantrelTestPDF (scripts/vantrel.sh test sets it up), whose
// cups-pdf back end writes each job as a PDF file.

namespace {

double inches(int twips)
{
    return twips / 1440.0;
}

} // namespace

class RegisterPrintTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsThePageThroughCups();
};

void RegisterPrintTest::printsThePageThroughCups()
{
    if (const QString why = CupsQueue::whyUnusable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString folder = CupsQueue::pdfFolder();
    QVERIFY(!folder.isEmpty());
    CupsQueue::OwnJobs jobs;

    TestSupport::FileDialogStub dialogs; // no file dialog may come up unanswered
    TestSupport::MessageBoxSpy boxes;
    App app;
    app.show(ScreenId::Register);
    auto *reg = app.find<RegisterPage>();
    // Typed as a user types: in the window in front.
    app.frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.frame()));
    const struct {
        int line;
        LineMap::Column column;
        const char *text;
    } typed[] = {{2, LineMap::Check, "1043"},
                 {2, LineMap::Description, "Quokkafeed"},
                 {17, LineMap::Description, "Zebrastripes"},
                 {5, LineMap::Date, "28/12/2026"},
                 {31, LineMap::Date, "12/31"}};
    // Longer than its cell: the paper shows its start.
    const int longLine = 4;
    const QString longText = QStringLiteral("Electric Light and Power Company account 4471-22 of March");
    for (const auto &t : typed) {
        QWidget *cell = reg->cell(LineMap::cell(t.line, t.column));
        cell->setFocus();
        QTest::keyClicks(cell, QLatin1String(t.text));
        if (t.line == 2) {
            QWidget *description = reg->cell(LineMap::cell(longLine, LineMap::Description));
            description->setFocus();
            QTest::keyClicks(description, longText);
        }
    }

    reg->findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
    Screen *dialog = app.find(ScreenId::PagePrinterDialog);
    QVERIFY(dialog);
    // The dialog is the window in front now.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("PrinterList"));
    const QList<QListWidgetItem *> entries = list->findItems(CupsQueue::name(), Qt::MatchExactly);
    QCOMPARE(entries.size(), 1);
    list->scrollToItem(entries.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(entries.first()).center());
    TestSupport::clickArrow(dialog->findChild<QScrollBar *>(QStringLiteral("VScroll1")), QStyle::SC_ScrollBarSubLine);
    QCOMPARE(dialog->findChild<TextBox *>(QStringLiteral("NoCopies"))->text(), QStringLiteral("2"));
    // Another run prints the same screen at the same moment; its PDF is not
    // this test's.
    const QString otherJob = CupsQueue::printText(QStringLiteral("Vantrel - Register"), "Another run's page\n");
    const auto removeOther = qScopeGuard([&] { CupsQueue::removeJobPdf(folder, otherJob); });
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!reg->findChild<QWidget *>(QStringLiteral("CommandExit"))->isHidden());

    // This job's PDF (not another run's), once cups-pdf has written it.
    const QString pdf = jobs.waitForLastPdf(folder);
    QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no PDF of job %1 in %2").arg(jobs.lastMark(), folder)));

    QVERIFY(!pdf.contains(QStringLiteral("job_") + otherJob + QStringLiteral(".pdf")));
    // The job carries the paper's name, and so does the PDF printer's file.
    QVERIFY2(QFileInfo(pdf).fileName().startsWith(QStringLiteral("Vantrel_-_Register_")), qPrintable(pdf));

    // One page per copy, each with the typed texts and without the commands.
    QCOMPARE(PdfTools::pageCount(pdf), 2);
    for (int page = 1; page <= 2; ++page) {
        const QString text = PdfTools::text(pdf, page);
        for (const auto &t : typed)
            QVERIFY2(text.contains(QLatin1String(t.text)), t.text);
        // (The queue's PostScript step turns bold text, as on the "Calendar"
        // button, into outlines; it still prints, but not as text.)
        QVERIFY(text.contains(QLatin1String("Description of Transaction")));
        for (const char *hidden :
             {"EXIT", "Vezaruzuv", "Encripted", "Clear All", "Save this page", "Calculator", "Currentpage.cbk"})
            QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);
    }

    // The whole date within its cell, and the start of the long text at the
    // start of its cell (points: 20 twips each, from the page's corner).
    const QList<PdfTools::Word> words = PdfTools::words(pdf);
    auto wordOnPage1 = [&words](const QString &text) {
        for (const PdfTools::Word &w : words) {
            if (w.page == 1 && w.text == text)
                return w.box;
        }
        return QRectF();
    };
    const LineMap::ColumnInfo &dateColumn = LineMap::column(LineMap::Date);
    const QRectF date = wordOnPage1(QStringLiteral("28/12/2026"));
    QVERIFY(date.isValid());
    QVERIFY2(date.left() >= dateColumn.left / 20.0 && date.right() <= (dateColumn.left + dateColumn.width) / 20.0,
             qPrintable(QStringLiteral("date from %1 to %2 pt").arg(date.left()).arg(date.right())));
    const LineMap::ColumnInfo &descriptionColumn = LineMap::column(LineMap::Description);
    const QRectF start = wordOnPage1(QStringLiteral("Electric"));
    QVERIFY(start.isValid());
    QVERIFY2(start.left() >= descriptionColumn.left / 20.0 && start.left() <= descriptionColumn.left / 20.0 + 6,
             qPrintable(QStringLiteral("\"Electric\" from %1 pt").arg(start.left())));

    // The scale: a line of the grid, from the left edge of its check-number
    // cell to the right edge of its balance cell, measures its twips / 1440
    // inches, from the corner of the printable area (all of the page here).
    const int dpi = 150;
    const QImage page = PdfTools::render(pdf, 1, dpi);
    QVERIFY(!page.isNull());
    const LineMap::ColumnInfo &check = LineMap::column(LineMap::Check);
    const LineMap::ColumnInfo &balance = LineMap::column(LineMap::Balance);
    const int row = int((inches(LineMap::line(5).top) + inches(LineMap::cellHeight(LineMap::Balance)) / 2) * dpi);
    const PdfTools::Span span = PdfTools::darkSpan(page, row);
    const double expectedLeft = inches(check.left) * dpi;
    const double expectedLength = inches(balance.left + balance.width - check.left) * dpi;
    // Within two screen pixels (1/48 inch).
    const double tolerance = dpi / 48.0;
    QVERIFY2(qAbs(span.first - expectedLeft) <= tolerance,
             qPrintable(QStringLiteral("left %1, expected %2").arg(span.first).arg(expectedLeft)));
    QVERIFY2(qAbs(span.length() - expectedLength) <= tolerance,
             qPrintable(QStringLiteral("length %1, expected %2").arg(span.length()).arg(expectedLength)));
}

VANTREL_TEST_MAIN(RegisterPrintTest)
#include "tst_registerprint.moc"
