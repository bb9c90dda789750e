/*
 * Drives the card safe screen as a user would, through a running program fixture, and checks its
 * layout, its handlers, its file commands and its printing. Each case starts from an emptied
 * documents folder and a fresh Running fixture, and swaps in a dialog stub, a message box spy and
 * a print service stub that queue answers and record each request. Layout cases compare places in
 * twips with fixed tables, and handler cases type, click and double-click into cells and read the
 * texts back. File cases save and open through the menu, then compare the file with the cells.
 * Printing cases follow a request through the page printer dialog and check what the print service
 * received.
 */
#include "cardsafe/gui/cardsafepage.h"
#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/twips.h"
#include "platform/logic/pagestore.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/cardsafefixture.h"
#include "support/printservicestub.h"
#include "support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

using TestSupport::FileDialogStub;
using TestSupport::MessageBoxSpy;
using TestSupport::PrintServiceStub;

namespace {

using Running = TestSupport::CardSafeRun;

QString documents(const QString &name)
{
    return QDir(TestSupport::documentsFolder()).filePath(name);
}

// Truncates, so a shorter content fully replaces a longer old file.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened reads as empty, so a compare with non-empty content also fails when
// the file is gone.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Texts for every cell that a save and open must keep exactly.
CardSafeFile::Texts sampleTexts()
{
    // Each grid cell first gets "cell n"; the lines below then overwrite some of them and set all
    // five titles, so every key from 1 to 160 holds a value.
    CardSafeFile::Texts texts;
    for (int n = 1; n <= CardGrid::GridCellCount; ++n)
        texts[n] = QStringLiteral("cell %1").arg(n);
    texts[1] = QStringLiteral("Visa");
    texts[2] = QStringLiteral("4111 1111 1111 1111");
    texts[3] = QString();                            // empty
    texts[4] = QStringLiteral("  (555) 010-2000  "); // blanks kept
    texts[5] = QStringLiteral("12/29");
    // Accents, other scripts, quotes, a backslash and braces must all come back unchanged from the
    // file.
    texts[6] = QStringLiteral("Bibliothèque — 図書館 \"quoted\" \\ {json}");
    texts[11] = QString(5000, u'7'); // longer than a cell shows
    texts[155] = QString();
    texts[156] = CardGrid::defaultTitle(156); // blanks and line breaks
    // Line breaks and blanks inside a title must survive a save and an open exactly.
    texts[157] = QStringLiteral("Number\r\n\r\n  two lines\r\n");
    texts[158] = QString();
    texts[159] = QStringLiteral("Phone");
    texts[160] = QStringLiteral("    \r\n");
    return texts;
}

} // namespace

class FrmCheck4Test : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void gridLines_data();
    void gridLines();
    void columnTitles_data();
    void columnTitles();
    void commandsAndMenus();
    void enterLeaveAndEnterAgain();
    void fileExitEndsTheProgram();
    void doubleClickEmpties_data();
    void doubleClickEmpties();
    void text9KeyDown_data();
    void text9KeyDown();
    void clear_data();
    void clear();
    void clearWithTheRealQuestion();
    void helpText();
    void saveAndOpenKeepEveryCell();
    void savedFileModes_data();
    void savedFileModes();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void cancelChangesNothing();
    void openRefusesWhatIsNotACardSafeFile_data();
    void openRefusesWhatIsNotACardSafeFile();
    void printHidesThenRestoresTheControls_data();
    void printHidesThenRestoresTheControls();
    void printDispatchFollowsTheRequest();
};

void FrmCheck4Test::init()
{
    // Every case starts with an empty documents folder.
    QDir folder(TestSupport::documentsFolder());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        // Gives the owner write access first, since a case may leave a read-only file behind.
        QFile::setPermissions(folder.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        folder.remove(name);
    }
}

// ------------------------------------------------------------- the screen

void FrmCheck4Test::gridLines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<bool>("white");
    // Expected top of each of the 31 lines, in twips. The gaps are not all equal, so every value
    // is listed.
    const int tops[31] = {990,  1230, 1470, 1710, 1935, 2190, 2415, 2670, 2895, 3150, 3375,
                          3630, 3855, 4110, 4335, 4590, 4815, 5070, 5295, 5550, 5775, 6030,
                          6255, 6510, 6735, 6990, 7215, 7470, 7695, 7950, 8160};
    int first = 1;
    for (int line = 1; line <= 31; ++line, first += 5) {
        QTest::addRow("line %d", line) << line << tops[line - 1] << first << (line % 2 == 0);
    }
}

void FrmCheck4Test::gridLines()
{
    QFETCH(int, line);
    QFETCH(int, top);
    QFETCH(int, firstCell);
    QFETCH(bool, white);
    // The cells that stand off their line or column: cell, left, top.
    const QHash<int, QPair<int, int>> exceptions{
        {10, {8550, 1245}}, {26, {690, 2175}}, {31, {690, 2400}}, {59, {6540, 3630}}, {123, {4560, 6750}},
    };
    // Left edge of each of the five columns, in twips.
    const int lefts[5] = {690, 2550, 4560, 6555, 8550};
    Running run;
    // The system's window colour is the background of text entry, white in
    // the default theme, never the grey of a window's surface.
    const QColor window = QApplication::palette().color(QPalette::Base);
    QVERIFY(window != QApplication::palette().color(QPalette::Window));
    for (int c = 0; c < 5; ++c) {
        const int n = firstCell + c;
        auto *box = run.control<TextBox>(qPrintable(QStringLiteral("Text%1").arg(n)));
        QVERIFY2(box, qPrintable(QStringLiteral("Text%1").arg(n)));
        QCOMPARE(run.safe->cell(n), box);
        const QPair<int, int> place = exceptions.value(n, {lefts[c], top});
        QCOMPARE(Twips::left(box), place.first);
        QCOMPARE(Twips::top(box), place.second);
        QCOMPARE(Twips::width(box), 2000);
        QCOMPARE(Twips::height(box), 285);
        // Odd lines take the system's text-entry colour and even lines plain white, which gives
        // the grid its stripes.
        QCOMPARE(box->palette().color(QPalette::Base), white ? QColor(Qt::white) : window);
        QVERIFY(box->alignment() & Qt::AlignHCenter);
        QVERIFY(box->isVisible());
        QVERIFY(box->text().isEmpty());
        // CardGrid::lineOf must agree with the table's numbering of lines.
        QCOMPARE(CardGrid::lineOf(n), line);
    }
    // No length limit: a long number or note is kept whole.
    auto *box = static_cast<TextBox *>(run.safe->cell(firstCell));
    box->setText(QString(40000, u'9'));
    QCOMPARE(box->text().size(), 40000);
}

void FrmCheck4Test::columnTitles_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QRect>("place"); // left, top, width, height in twips
    QTest::addColumn<QString>("text");
    const QString crlf = QStringLiteral("\r\n");
    auto blanks = [](int n) { return QString(n, u' '); };
    // Each title is a run of blanks, a line break, more blanks, the title and a line break. The
    // Company Name row has no first break and relies on 41 blanks alone to fill the first line.
    QTest::newRow("Card Name") << 156 << QRect(690, 300, 1815, 615)
                               << blanks(39) + crlf + blanks(6) + "Card Name" + crlf;
    QTest::newRow("Account Number") << 157 << QRect(2550, 300, 2000, 615)
                                    << blanks(39) + crlf + blanks(6) + "Account Number" + crlf;
    QTest::newRow("Company Name") << 158 << QRect(4560, 300, 2000, 630) << blanks(41) + "Company Name" + crlf;
    QTest::newRow("Phone Number") << 159 << QRect(6555, 300, 2000, 630)
                                  << blanks(39) + crlf + blanks(3) + "Phone Number" + crlf;
    QTest::newRow("Expiration Date") << 160 << QRect(8550, 285, 2000, 615)
                                     << blanks(39) + crlf + blanks(4) + "Expiration Date" + crlf;
}

void FrmCheck4Test::columnTitles()
{
    QFETCH(int, cell);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    Running run;
    auto *title = run.control<MultiLineTextBox>(qPrintable(QStringLiteral("Text%1").arg(cell)));
    QVERIFY(title);
    QCOMPARE(title->text(), text);
    QCOMPARE(QRect(Twips::left(title), Twips::top(title), Twips::width(title), Twips::height(title)), place);
    QVERIFY(title->alignment() & Qt::AlignHCenter);
    QVERIFY(!title->isReadOnly());

    // The title stands whole on the cell's second line, below a line of
    // blanks: nothing of it is left on the first line.
    QTextDocument *doc = title->document();
    // Asking for the layout makes the block's line layout exist before lineCount and lineAt are
    // read.
    doc->documentLayout(); // lays the text out at the cell's width
    QTextBlock first = doc->begin();
    QTextLayout *layout = first.layout();
    QVERIFY(layout->lineCount() >= 1);
    // The first visual line is cut from the block by its start and length. If it trims to empty,
    // the title text wrapped whole onto a later line.
    const QString firstLine = first.text().mid(layout->lineAt(0).textStart(), layout->lineAt(0).textLength());
    QVERIFY2(firstLine.trimmed().isEmpty(), qPrintable(firstLine));
}

void FrmCheck4Test::commandsAndMenus()
{
    Running run;
    // The page sits in the frame's client area, not as a window of its own.
    QCOMPARE(run.safe->parentWidget(), run.app->frame()->clientArea());
    QCOMPARE(QRect(Twips::left(run.safe), Twips::top(run.safe), Twips::width(run.safe), Twips::height(run.safe)),
             QRect(-45, 300, 15270, 14580));
    QCOMPARE(run.safe->palette().color(QPalette::Window), QColor(Qt::white));

    struct Button {
        const char *name;
        QString caption;
        int top, height;
    };
    const Button buttons[] = {
        {"Command1", "Exit", 300, 930},
        {"ComDecrypt", "Encrypt  File", 1515, 480},
        {"ComDe", "Decrypt  File", 2070, 480},
        {"ComClear", "Clear", 2685, 885},
    };
    // Only point size and boldness are compared below, not the font family.
    const QFont bold12 = Fonts::design(QStringLiteral("MS Sans Serif"), 12, true);
    for (const Button &b : buttons) {
        auto *button = run.control<QPushButton>(b.name);
        QVERIFY2(button, b.name);
        QCOMPARE(button->text(), b.caption);
        QCOMPARE(button->font().pointSizeF(), bold12.pointSizeF());
        QVERIFY(button->font().bold());
        // All four buttons share one left edge and width; only the top and height differ.
        QCOMPARE(QRect(Twips::left(button), Twips::top(button), Twips::width(button), Twips::height(button)),
                 QRect(10935, b.top, 1710, b.height));
        QVERIFY(button->isVisible() && button->isEnabled());
    }

    auto *label = run.control<QLabel>("Labelencrypt");
    QVERIFY(label && label->wordWrap());
    QCOMPARE(QRect(Twips::left(label), Twips::top(label), Twips::width(label), Twips::height(label)),
             QRect(10695, 3915, 2385, 4545));
    QVERIFY(label->autoFillBackground());
    // The label's own background is filled with the system's text-entry colour, not the page's
    // white.
    QCOMPARE(label->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Base));
    const QString text = label->text();
    // After the match with the constant, fixed fragments are checked too, so a change to the
    // constant itself is still caught.
    QCOMPARE(text, CardSafePage::InstructionText);
    QVERIFY(text.startsWith(QStringLiteral("This form is to be used for saving all your imortant ")));
    QVERIFY(text.contains(QStringLiteral("in case your  wallet is stolen")));
    QVERIFY(text.contains(QStringLiteral("done saving it.") + QString(31, u' ')
                          + QStringLiteral("If this file does't open")));
    QVERIFY(text.contains(QStringLiteral("totally unreadable.  Note: Write")));
    QVERIFY(text.endsWith(QStringLiteral("I have no way of retreiving it, if you forget it.")));

    auto *picture = run.control("Picture1");
    QVERIFY(picture);
    QCOMPARE(QRect(Twips::left(picture), Twips::top(picture), Twips::width(picture), Twips::height(picture)),
             QRect(675, 300, 9825, 8175));
    // The backdrop lies under every cell.
    QVERIFY(run.safe->children().indexOf(picture) < run.safe->children().indexOf(run.safe->cell(156)));

    auto *flag = run.control<QPushButton>("Command113");
    QVERIFY(flag && flag->isEnabled() && flag->text().isEmpty());
    QCOMPARE(QRect(Twips::left(flag), Twips::top(flag), Twips::width(flag), Twips::height(flag)),
             QRect(25150, 1680, 135, 1530));
    // The flag button lies beyond the page's width, out of view, yet it must stay enabled.
    QVERIFY(Twips::left(flag) > Twips::width(run.safe));

    // The frame's menu bar shows the card safe's menus.
    QStringList bar;
    for (QAction *a : run.app->frame()->menuBar()->actions())
        bar << a->text();
    // The frame's menu bar shows exactly the card safe's two menus.
    QCOMPARE(bar, (QStringList{"&File", "Huh?"}));
    auto *file = run.safe->findChild<QMenu *>(QStringLiteral("mnuFile"));
    QVERIFY(file);
    QStringList items;
    for (QAction *a : file->actions())
        items << a->objectName() + u'=' + a->text() + u'=' + a->shortcut().toString();
    QCOMPARE(items,
             (QStringList{"mnuOpen=Open=", "mnuSave=Save As=", "mnuPrint=&Print=Ctrl+P",
                          "mnuSavePdf=Save as P&DF...=", "mnuExit=&Exit=Ctrl+E"}));
    // mnuHelp is found on the page although it is not among the File items checked above.
    QVERIFY(run.action("mnuHelp"));
}

void FrmCheck4Test::enterLeaveAndEnterAgain()
{
    Running run; // at the card safe
    MainFrame *frame = run.app->frame();
    // The caption ends in a blank, and the compare requires it.
    QCOMPARE(run.caption(), QStringLiteral("Coffrel "));
    QCOMPARE(frame->widthTwips(), 14500);
    QCOMPARE(frame->heightTwips(), 10710);
    QVERIFY(run.app->find(ScreenId::Register)->isHidden());
    QCOMPARE(run.app->activeChild(), run.safe);

    // Work on the screen: a fact, a title, disabled commands.
    run.safe->setCellText(2, QStringLiteral("4111"));
    run.safe->setCellText(157, QStringLiteral("Number"));
    // (as the file encryption screen does after its commands)
    run.control("ComDe")->setEnabled(false);
    run.control("ComDecrypt")->setEnabled(false);

    QStringList captions;
    connect(frame, &MainFrame::captionChanged, this, [&](const QString &t) { captions << t; });
    // A QPointer turns null once the page is deleted, which shows whether leaving really destroys
    // it.
    QPointer<CardSafePage> old = run.safe;
    // Exit shows the register, and the frame's caption changes twice, in the order listed.
    run.control<QPushButton>("Command1")->click();
    QCOMPARE(captions, (QStringList{"Pemberlux", "Vezaruzuv Ivovavad Erizode"}));
    QVERIFY(!run.app->find(ScreenId::CardSafe));
    QCOMPARE(run.app->activeChild(), run.app->find(ScreenId::Register));
    QVERIFY(run.app->find(ScreenId::Register)->isVisible());
    QCOMPARE(frame->widthTwips(), 13900);
    QCOMPARE(frame->heightTwips(), 10710);
    // The page goes through deferred deletion, so those events must be processed before the
    // pointer can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);

    // The next visit starts from the texts at load.
    captions.clear();
    // Entering again builds a new page, so the edited cell, the edited title and the disabled
    // buttons are all gone.
    run.enterCardSafe();
    QCOMPARE(captions, (QStringList{"Coffrel", "Coffrel "}));
    QVERIFY(run.safe);
    QVERIFY(run.safe->cellText(2).isEmpty());
    QCOMPARE(run.safe->cellText(157), CardGrid::defaultTitle(157));
    for (const char *name : {"Command1", "ComDecrypt", "ComDe", "ComClear", "Labelencrypt"})
        QVERIFY2(run.control(name)->isVisible() && run.control(name)->isEnabled(), name);
    QVERIFY(run.control("Command113")->isEnabled());
}

void FrmCheck4Test::fileExitEndsTheProgram()
{
    Running run;
    MessageBoxSpy boxes;
    QSignalSpy ended(run.app.get(), &App::programEnded);
    run.safe->setCellText(1, QStringLiteral("unsaved"));
    run.action("mnuExit")->trigger();
    // Exit from the menu ends the program at once, removes the register and asks nothing, even
    // with an unsaved cell.
    QCOMPARE(ended.count(), 1);
    QVERIFY(run.app->hasEnded());
    QVERIFY(!run.app->find(ScreenId::Register));
    QCOMPARE(boxes.count(), 0); // nothing asked
}

// ---------------------------------------------------------------- handlers

void FrmCheck4Test::doubleClickEmpties_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("emptied");
    // Each title cell, Text7 and Text9 empty on a double-click; Text1 and Text8 keep their text.
    for (int n = 156; n <= 160; ++n)
        QTest::addRow("Text%d", n) << n << true;
    QTest::newRow("Text7") << 7 << true;
    QTest::newRow("Text9") << 9 << true;
    QTest::newRow("Text8 keeps its text") << 8 << false;
    QTest::newRow("Text1 keeps its text") << 1 << false;
}

void FrmCheck4Test::doubleClickEmpties()
{
    QFETCH(int, cell);
    QFETCH(bool, emptied);
    Running run;
    QWidget *widget = run.safe->cell(cell);
    // A title is a multi-line box whose mouse events reach its viewport, so the double-click
    // targets the viewport. Titles already hold their default text, while a grid cell is given
    // text first so that something can be emptied.
    if (CardGrid::isTitle(cell))
        widget = static_cast<MultiLineTextBox *>(widget)->viewport();
    else
        run.safe->setCellText(cell, QStringLiteral("Amex 3782"));
    const QString before = run.safe->cellText(cell);
    QVERIFY(!before.isEmpty());
    QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCOMPARE(run.safe->cellText(cell), emptied ? QString() : before);
}

void FrmCheck4Test::text9KeyDown_data()
{
    QTest::addColumn<QString>("text9");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text10");
    // With Text1 at 12 and Text7 at 30, any key-down while Text9 is "+" writes 12 + 30 = 42 into
    // Text10.
    QTest::newRow("plus, arrow key") << "+" << int(Qt::Key_Left) << "42";
    QTest::newRow("plus, a digit typed") << "+" << int(Qt::Key_5) << "42";
    QTest::newRow("plus, backspace") << "+" << int(Qt::Key_Backspace) << "42";
    // The sum depends on Text9 before the key lands. It was empty, so Text10 keeps "old", yet the
    // "+" typed now brings the second check below into play.
    QTest::newRow("empty, plus typed") << "" << int(Qt::Key_Plus) << "old";
    QTest::newRow("plus and more") << "+5" << int(Qt::Key_Left) << "old";
    QTest::newRow("other text") << "12" << int(Qt::Key_Left) << "old";
}

void FrmCheck4Test::text9KeyDown()
{
    QFETCH(QString, text9);
    QFETCH(int, key);
    QFETCH(QString, text10);
    Running run;
    run.safe->setCellText(1, QStringLiteral("12"));
    run.safe->setCellText(7, QStringLiteral("30"));
    run.safe->setCellText(9, text9);
    run.safe->setCellText(10, QStringLiteral("old"));
    QWidget *box9 = run.safe->cell(9);
    QTest::keyClick(box9, Qt::Key(key));
    QCOMPARE(run.safe->cellText(10), text10);
    if (run.safe->cellText(9) == u"+") {
        // Every key-down while Text9 is still "+" adds again.
        run.safe->setCellText(1, QStringLiteral("1.5"));
        QTest::keyClick(box9, Qt::Key_Right);
        QCOMPARE(run.safe->cellText(10), QStringLiteral("31.5"));
    }
}

void FrmCheck4Test::clear_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps the titles") << false;
    QTest::newRow("Yes empties the titles too") << true;
}

void FrmCheck4Test::clear()
{
    QFETCH(bool, yes);
    Running run;
    const CardSafeFile::Texts texts = sampleTexts();
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        run.safe->setCellText(n, texts[n]);
    MessageBoxSpy boxes;
    // The answer is queued before the click, so the spy gives it to the question that Clear asks.
    boxes.queue(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    run.control<QPushButton>("ComClear")->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Do you want to Clear Column titles too?"));
    QCOMPARE(boxes.last().title, QStringLiteral("Vantrel"));
    QVERIFY(boxes.last().buttons == MessageBox::Buttons::YesNo);
    // Grid cells are emptied whatever the answer; the titles are emptied only on Yes.
    for (int n = 1; n <= CardGrid::GridCellCount; ++n)
        QVERIFY2(run.safe->cellText(n).isEmpty(), qPrintable(QString::number(n)));
    for (int n = CardGrid::FirstTitle; n <= CardGrid::CellCount; ++n)
        QCOMPARE(run.safe->cellText(n), yes ? QString() : texts[n]);
}

void FrmCheck4Test::clearWithTheRealQuestion()
{
    Running run;
    run.safe->setCellText(3, QStringLiteral("Discover"));
    QString asked;
    // A zero-time timer runs once the modal box's own event loop is running, since the click
    // blocks until the box closes.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        asked = box->text();
        // Tries the Alt+Y mnemonic first, then clicks Yes if the box is still open, so the case
        // cannot hang on the box.
        QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier); // "&Yes"
        if (box->isVisible())
            box->button(QMessageBox::Yes)->click();
    });
    run.control<QPushButton>("ComClear")->click();
    QCOMPARE(asked, QStringLiteral("Do you want to Clear Column titles too?"));
    QVERIFY(run.safe->cellText(3).isEmpty());
    // Yes also empties the titles, Text156 among them.
    QVERIFY(run.safe->cellText(156).isEmpty());
}

void FrmCheck4Test::helpText()
{
    Running run;
    MessageBoxSpy boxes;
    run.action("mnuHelp")->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Vantrel"));
    QVERIFY(boxes.last().buttons == MessageBox::Buttons::Ok);
    // The help text is compared whole, including its leading blank and its CRLF paragraph break.
    QCOMPARE(boxes.last().text,
             QStringLiteral(" 1. If this does not print good, your print settings might have to be "
                            "changed. Best results are on a Laser Printer with a good Toner "
                            "Cartridge.\r\n\r\n2. It would be a good idea to save your Coffrel to "
                            "your flash Drive so it will be with you all the time. Also, if your "
                            "Harddrive crashes, you will still have your Coffrel."));
}

// ------------------------------------------------------------------- files

void FrmCheck4Test::saveAndOpenKeepEveryCell()
{
    Running run;
    const CardSafeFile::Texts texts = sampleTexts();
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        run.safe->setCellText(n, texts[n]);

    FileDialogStub dialogs;
    MessageBoxSpy boxes;
    // Accepts the dialog's own suggested name, "CreditCard". The file then appears as
    // CreditCard.ccf in the documents folder, so the save adds the extension.
    dialogs.acceptPreset();
    run.action("mnuSave")->trigger();
    QCOMPARE(dialogs.count(), 1);
    const CommonDialog::Request save = dialogs.last();
    QVERIFY(save.save);
    QCOMPARE(save.title, QStringLiteral("Save ccf (CreditCard) files only"));
    QCOMPARE(QFileInfo(save.fileName).fileName(), QStringLiteral("CreditCard"));
    QCOMPARE(save.filters.size(), 3);
    QCOMPARE(save.filters[0].description, QStringLiteral("CreditCard files (*.ccf)"));
    QCOMPARE(save.filters[0].pattern, QStringLiteral("*.ccf"));
    QCOMPARE(save.filters[1].description, QStringLiteral("text files (*.Doc)"));
    QCOMPARE(save.filters[2].description, QStringLiteral("All files(*.*)"));
    // A successful save shows exactly one box, the reminder to encrypt.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Don't forget to Encrypt this file when your done saving it."));
    QCOMPARE(boxes.last().title, QStringLiteral("Vantrel"));

    // The file holds exactly the 160 keys.
    const QString path = documents(QStringLiteral("CreditCard.ccf"));
    PageStore page;
    QVERIFY(PageFile::load(path, page).ok);
    // 160 keys, Name1 to Name160, each holding its cell's text unchanged.
    QCOMPARE(page.size(), 160);
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        QCOMPARE(page.readProperty(QStringLiteral("Name%1").arg(n)).value_or("(missing)"), texts[n]);

    // Everything away, then back from the file.
    boxes.queue(MessageBox::Answer::Yes);
    run.safe->clearGrid();
    dialogs.accept(path);
    run.action("mnuOpen")->trigger();
    const CommonDialog::Request open = dialogs.last();
    QVERIFY(!open.save);
    QCOMPARE(open.title, QStringLiteral("CreditCard files only"));
    // The open dialog starts with no file name, unlike the save dialog.
    QVERIFY(open.fileName.isEmpty());
    QCOMPARE(open.filters.size(), 3);
    QCOMPARE(open.filters[0].description, QStringLiteral("CreditCard files (*.ccf)"));
    QCOMPARE(open.filters[1].description, QStringLiteral("text files (*.txt)"));
    QCOMPARE(open.filters[1].pattern, QStringLiteral("*.txt"));
    QCOMPARE(open.filters[2].pattern, QStringLiteral("*.*"));
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        QCOMPARE(run.safe->cellText(n), texts[n]);
    QCOMPARE(boxes.count(), 2); // the Clear question only: an open says nothing
}

void FrmCheck4Test::savedFileModes_data()
{
    QTest::addColumn<int>("existingMode"); // 0: no file yet
    QTest::addColumn<int>("expectedMode");
    QTest::newRow("new file") << 0 << 0600;
    QTest::newRow("replaced file keeps its bits") << 0640 << 0640;
}

void FrmCheck4Test::savedFileModes()
{
    QFETCH(int, existingMode);
    QFETCH(int, expectedMode);
    const QString path = documents(QStringLiteral("cards.ccf"));
    if (existingMode) {
        writeFile(path, "old");
        // chmod after writing sets the exact mode, whatever the process mask allows.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
    }
    Running run;
    run.safe->setCellText(2, QStringLiteral("5500 0000 0000 0004"));
    FileDialogStub dialogs;
    MessageBoxSpy boxes;
    // Saving over an existing file asks first, and Yes lets it go ahead.
    if (existingMode)
        boxes.queue(MessageBox::Answer::Yes); // replace it
    dialogs.accept(path);
    run.action("mnuSave")->trigger();
    // The reminder as the last box shows that the save went through.
    QCOMPARE(boxes.last().text, CardSafePage::SaveReminder);

    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), expectedMode);
    QVERIFY(readFile(path).contains("5500 0000 0000 0004"));
}

void FrmCheck4Test::failedSaveIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("folder missing") << "no such folder/cards.ccf" << "folder does not exist";
    QTest::newRow("read-only file") << "locked.ccf" << "read-only";
    // clang-format on
    // More than a card-safe file may hold is never written: it could not be
    // opened again. (A control character takes six bytes in the file.)
    // clang-format off
    QTest::newRow("too large to open again") << "large.ccf" << "16 MiB";
    // clang-format on
}

void FrmCheck4Test::failedSaveIsReported()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = documents(name);
    if (name == u"locked.ccf") {
        writeFile(path, "kept");
        // Leaves the owner read access only, so writing the file fails.
        QFile::setPermissions(path, QFile::ReadOwner);
    }
    Running run;
    run.safe->setCellText(1, QStringLiteral("Visa"));
    // 159 cells of 20000 control characters at six bytes each make 159 × 20000 × 6 = 19,080,000
    // bytes, over 16 MiB (16,777,216 bytes).
    if (name == u"large.ccf") {
        for (int n = 2; n <= CardGrid::CellCount; ++n)
            run.safe->setCellText(n, QString(20000, QChar(0x01)));
    }
    FileDialogStub dialogs;
    // Yes answers any question about replacing a file, so the save is tried to its end.
    MessageBoxSpy boxes(MessageBox::Answer::Yes); // yes, replace it
    dialogs.accept(path);
    run.action("mnuSave")->trigger();
    // One box: the reason, and no reminder to encrypt a file that was not saved.
    const QList<MessageBox::Request> shown = boxes.requests();
    QCOMPARE(shown.last().icon, MessageBox::Icon::Critical);
    QVERIFY2(shown.last().text.contains(reason), qPrintable(shown.last().text));
    for (const MessageBox::Request &r : shown)
        QVERIFY(r.text != CardSafePage::SaveReminder);
    if (name == u"locked.ccf")
        QCOMPARE(readFile(path), QByteArray("kept"));
    else
        QVERIFY(!QFileInfo::exists(path));
    // A failed save leaves the cells as they were.
    QCOMPARE(run.safe->cellText(1), QStringLiteral("Visa"));
}

void FrmCheck4Test::cancelChangesNothing()
{
    Running run;
    run.safe->setCellText(1, QStringLiteral("Visa"));
    FileDialogStub dialogs;
    MessageBoxSpy boxes;
    dialogs.cancel();
    run.action("mnuSave")->trigger();
    dialogs.cancel();
    run.action("mnuOpen")->trigger();
    // Both dialogs were shown, but cancelling either one brings no box, no file and no change to
    // the cells or titles.
    QCOMPARE(dialogs.count(), 2);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(QDir(TestSupport::documentsFolder()).entryList(QDir::Files).isEmpty());
    QCOMPARE(run.safe->cellText(1), QStringLiteral("Visa"));
    QCOMPARE(run.safe->cellText(156), CardGrid::defaultTitle(156));
}

void FrmCheck4Test::openRefusesWhatIsNotACardSafeFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // 2048 bytes from a fixed formula, the same on every run.
    QByteArray encrypted;
    for (int i = 0; i < 2048; ++i)
        encrypted += char((i * 73 + 11) % 256);
    QTest::addColumn<QString>("reason");
    QTest::newRow("random bytes") << "CreditCard.ccf" << encrypted << "not a page file";
    // The same bytes after a fixed header must be reported as encrypted, not merely as not a page
    // file.
    QTest::newRow("encrypted card-safe file")
        << "Cards.ccf" << QByteArray("VANTREL\x1a") + encrypted << "it is encrypted";
    QTest::newRow("text file") << "notes.txt" << QByteArray("Visa 4111\r\nAmex 3782\r\n") << "not a page file";
    // The content reads as a page, yet it still lacks the full set of card-safe keys.
    QTest::newRow("page of other keys") << "other.ccf" << QByteArray("{\"Name1\": \"x\"}") << "not a card-safe file";
    // Empty content means the file is never written, so the path does not exist.
    QTest::newRow("missing file") << "gone.ccf" << QByteArray() << "does not exist";
}

void FrmCheck4Test::openRefusesWhatIsNotACardSafeFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = documents(name);
    if (!content.isEmpty())
        writeFile(path, content);
    Running run;
    const CardSafeFile::Texts texts = sampleTexts();
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        run.safe->setCellText(n, texts[n]);
    FileDialogStub dialogs;
    MessageBoxSpy boxes;
    dialogs.accept(path);
    run.action("mnuOpen")->trigger();
    // One box says why, naming the file.
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The file was not opened.\n\n")),
             qPrintable(boxes.last().text));
    QVERIFY2(boxes.last().text.contains(reason), qPrintable(boxes.last().text));
    // The message names the file with the platform's own separators.
    QVERIFY2(boxes.last().text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes.last().text));
    // A refused open leaves every cell as it was, and the file's bytes are not touched.
    QCOMPARE(run.safe->texts(), texts);
    if (!content.isEmpty())
        QCOMPARE(readFile(path), content);
    // A save right after it works.
    dialogs.accept(documents(QStringLiteral("after.ccf")));
    run.action("mnuSave")->trigger();
    QCOMPARE(CardSafeFile::load(documents(QStringLiteral("after.ccf"))).texts, texts);
}

// ----------------------------------------------------------------- printing

void FrmCheck4Test::printHidesThenRestoresTheControls_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Print") << "cmdPrint";
    QTest::newRow("Cancel") << "cmdCancel";
    QTest::newRow("no printer installed") << "";
}

void FrmCheck4Test::printHidesThenRestoresTheControls()
{
    QFETCH(QString, ending);
    // An empty ending stands for a machine with no printer installed; otherwise there is a single
    // default printer.
    const QStringList printers = ending.isEmpty() ? QStringList() : QStringList{"Laser"};
    PrintServiceStub service(printers, printers.value(0));
    MessageBoxSpy boxes;
    Running run;
    const QStringList hidden{"Command1", "ComDecrypt", "ComDe", "ComClear", "Labelencrypt"};
    auto *flag = run.control<QPushButton>("Command113");
    auto *registerFlag = run.app->find(ScreenId::Register)->findChild<QPushButton *>(QStringLiteral("Command113"));
    QVERIFY(registerFlag);
    run.safe->setCellText(2, QStringLiteral("4111 1111 1111 1111"));

    // Ctrl+P, as the user asks for it.
    MainFrame *frame = run.app->frame();
    frame->activateWindow();
    // The Ctrl+P shortcut only fires while the frame is the active window.
    QVERIFY(QTest::qWaitForWindowActive(frame));
    // The key goes to a cell, so the shortcut is resolved through the focused page.
    QTest::keyClick(run.safe->cell(1), Qt::Key_P, Qt::ControlModifier);

    if (ending.isEmpty()) {
        // No dialog: the request ends at once.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("No Printer Available!"));
        QVERIFY(!run.app->find(ScreenId::PagePrinterDialog));
    } else {
        Screen *dialog = run.app->find(ScreenId::PagePrinterDialog);
        QVERIFY(dialog && dialog->isVisible());
        for (const QString &name : hidden)
            QVERIFY2(run.control(qPrintable(name))->isHidden(), qPrintable(name));
        // Only the card safe's own flag is disabled; the register's button of the same name is
        // left alone.
        QVERIFY(!flag->isEnabled());
        QVERIFY(registerFlag->isEnabled());
        // The menu still works while the request is pending.
        run.action("mnuHelp")->trigger();
        QCOMPARE(boxes.last().text, CardSafePage::HelpText);
        QTest::mouseClick(dialog->findChild<QWidget *>(ending), Qt::LeftButton);
    }
    // Processes the deferred deletion of the closed dialog before checking that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (ending == u"cmdPrint") {
        // The card safe's image went to paper, without the commands.
        QCOMPARE(service.count(), 1);
        // The job carries the printing screen's name and the controls that were visible.
        QCOMPARE(service.last().screenName, QStringLiteral("frmCheck4"));
        QVERIFY(service.last().shown.contains(QStringLiteral("Text2")));
        QVERIFY(service.last().shown.contains(QStringLiteral("Text156")));
        // The hidden commands and the label are missing from the printed image.
        for (const QString &name : hidden)
            QVERIFY2(!service.last().shown.contains(name), qPrintable(name));
    } else {
        QCOMPARE(service.count(), 0);
    }
    // Back to a usable screen.
    QVERIFY(!run.app->find(ScreenId::PagePrinterDialog));
    // Whatever the ending, the flag is enabled again and the hidden controls are shown.
    QVERIFY(flag->isEnabled());
    for (const QString &name : hidden)
        QVERIFY2(run.control(qPrintable(name))->isVisible(), qPrintable(name));
}

// Print the card safe, leave it, then print the register: the register prints.
void FrmCheck4Test::printDispatchFollowsTheRequest()
{
    PrintServiceStub service({"Laser"}, "Laser");
    Running run;
    run.action("mnuPrint")->trigger();
    QTest::mouseClick(run.app->find(ScreenId::PagePrinterDialog)->findChild<QWidget *>("cmdPrint"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run.control<QPushButton>("Command1")->click();
    Screen *reg = run.app->find(ScreenId::Register);
    QVERIFY(reg->isVisible());
    reg->findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
    QTest::mouseClick(run.app->find(ScreenId::PagePrinterDialog)->findChild<QWidget *>("cmdPrint"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Two jobs in request order, each named by the screen that asked, so the second print did not
    // go to the card safe that was left.
    QCOMPARE(service.count(), 2);
    QCOMPARE(service.jobs()[0].screenName, QStringLiteral("frmCheck4"));
    QCOMPARE(service.jobs()[1].screenName, QStringLiteral("frmCheck2"));
    QCOMPARE(service.jobs()[0].title, QStringLiteral("Card Safe"));
    QCOMPARE(service.jobs()[1].title, QStringLiteral("Register"));
}

VANTREL_TEST_MAIN(FrmCheck4Test)
#include "tst_cardsafepage.moc"
