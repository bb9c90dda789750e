// File, "Save as PDF..." on every screen that prints, with no print service
// at all: the file holds what the screen's print command puts on paper, at
// 1440 twips to the inch from the page's corner, on the locale's paper, and
// the screen looks exactly as before afterwards.
#include "booklet/gui/bookletsheet.h"
#include "booklet/gui/coversheet.h"
#include "booklet/gui/lineshape.h"
#include "booklet/logic/offsettables.h"
#include "cardsafe/gui/cardsafepage.h"
#include "platform/gui/controls.h"
#include "platform/gui/printing.h"
#include "platform/gui/screeninfo.h"
#include "platform/gui/twips.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/hostilefiles.h"
#include "support/pdftools.h"
#include "support/printservicestub.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// Everything of a screen's look a print preparation may touch.
struct Look {
    // Compared element by element, so a control that the save hides or shows and then leaves
    // changed makes the two lists differ.
    QList<bool> hidden; // every control, in creation order
    // The border width of each cut line, in the same order, so a line thinned or thickened for
    // paper and not set back is caught.
    QList<int> lineWidths;
    // saveThroughMenu requires this to be true beforehand, so a save that leaves the print flag
    // disabled shows up as a difference.
    bool flagEnabled = false;
    // Compared by identity: focus left on any other widget, or on none, fails.
    QWidget *focus = nullptr;
    // The pixel grab catches whatever the other fields miss, which is why saveThroughMenu first
    // waits for the screen to stop changing.
    QImage image;

    // Takes every part of the look from the screen as it is now; the grab comes last, after the
    // other states are read.
    static Look of(Screen *screen)
    {
        Look look;
        for (QWidget *w : screen->findChildren<QWidget *>())
            look.hidden << w->isHidden();
        for (LineControl *line : screen->findChildren<LineControl *>())
            look.lineWidths << line->borderWidth();
        look.flagEnabled = screen->printFlag()->isEnabled();
        look.focus = screen->focusWidget();
        look.image = screen->grab().toImage();
        return look;
    }
    // All five parts must match. QImage equality is exact, so a single changed pixel makes two
    // looks unequal.
    bool operator==(const Look &o) const
    {
        return hidden == o.hidden && lineWidths == o.lineWidths && flagEnabled == o.flagEnabled && focus == o.focus
            && image == o.image;
    }
};

// Returns the first word whose text matches exactly, or nullptr. The pointer is into the list, so
// the list must outlive it; each test keeps its lists in locals for that reason.
const PdfTools::Word *find(const QList<PdfTools::Word> &words, const QString &text)
{
    for (const PdfTools::Word &w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

} // namespace

// Each test gets a new print service stub and App from init(), with the documents folder emptied.
// cleanup() destroys both again.
class SavePdfTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void paperByLocale_data();
    void paperByLocale();
    void registerPage();
    void bookletSheetAtZeroAndMinusThree();
    void cover();
    void cardSafe();
    void failedWriteSaysWhy();
    void shortWriteKeepsTheOldPdf();
    void cardSafePdfIsTheUsersAlone();
    void namesAndReplacing();

private:
    // A path in the documents folder. init() removes that folder, so every test starts with none
    // of these files.
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    // Saves the screen's PDF through its menu command with the name the
    // dialog proposes, and checks the dialog, the file's paper and that the
    // screen is as it was.
    void saveThroughMenu(Screen *screen, const char *command, const QString &defaultName);
    // What the screen's print command puts on paper, printed as a PDF file
    // through the printer path (Printing::print on a PDF printer).
    void printThroughDialog(Screen *screen, const char *command, ScreenId dialog, const QString &pdf);
    // Both files hold the same words at the same places, and as many
    // pictures.
    void verifySameWords(const QString &saved, const QString &printed);

    // Counts prints and runs onPrint for each one. Reference prints go through it; a save must
    // leave its count unchanged.
    std::unique_ptr<PrintServiceStub> m_service;
    std::unique_ptr<App> m_app;
};

// A QSKIP here skips every test in the class, since each one reads its PDFs with those tools.
void SavePdfTest::initTestCase()
{
    if (!PdfTools::available())
        QSKIP("poppler-utils (pdftotext, pdfinfo, pdfimages, pdftoppm) are not installed");
    // No print service to reach, whatever the machine has.
    qputenv("CUPS_SERVER", "/nonexistent/vantrel-test/cups.sock");
}

void SavePdfTest::init()
{
    // A fixed 1600 x 1200 pixel size for every run. cleanup() gives it back an empty QSize.
    ScreenInfo::setPixelSize(QSize(1600, 1200));
    // No earlier PDFs, so a first save never asks "replace it?" and can be expected to raise no
    // box.
    QDir(documentsFolder()).removeRecursively();
    // A printer only for the reference prints; the PDF never asks for one.
    m_service = std::make_unique<PrintServiceStub>(QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser"));
    // Each test starts on the Register screen; the booklet tests hide it first.
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
}

void SavePdfTest::cleanup()
{
    // The App goes before the stub it printed through.
    m_app.reset();
    m_service.reset();
    ScreenInfo::setPixelSize(QSize());
}

void SavePdfTest::paperByLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("paper");
    // The C locale falls back to Letter, as the United States does.
    QTest::newRow("C") << "C" << int(QPageSize::Letter);
    QTest::newRow("United States") << "en_US" << int(QPageSize::Letter);
    QTest::newRow("Germany") << "de_DE" << int(QPageSize::A4);
    QTest::newRow("France") << "fr_FR" << int(QPageSize::A4);
    QTest::newRow("United Kingdom, inches but A4 paper") << "en_GB" << int(QPageSize::A4);
}

void SavePdfTest::paperByLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, paper);
    // Compared as an int because the data column holds the page size id as an int.
    QCOMPARE(int(Printing::pdfPaper(QLocale(locale)).id()), paper);
}

// Waits for the screen to stop changing, snapshots it, and saves through the menu command with the
// stub accepting the proposed name. It then checks the dialog request, the screen against the
// snapshot, that no print was made, and the file's page count and paper.
void SavePdfTest::saveThroughMenu(Screen *screen, const char *command, const QString &defaultName)
{
    // The style fades a slider's marks for a moment after it moved: the
    // screen must stand still before it is compared.
    QImage last;
    // QTRY_VERIFY re-runs the lambda until it returns true. The first pass compares against a null
    // image, so it takes two equal grabs in a row to pass.
    QTRY_VERIFY([&] {
        const QImage now = screen->grab().toImage();
        const bool still = now == last;
        last = now;
        return still;
    }());
    const Look before = Look::of(screen);
    QVERIFY(before.flagEnabled);
    // Recorded so that a print sent during the save would show as a raised count.
    const int prints = m_service->count();
    MessageBoxSpy boxes;
    FileDialogStub dialogs;
    // The stub accepts whatever name the dialog offers, so the file lands at docs(defaultName).
    dialogs.acceptPreset();
    QAction *action = screen->findChild<QAction *>(QLatin1String(command));
    QVERIFY(action);
    action->trigger();

    // The save finishes inside trigger(): the dialog, the file and any boxes are all there when it
    // returns.
    QCOMPARE(dialogs.count(), 1);
    const CommonDialog::Request asked = dialogs.last();
    QVERIFY(asked.save);
    QCOMPARE(asked.title, QStringLiteral("Save as PDF"));
    QCOMPARE(asked.filters.size(), 1);
    QCOMPARE(asked.filters[0].description, QStringLiteral("PDF files (*.pdf)"));
    QCOMPARE(asked.filters[0].pattern, QStringLiteral("*.pdf"));
    QCOMPARE(asked.folder, documentsFolder());
    QCOMPARE(asked.fileName, docs(defaultName));
    // No box: init() left no file to replace, and the write did not fail.
    QCOMPARE(boxes.count(), 0);

    // As before: every control, the cut lines, the flag, the focus, the
    // very pixels. No print was asked for.
    QVERIFY(Look::of(screen) == before);
    // Neither printer dialog was opened by the save.
    QVERIFY(!m_app->find(ScreenId::PagePrinterDialog));
    QVERIFY(!m_app->find(ScreenId::SheetPrinterDialog));
    QCOMPARE(m_service->count(), prints);

    const QString pdf = docs(defaultName);
    QCOMPARE(PdfTools::pageCount(pdf), 1);
    // The paper expected from the system locale, in points. For example, A4 is about 595.3 x 841.9
    // pt and Letter is 612 x 792 pt; half a point either way passes.
    const QSizeF paper = Printing::pdfPaper(QLocale::system()).size(QPageSize::Point);
    const QSizeF size = PdfTools::pageSize(pdf);
    QVERIFY2(qAbs(size.width() - paper.width()) < 0.5 && qAbs(size.height() - paper.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

// The stub's onPrint hook prints the widget it is handed into a PDF printer through
// Printing::print, so the reference file shows exactly what the print command would put on paper.
void SavePdfTest::printThroughDialog(Screen *screen, const char *command, ScreenId dialog, const QString &pdf)
{
    bool printed = false;
    // Captures printed and pdf by reference; the hook is cleared before this function returns, so
    // it never outlives them.
    m_service->onPrint = [&](QWidget *printing) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(Printing::pdfPaper(QLocale::system()));
        printed = Printing::print(printing, printer, 1).ok;
    };
    screen->findChild<QAction *>(QLatin1String(command))->trigger();
    Screen *printerDialog = m_app->find(dialog);
    QVERIFY(printerDialog);
    // The stub's onPrint runs during this click.
    QTest::mouseClick(printerDialog->findChild<QWidget *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // Cleared so that a later print in the same test does not write over this file.
    m_service->onPrint = {};
    // Only true when the hook actually ran and Printing::print reported ok.
    QVERIFY(printed);
}

// The words are compared in order. One twip is 1/20 pt, that is 0.05 pt, so a tolerance of 0.05 pt
// allows less than one twip of drift at the left and top.
void SavePdfTest::verifySameWords(const QString &saved, const QString &printed)
{
    QCOMPARE(PdfTools::imageCount(saved), PdfTools::imageCount(printed));
    const QList<PdfTools::Word> a = PdfTools::words(saved);
    const QList<PdfTools::Word> b = PdfTools::words(printed);
    // Two empty files would otherwise compare as equal.
    QVERIFY(!a.isEmpty());
    QCOMPARE(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].text, b[i].text);
        QVERIFY2(qAbs(a[i].box.left() - b[i].box.left()) < 0.05 && qAbs(a[i].box.top() - b[i].box.top()) < 0.05,
                 qPrintable(a[i].text));
    }
}

void SavePdfTest::registerPage()
{
    auto *reg = m_app->find<RegisterPage>();
    reg->setCellText(LineMap::OpeningBalance, QStringLiteral("1000"));
    reg->setCellText(LineMap::cell(1, LineMap::Description), QStringLiteral("Alpha"));
    reg->setCellText(LineMap::cell(1, LineMap::Payment), QStringLiteral("25.5"));
    reg->setCellText(LineMap::cell(31, LineMap::Description), QStringLiteral("Omega"));
    // Stopped so that it does not fire during the save and its checks.
    reg->savePromptTimer()->stop();
    // The focus on a control that stays off the paper.
    m_app->frame()->activateWindow();
    // The frame must be active before the focus is set, so the focus is real and the look
    // comparison can check that the save gives it back.
    QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
    QWidget *exitButton = reg->findChild<QWidget *>(QStringLiteral("CommandExit"));
    exitButton->setFocus();
    QCOMPARE(reg->focusWidget(), exitButton);

    saveThroughMenu(reg, "mnuSavePdf", QStringLiteral("Register.pdf"));
    // A QVERIFY failing inside saveThroughMenu returns only from that helper, so the test stops
    // here itself.
    if (QTest::currentTestFailed())
        return;
    const QString pdf = docs(QStringLiteral("Register.pdf"));
    const QString text = PdfTools::text(pdf);
    for (const char *shown : {"Alpha", "Omega", "974.5", "Balance", "Calendar"})
        QVERIFY2(text.contains(QLatin1String(shown)), shown);
    for (const char *hidden : {"EXIT", "Calculator", "Always save this page", "Clear All"})
        QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);

    // The scale: the description column's middle, 1575 + 2685 / 2 twips
    // from the page's left edge, and 30 lines between line 1 and line 31.
    const QList<PdfTools::Word> words = PdfTools::words(pdf);
    const PdfTools::Word *alpha = find(words, QStringLiteral("Alpha"));
    const PdfTools::Word *omega = find(words, QStringLiteral("Omega"));
    QVERIFY(alpha && omega);
    // (Within the few points a text box keeps around its text.)
    const double middle = (1575 + 2685 / 2.0) / 20.0; // points
    QVERIFY2(qAbs(alpha->box.center().x() - middle) < 2.0, qPrintable(QString::number(alpha->box.center().x())));
    QVERIFY2(qAbs(omega->box.center().x() - middle) < 2.0, qPrintable(QString::number(omega->box.center().x())));
    const double lines = (LineMap::line(31).top - LineMap::line(1).top) / 20.0;
    QVERIFY2(qAbs((omega->box.top() - alpha->box.top()) - lines) < 0.8,
             qPrintable(QString::number(omega->box.top() - alpha->box.top())));
    // Two right-aligned cells of line 1 end (4275 + 1080) and (6780 + 1125)
    // twips from the left.
    const PdfTools::Word *payment = find(words, QStringLiteral("25.5"));
    const PdfTools::Word *balance = find(words, QStringLiteral("974.5"));
    QVERIFY(payment && balance);
    // Worked: (7905 - 5355) / 20 = 127.5 pt between the two right edges.
    const double apart = ((6780 + 1125) - (4275 + 1080)) / 20.0;
    QVERIFY2(qAbs((balance->box.right() - payment->box.right()) - apart) < 0.8,
             qPrintable(QString::number(balance->box.right() - payment->box.right())));

    // Exactly what File, "Print" puts on paper.
    const QString printed = docs(QStringLiteral("printed.pdf"));
    printThroughDialog(reg, "mnuPrint", ScreenId::PagePrinterDialog, printed);
    verifySameWords(pdf, printed);
}

void SavePdfTest::bookletSheetAtZeroAndMinusThree()
{
    m_app->hide(ScreenId::Register);
    m_app->show(ScreenId::ShadedSheet);
    // The shaded sheet screen is taken to be a BookletSheet.
    auto *sheet = static_cast<BookletSheet *>(m_app->find(ScreenId::ShadedSheet));
    // Waits until the number box shows the starting setting of 0.
    QTRY_COMPARE(sheet->numberBox()->text(), QStringLiteral("0"));

    saveThroughMenu(sheet, "mnuSavePdf", QStringLiteral("Booklet Sheet.pdf"));
    if (QTest::currentTestFailed())
        return;
    // Renamed so the next save can use the same proposed name without a "replace it?" box, which
    // saveThroughMenu would count as a failure.
    QVERIFY(QFile::rename(docs(QStringLiteral("Booklet Sheet.pdf")), docs(QStringLiteral("at0.pdf"))));
    const QString atZero = docs(QStringLiteral("at0.pdf"));
    const QString text = PdfTools::text(atZero);
    for (const char *shown : {"Fold / Staple", "Down", "Description"})
        QVERIFY2(text.contains(QLatin1String(shown)), shown);
    for (const char *hidden : {"Vezaruzuv", "All Printers feed", "NOTE 1", "Front of Page", "Higher", "Directions"})
        QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);
    // The print command's paper, and what it leaves on the screen for good.
    printThroughDialog(sheet, "mnuPrint", ScreenId::SheetPrinterDialog, docs(QStringLiteral("printed0.pdf")));
    verifySameWords(atZero, docs(QStringLiteral("printed0.pdf")));

    // Three steps down, set with the pointer as a user does: the page and
    // its fold mark as much lower as the calibration table says, the
    // slider's labels where they were.
    sheet->slider()->setValue(13);
    QTest::mouseMove(sheet, Twips::point(1000, 6000));
    QTest::mouseMove(sheet, Twips::point(1000, 6060));
    QTRY_COMPARE(sheet->numberBox()->text(), QStringLiteral("-3"));
    saveThroughMenu(sheet, "mnuSavePdf", QStringLiteral("Booklet Sheet.pdf"));
    if (QTest::currentTestFailed())
        return;
    // Rows 10 and 13 of the shaded table are the settings 0 and -3.
    const OffsetTables::Row row0 = OffsetTables::applyRow(OffsetTables::Sheet::Shaded, 10);
    const OffsetTables::Row row3 = OffsetTables::applyRow(OffsetTables::Sheet::Shaded, 13);
    // 255 twips, that is 12.75 pt, lower on paper.
    QCOMPARE(row3.pageTop - row0.pageTop, 255);
    const struct {
        const char *word;
        int twips;
    } moves[] = {{"Description", row3.pageTop - row0.pageTop}, {"Fold", row3.foldLabel - row0.foldLabel}};
    const QList<PdfTools::Word> zero = PdfTools::words(atZero);
    const QList<PdfTools::Word> minus3 = PdfTools::words(docs(QStringLiteral("Booklet Sheet.pdf")));
    for (const auto &move : moves) {
        const PdfTools::Word *a = find(zero, QLatin1String(move.word));
        const PdfTools::Word *b = find(minus3, QLatin1String(move.word));
        QVERIFY2(a && b, move.word);
        // The measured drop in points against the table's twips / 20, within 0.8 pt.
        QVERIFY2(qAbs((b->box.top() - a->box.top()) - move.twips / 20.0) < 0.8,
                 qPrintable(
                     QStringLiteral("%1 moved %2 pt").arg(QLatin1String(move.word)).arg(b->box.top() - a->box.top())));
    }
    const PdfTools::Word *upAt0 = find(zero, QStringLiteral("Up"));
    const PdfTools::Word *upAt3 = find(minus3, QStringLiteral("Up"));
    QVERIFY(upAt0 && upAt3);
    // Exact equality: the slider's labels do not move with the page.
    QCOMPARE(upAt3->box.top(), upAt0->box.top());

    // The test print: the outline without the page.
    saveThroughMenu(sheet, "mnuSaveTestPdf", QStringLiteral("Booklet Test Print.pdf"));
    if (QTest::currentTestFailed())
        return;
    const QString test = docs(QStringLiteral("Booklet Test Print.pdf"));
    const QString testText = PdfTools::text(test);
    QVERIFY(testText.contains(QLatin1String("Fold / Staple")));
    // No page text on the test print, only the outline.
    QVERIFY(!testText.contains(QLatin1String("Description")));
    QVERIFY(!testText.contains(QLatin1String("Front of Page")));
    printThroughDialog(sheet, "mnuTestPrint", ScreenId::SheetPrinterDialog, docs(QStringLiteral("printedTest.pdf")));
    verifySameWords(test, docs(QStringLiteral("printedTest.pdf")));
}

void SavePdfTest::cover()
{
    m_app->hide(ScreenId::Register);
    m_app->show(ScreenId::ShadedSheet);
    // The cover is reached from the booklet sheet, not shown directly.
    static_cast<BookletSheet *>(m_app->find(ScreenId::ShadedSheet))->showCover();
    auto *cover = m_app->find<CoverSheet>();
    QVERIFY(cover);
    // Text typed into the marker must appear in the PDF.
    cover->marker()->setText(QStringLiteral("Smith 2026"));

    saveThroughMenu(cover, "mnuSavePdf", QStringLiteral("Cover.pdf"));
    if (QTest::currentTestFailed())
        return;
    const QString pdf = docs(QStringLiteral("Cover.pdf"));
    const QString text = PdfTools::text(pdf);
    QVERIFY(text.contains(QLatin1String("Smith 2026")));
    QVERIFY(text.contains(QLatin1String("Fold / Staple")));
    QVERIFY(!text.contains(QLatin1String("RodozAvav")));
    QVERIFY(!text.contains(QLatin1String("All Printers feed")));
    printThroughDialog(cover, "mnuPrint", ScreenId::SheetPrinterDialog, docs(QStringLiteral("printed.pdf")));
    verifySameWords(pdf, docs(QStringLiteral("printed.pdf")));
}

void SavePdfTest::cardSafe()
{
    // Command9 on the Register page opens the card safe.
    m_app->find<RegisterPage>()->findChild<QPushButton *>(QStringLiteral("Command9"))->click();
    auto *safe = m_app->find<CardSafePage>();
    QVERIFY(safe);
    safe->setCellText(1, QStringLiteral("4111-1111-1111-1111"));
    safe->setCellText(2, QStringLiteral("Visa"));

    saveThroughMenu(safe, "mnuSavePdf", QStringLiteral("Card Safe.pdf"));
    if (QTest::currentTestFailed())
        return;
    const QString pdf = docs(QStringLiteral("Card Safe.pdf"));
    const QString text = PdfTools::text(pdf);
    QVERIFY(text.contains(QLatin1String("4111-1111-1111-1111")));
    QVERIFY(text.contains(QLatin1String("Visa")));
    // The card safe's command buttons stay off the paper.
    for (const char *hidden : {"Encrypt", "Decrypt", "Clear", "Exit"})
        QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);
    printThroughDialog(safe, "mnuPrint", ScreenId::PagePrinterDialog, docs(QStringLiteral("printed.pdf")));
    verifySameWords(pdf, docs(QStringLiteral("printed.pdf")));
}

void SavePdfTest::failedWriteSaysWhy()
{
    auto *reg = m_app->find<RegisterPage>();
    const QString folder = docs(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    // Read and search only: no file can be created inside.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const Look before = Look::of(reg);
    MessageBoxSpy boxes;
    FileDialogStub dialogs;
    dialogs.accept(folder + QStringLiteral("/Register.pdf"));
    reg->findChild<QAction *>(QStringLiteral("mnuSavePdf"))->trigger();
    // Write permission is restored so that the next init() can remove the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The PDF was not saved.\n\n")), qPrintable(boxes.last().text));
    QVERIFY2(boxes.last().text.contains(QStringLiteral("read-only")), qPrintable(boxes.last().text));
    // QDir::Hidden also lists dot files, so a partly written temporary file left behind would show
    // here.
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(Look::of(reg) == before);
}

// A disk that takes only part of the PDF: the PDF saved before stays as it
// was, and the box says why.
void SavePdfTest::shortWriteKeepsTheOldPdf()
{
    auto *reg = m_app->find<RegisterPage>();
    QAction *save = reg->findChild<QAction *>(QStringLiteral("mnuSavePdf"));
    // Answers Yes to every box, here only "replace it?".
    MessageBoxSpy boxes(MessageBox::Answer::Yes); // yes, replace it
    FileDialogStub dialogs;
    dialogs.accept(QStringLiteral("March.pdf"));
    save->trigger();
    const QString pdf = docs(QStringLiteral("March.pdf"));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Larger than twice the 4096-byte limit used below, so the second write is surely cut short.
    QVERIFY(good.size() > 8192);
    QCOMPARE(boxes.count(), 0);

    // A changed page, so the second PDF would differ from the first.
    reg->setCellText(LineMap::cell(3, LineMap::Description), QStringLiteral("a later page"));
    {
        // The limit lasts only for this block and is lifted when it closes.
        const HostileFiles::FileSizeLimit limit(4096);
        dialogs.accept(QStringLiteral("March.pdf"));
        save->trigger();
    }
    QCOMPARE(boxes.count(), 2); // "replace it?", then why it was not
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The PDF was not saved.\n\n")), qPrintable(boxes.last().text));
    QVERIFY2(boxes.last().text.contains(QStringLiteral("larger than the system allows")),
             qPrintable(boxes.last().text));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Byte for byte the PDF from the first save.
    QCOMPARE(file.readAll(), good);
    // Only the one file, with no temporary file left beside it.
    QCOMPARE(QDir(documentsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("March.pdf")});
}

// The card safe's PDF holds the card numbers: it is readable by the user
// alone, also when it replaces a file others could read. Other screens'
// PDFs get the usual bits.
void SavePdfTest::cardSafePdfIsTheUsersAlone()
{
    // The permission bits, including the set-id and sticky bits, or -1 when stat fails.
    const auto modeOf = [](const QString &path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    MessageBoxSpy boxes(MessageBox::Answer::Yes); // yes, replace it
    FileDialogStub dialogs;
    dialogs.accept(QStringLiteral("Register.pdf"));
    m_app->find<RegisterPage>()->findChild<QAction *>(QStringLiteral("mnuSavePdf"))->trigger();
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // An ordinary PDF gets 0666 less the umask; for example, umask 022 gives 0644.
    QCOMPARE(modeOf(docs(QStringLiteral("Register.pdf"))), int(0666 & ~mask));

    m_app->find<RegisterPage>()->findChild<QPushButton *>(QStringLiteral("Command9"))->click();
    auto *safe = m_app->find<CardSafePage>();
    QVERIFY(safe);
    safe->setCellText(1, QStringLiteral("4111-1111-1111-1111"));
    QAction *save = safe->findChild<QAction *>(QStringLiteral("mnuSavePdf"));
    dialogs.accept(QStringLiteral("Cards.pdf"));
    save->trigger();
    QCOMPARE(modeOf(docs(QStringLiteral("Cards.pdf"))), 0600);

    // Mode 0644: group and others may read the file about to be replaced with card numbers.
    QVERIFY(QFile::setPermissions(docs(QStringLiteral("Register.pdf")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    dialogs.accept(QStringLiteral("Register.pdf"));
    save->trigger();
    // Replacing the file does not keep its old 0644 mode.
    QCOMPARE(modeOf(docs(QStringLiteral("Register.pdf"))), 0600);
    QVERIFY(PdfTools::text(docs(QStringLiteral("Register.pdf"))).contains(QLatin1String("4111-1111-1111-1111")));
    // Every box raised was a Yes/No question; an error box would have other buttons.
    for (const MessageBox::Request &box : boxes.requests())
        QCOMPARE(box.buttons, MessageBox::Buttons::YesNo); // only "replace it?"
}

void SavePdfTest::namesAndReplacing()
{
    auto *reg = m_app->find<RegisterPage>();
    QAction *save = reg->findChild<QAction *>(QStringLiteral("mnuSavePdf"));
    MessageBoxSpy boxes; // "replace it?" is answered No
    FileDialogStub dialogs;
    // The name has no extension; the file written is March.pdf.
    dialogs.accept(QStringLiteral("March"));
    save->trigger();
    const QString pdf = docs(QStringLiteral("March.pdf"));
    QCOMPARE(PdfTools::pageCount(pdf), 1);
    QCOMPARE(boxes.count(), 0);

    // Cut to 10 bytes, so a replaced file would show a different size.
    QFile::resize(pdf, 10);
    dialogs.accept(QStringLiteral("March"));
    // After the No, the dialog comes back and this cancel ends the save.
    dialogs.cancel(); // back in the dialog after No
    save->trigger();
    // One "replace it?" box, answered No by the spy's default.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().buttons, MessageBox::Buttons::YesNo);
    QCOMPARE(QFileInfo(pdf).size(), 10); // not replaced
}

VANTREL_TEST_MAIN(SavePdfTest)
#include "tst_savepdf.moc"
