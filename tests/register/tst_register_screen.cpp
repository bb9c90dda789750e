// The register screen as it is created: every cell, the header, the commands,
// and the frame settings, help and exits of the screen.
#include "platform/gui/controls.h"
#include "platform/gui/twips.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace TestSupport;

// Each test builds its own App with the Register screen shown. Positions and sizes are read back
// in twips through the Twips helpers, so each expected number is a design value.
class RegisterScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void lineCells_data();
    void lineCells();
    void headerCells_data();
    void headerCells();
    void everyCellExistsOnce();
    void commands_data();
    void commands();
    void hiddenAndTimer();
    void activationSetsFrame();
    void instructionWrittenAtEveryActivation();
    void help();
    void escapeClearsAndAltSSaves();
    void programEnds_data();
    void programEnds();

private:
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    std::unique_ptr<App> m_app;
};

void RegisterScreenTest::init()
{
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    QVERIFY(reg());
}

void RegisterScreenTest::cleanup()
{
    m_app.reset();
}

void RegisterScreenTest::lineCells_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("shaded");
    QTest::addColumn<QList<int>>("cells");
    // Written out again from the page's map, so a slip in either shows.
    const int tops[] = {765,  1005, 1245, 1485, 1710, 1965, 2190, 2445, 2670, 2925, 3150, 3405, 3630, 3885, 4110, 4365,
                        4590, 4845, 5070, 5325, 5550, 5805, 6030, 6285, 6510, 6765, 6990, 7245, 7470, 7725, 7935};
    const QList<QList<int>> irregular = {{2, 3, 4, 5, 7, 9, 10},       {12, 13, 14, 15, 17, 19, 20},
                                         {22, 23, 24, 25, 27, 29, 30}, {32, 33, 34, 35, 37, 39, 40},
                                         {6, 8, 11, 16, 18, 21, 26},   {28, 31, 36, 38, 41, 42, 43}};
    for (int line = 1; line <= 31; ++line) {
        QList<int> cells;
        if (line <= 6) {
            cells = irregular[line - 1];
        } else {
            const int first = 44 + 7 * (line - 7);
            for (int c = 0; c < 7; ++c)
                cells << first + c;
            if (line == 29)
                cells = {198, 199, 201, 202, 203, 204, 205};
            else if (line >= 30)
                for (int &n : cells)
                    ++n; // 200 is skipped
        }
        // Even lines are the shaded ones.
        QTest::addRow("line %d", line) << line << tops[line - 1] << (line % 2 == 0) << cells;
    }
}

// The columns table gives each column's left edge, width and horizontal alignment in twips,
// indexed by column position from 0 to 6. Only the first column is 285 twips high; the others are
// 240. LineMap::place must map each cell number back to the same line and column, so the numbering
// is checked in both directions.
void RegisterScreenTest::lineCells()
{
    QFETCH(int, line);
    QFETCH(int, top);
    QFETCH(bool, shaded);
    QFETCH(QList<int>, cells);
    struct Column {
        int left, width;
        Qt::Alignment alignment;
    };
    const Column columns[] = {{120, 555, Qt::AlignHCenter},   {690, 870, Qt::AlignHCenter},
                              {1575, 2685, Qt::AlignHCenter}, {4275, 1080, Qt::AlignRight},
                              {5385, 1080, Qt::AlignRight},   {6495, 270, Qt::AlignHCenter},
                              {6780, 1125, Qt::AlignRight}};
    for (int c = 0; c < 7; ++c) {
        const int n = cells[c];
        // The box is found by object name rather than through reg()->cell, so the widget names are
        // checked independently of the page's own lookup.
        auto *box = qobject_cast<TextBox *>(reg()->findChild<QWidget *>(QStringLiteral("Text%1").arg(n)));
        QVERIFY2(box, qPrintable(QStringLiteral("Text%1").arg(n)));
        QCOMPARE(Twips::left(box), columns[c].left);
        QCOMPARE(Twips::top(box), top);
        QCOMPARE(Twips::width(box), columns[c].width);
        QCOMPARE(Twips::height(box), c == 0 ? 285 : 240);
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, columns[c].alignment);
        QCOMPARE(box->palette().color(QPalette::Base), shaded ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white));
        QVERIFY(box->text().isEmpty());
        const LineMap::Place place = LineMap::place(n);
        QCOMPARE(place.line, line);
        QCOMPARE(int(place.column), c);
    }
}

// Each row gives a header cell's place in twips, its horizontal alignment, whether it is a
// multi-line box, and its default text. The texts use CRLF line ends and leading spaces to
// position the words. Text1 is the opening balance: a single-line, right-aligned cell that starts
// empty.
void RegisterScreenTest::headerCells_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<QString>("text");
    const QString crlf = QStringLiteral("\r\n");
    QTest::newRow("Text225") << 225 << QRect(135, 120, 525, 615) << int(Qt::AlignHCenter) << true
                             << QStringLiteral(" Chk.\r\n No.\r\n");
    QTest::newRow("Text224") << 224 << QRect(690, 120, 870, 615) << int(Qt::AlignHCenter) << true
                             << QString(20, u' ') + QStringLiteral("Date") + crlf;
    QTest::newRow("Text223") << 223 << QRect(1560, 120, 2715, 630) << int(Qt::AlignLeft) << true
                             << QString(44, u' ') + crlf + QString(9, u' ')
            + QStringLiteral("Description of Transaction") + crlf;
    QTest::newRow("Text222") << 222 << QRect(4275, 120, 1110, 630) << int(Qt::AlignLeft) << true
                             << QStringLiteral("   Payment / \r\n      Debit\r\n");
    QTest::newRow("Text221") << 221 << QRect(5385, 120, 1080, 615) << int(Qt::AlignLeft) << true
                             << QStringLiteral("    Deposit / \r\n     Credit\r\n");
    QTest::newRow("Text200") << 200 << QRect(6480, 120, 285, 615) << int(Qt::AlignHCenter) << true
                             << QStringLiteral("+\r\n-\r\n");
    QTest::newRow("Text220") << 220 << QRect(6780, 120, 1140, 255) << int(Qt::AlignHCenter) << false
                             << QStringLiteral("Balance");
    QTest::newRow("Text1") << 1 << QRect(6780, 375, 1140, 345) << int(Qt::AlignRight) << false << QString();
}

void RegisterScreenTest::headerCells()
{
    QFETCH(int, cell);
    QFETCH(QRect, place);
    QFETCH(int, alignment);
    QFETCH(bool, multiLine);
    QFETCH(QString, text);
    QWidget *widget = reg()->cell(cell);
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), QStringLiteral("Text%1").arg(cell));
    QCOMPARE(QRect(Twips::left(widget), Twips::top(widget), Twips::width(widget), Twips::height(widget)), place);
    QCOMPARE(reg()->cellText(cell), text);
    if (multiLine) {
        auto *box = qobject_cast<MultiLineTextBox *>(widget);
        QVERIFY(box);
        QCOMPARE(int(box->alignment() & Qt::AlignHorizontal_Mask), alignment);
        // Line breaks show as such and the very same text comes back.
        QCOMPARE(box->document()->blockCount(), text.count(QStringLiteral("\r\n")) + 1);
        box->setText(text);
        QCOMPARE(box->text(), text);
    } else {
        auto *box = qobject_cast<TextBox *>(widget);
        QVERIFY(box);
        QCOMPARE(int(box->alignment() & Qt::AlignHorizontal_Mask), alignment);
    }
    // The sign header keeps a 9.75 pt font and a white background.
    if (cell == 200) {
        QCOMPARE(widget->font().pointSizeF(), 9.75);
        QCOMPARE(widget->palette().color(QPalette::Base), QColor(Qt::white));
    }
}

// Each of Text1 to Text225 must be a single child, and it must be the same widget that cell(n)
// returns. There must be nothing past 225. Picture1 is the panel behind the page.
void RegisterScreenTest::everyCellExistsOnce()
{
    for (int n = 1; n <= 225; ++n) {
        const auto found = reg()->findChildren<QWidget *>(QStringLiteral("Text%1").arg(n));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first(), reg()->cell(n));
    }
    QVERIFY(!reg()->findChild<QWidget *>(QStringLiteral("Text226")));
    auto *panel = reg()->findChild<QWidget *>(QStringLiteral("Picture1"));
    QVERIFY(panel);
    QCOMPARE(QRect(Twips::left(panel), Twips::top(panel), Twips::width(panel), Twips::height(panel)),
             QRect(135, 135, 7800, 8055));
}

// Each row gives a button's object name, caption, top, height and font size in points. All buttons
// share left 8085 and width 1500, which commands checks. Only CommandExit uses 12 pt.
void RegisterScreenTest::commands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("points");
    // clang-format off
    QTest::newRow("CommandExit") << "CommandExit" << "EXIT" << 1275 << 735 << 12.0;
    QTest::newRow("Comcheck") << "Comcheck" << "Blank Vezaruzuv Ivovavad Erizode" << 2040 << 1080 << 9.75;
    QTest::newRow("Command9") << "Command9" << "Important  Information Encripted Safe" << 3150 << 1125 << 9.75;
    QTest::newRow("Command11") << "Command11" << "Clear All Text Boxes to start a new page" << 4305 << 1095 << 9.75;
    // The & makes Alt+S the access key, which escapeClearsAndAltSSaves presses.
    QTest::newRow("Command10") << "Command10" << "&Save this page when Full" << 5415 << 945 << 9.75;
    QTest::newRow("Command12") << "Command12" << "Calculator" << 6390 << 720 << 9.75;
    QTest::newRow("Command105") << "Command105" << "Calendar" << 7155 << 720 << 9.75;
    // clang-format on
}

void RegisterScreenTest::commands()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, top);
    QFETCH(int, height);
    QFETCH(double, points);
    auto *button = reg()->findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(QRect(Twips::left(button), Twips::top(button), Twips::width(button), Twips::height(button)),
             QRect(8085, top, 1500, height));
    QVERIFY(button->font().bold());
    QCOMPARE(button->font().pointSizeF(), points);
    QVERIFY(button->isVisible());
}

// Command113 is enabled but placed 25125 twips from the left, outside the page's rect, so it
// cannot be seen. Timer1 belongs to the page, has a 1500 ms interval and is not running once the
// screen is shown.
void RegisterScreenTest::hiddenAndTimer()
{
    auto *flag = reg()->findChild<QPushButton *>(QStringLiteral("Command113"));
    QVERIFY(flag);
    QVERIFY(flag->isEnabled());
    QCOMPARE(Twips::left(flag), 25125);
    QVERIFY(!flag->geometry().intersects(reg()->rect())); // outside the visible area
    auto *timer = reg()->findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 1500);
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->parent(), reg());

    struct L {
        const char *name;
        QRect place;
    };
    const L labels[] = {{"Label3", {8040, 300, 1635, 210}},
                        {"Label1", {8040, 540, 1635, 240}},
                        {"Label2", {8040, 795, 1635, 330}},
                        {"Label4", {9765, 1290, 2640, 6915}}};
    for (const L &l : labels) {
        auto *label = reg()->findChild<QLabel *>(QString::fromLatin1(l.name));
        QVERIFY(label);
        QCOMPARE(QRect(Twips::left(label), Twips::top(label), Twips::width(label), Twips::height(label)), l.place);
    }
    auto *label4 = reg()->findChild<QLabel *>(QStringLiteral("Label4"));
    QCOMPARE(label4->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    QVERIFY(label4->font().bold());

    // Menus in the frame's menu bar while the register is in front.
    QMenuBar *bar = m_app->frame()->menuBar();
    QStringList top;
    for (QAction *a : bar->actions())
        top << a->text();
    QCOMPARE(top, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("Huh?")}));
    const QList<QAction *> items = bar->actions().first()->menu()->actions();
    QStringList names, texts, keys;
    for (QAction *a : items) {
        names << a->objectName();
        texts << a->text();
        keys << a->shortcut().toString();
    }
    QCOMPARE(names,
             (QStringList{"mnuOpen", "mnuOpenBackup", "mnuRecover", "mnuSaveFile", "mnuSave", "mnuExportCsv",
                          "mnuExportXlsx", "mnuImportStatement", "mnuReconcile", "mnuRecurring", "mnuPrint",
                          "mnuSavePdf", "mnuExit"}));
    // Each item's access key is its own within the menu.
    QCOMPARE(texts,
             (QStringList{"&Open", "Open an Earlier &Version...", "Recover &Unsaved Changes...", "&Save", "Save &As",
                          "E&xport as CSV...", "Export as Spreads&heet...", "&Import Bank Statement...",
                          "&Reconcile...", "Recurring &Lines...", "&Print", "Save as P&DF...", "&Exit"}));
    QCOMPARE(keys,
             (QStringList{"Ctrl+O", "", "", "Ctrl+S", "", "", "", "", "Ctrl+Shift+R", "", "Ctrl+P", "", "Ctrl+E"}));
    const QList<QAction *> edit = bar->actions().at(1)->menu()->actions();
    QStringList editNames;
    // Separators are recorded as "-" so that their positions are checked too. Because separators
    // sit at indexes 2 and 5, the items checked below are 0, 1, 3, 4, 6 and 7.
    for (QAction *a : edit)
        editNames << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(editNames,
             (QStringList{"mnuUndo", "mnuRedo", "-", "mnuRecompute", "mnuGoToOpening", "-", "mnuFind", "mnuSuggest"}));
    QCOMPARE(edit[0]->text(), QStringLiteral("&Undo"));
    QCOMPARE(edit[0]->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    QCOMPARE(edit[1]->text(), QStringLiteral("Re&do"));
    // Redo answers to two key sequences, and both are expected in this order.
    QCOMPARE(
        edit[1]->shortcuts(),
        (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
    QCOMPARE(edit[3]->text(), QStringLiteral("&Recompute Balances"));
    QCOMPARE(edit[3]->shortcut(), QKeySequence(Qt::Key_F9));
    QCOMPARE(edit[4]->text(), QStringLiteral("Go to &Opening Balance"));
    QCOMPARE(edit[6]->text(), QStringLiteral("&Find..."));
    QCOMPARE(edit[6]->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(edit[7]->text(), QStringLiteral("Suggest &Descriptions"));
    QVERIFY(edit[7]->isCheckable());
    // No shortcut is taken twice on the register.
    QStringList shortcuts;
    // Gathers every shortcut of every top-level menu as text and fails on the first one already
    // seen, naming it in the message.
    for (QAction *menu : bar->actions()) {
        if (!menu->menu())
            continue;
        for (QAction *a : menu->menu()->actions()) {
            for (const QKeySequence &k : a->shortcuts()) {
                QVERIFY2(!shortcuts.contains(k.toString()), qPrintable(k.toString()));
                shortcuts << k.toString();
            }
        }
    }
    // The last top-level entry, shown as "Huh?", is the help action.
    QCOMPARE(bar->actions().last()->objectName(), QStringLiteral("mnuHelp"));
}

// Checks the caption and size the frame takes from the register. The actual frame geometry must
// match the twips converted by Twips::size.
void RegisterScreenTest::activationSetsFrame()
{
    MainFrame *frame = m_app->frame();
    QVERIFY(frame);
    QCOMPARE(frame->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
    QCOMPARE(frame->widthTwips(), 13900);
    QCOMPARE(frame->heightTwips(), 10710);
    QCOMPARE(frame->frameGeometry().size(), Twips::size(13900, 10710));
    // The white strip the frame shows at its left edge.
    QWidget *strip = m_app->find(ScreenId::FrameStrip);
    QVERIFY(strip && strip->isVisible());
    QCOMPARE(QRect(Twips::left(strip), Twips::top(strip), Twips::width(strip), Twips::height(strip)),
             QRect(0, 0, 90, 12450));
    // The page 120 twips right of its design place, so that the marks left
    // of its check numbers are whole on screen.
    QCOMPARE(QRect(Twips::left(reg()), Twips::top(reg()), Twips::width(reg()), Twips::height(reg())),
             QRect(-45 + 120, 300, 12855, 11295));
}

// Clears the label and changes the caption, then hides and shows the screen again. Activation must
// write both back, not only the first showing.
void RegisterScreenTest::instructionWrittenAtEveryActivation()
{
    auto *label4 = reg()->findChild<QLabel *>(QStringLiteral("Label4"));
    QCOMPARE(label4->text(), RegisterPage::InstructionText);
    QVERIFY(RegisterPage::InstructionText.startsWith(QStringLiteral("Always save this page as Currentpage.cbk.")));
    label4->clear();
    m_app->frame()->setCaption(QStringLiteral("elsewhere"));
    m_app->hide(ScreenId::Register);
    m_app->show(ScreenId::Register);
    QCOMPARE(label4->text(), RegisterPage::InstructionText);
    QCOMPARE(m_app->frame()->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
}

void RegisterScreenTest::help()
{
    MessageBoxSpy boxes;
    QAction *help = m_app->frame()->findChild<QAction *>(QStringLiteral("mnuHelp"));
    // The help action may belong to the frame or to the page, so both are searched.
    if (!help)
        help = reg()->findChild<QAction *>(QStringLiteral("mnuHelp"));
    QVERIFY(help);
    help->trigger();
    // Help must show exactly one box with only an OK button and no icon.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Vantrel"));
    QCOMPARE(boxes.last().icon, MessageBox::Icon::None);
    QCOMPARE(boxes.last().buttons, MessageBox::Buttons::Ok);
    QCOMPARE(boxes.last().text,
             QStringLiteral(" 1. If this does not print good, your print settings might have to be "
                            "changed. Best results are on a Laser Printer with a good Toner "
                            "Cartridge.\r\n\r\n2. It would be a good idea to save your Checkbook "
                            "Registry to your flash Drive so it will be with you all the time. "
                            "Also, if your Harddrive crashes, you will still have your Checkbook "
                            "Registry."));
}

// The frame must be active for an access key and Escape to reach the page. The spies count clicked
// on Command11 (held as exitButton) and Command10 (held as save), so each key is shown to press
// its button.
void RegisterScreenTest::escapeClearsAndAltSSaves()
{
    MainFrame *frame = m_app->frame();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    auto *exitButton = reg()->findChild<QPushButton *>(QStringLiteral("Command11"));
    auto *save = reg()->findChild<QPushButton *>(QStringLiteral("Command10"));
    QSignalSpy cleared(exitButton, &QPushButton::clicked);
    QSignalSpy saved(save, &QPushButton::clicked);

    FileDialogStub dialogs; // cancels the save dialog
    QWidget *description = reg()->cell(LineMap::cell(12, LineMap::Description));
    description->setFocus();
    reg()->setCellText(LineMap::cell(12, LineMap::Description), QStringLiteral("Groceries"));

    QTest::keyClick(description, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(saved.count(), 1); // an access key presses its button visibly first
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(dialogs.last().title, QStringLiteral("Save cbk (Checkbook) files only"));

    // Escape clicks Command11 at once, so unlike Alt+S no wait is needed.
    QTest::keyClick(description, Qt::Key_Escape);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(reg()->cellText(LineMap::cell(12, LineMap::Description)), QString());
}

// Covers five ways to end: the EXIT button, File Exit, its Ctrl+E shortcut, closing the frame, and
// unloading the register screen.
void RegisterScreenTest::programEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("EXIT") << "EXIT";
    QTest::newRow("File Exit") << "mnuExit";
    QTest::newRow("Ctrl+E") << "Ctrl+E";
    QTest::newRow("frame closed") << "close";
    QTest::newRow("register unloaded") << "unload";
}

void RegisterScreenTest::programEnds()
{
    QFETCH(QString, how);
    reg()->setCellText(5, QStringLiteral("12")); // unsaved work: nobody asks
    MessageBoxSpy boxes;
    FileDialogStub dialogs;
    QSignalSpy ended(m_app.get(), &App::programEnded);
    if (how == u"EXIT") {
        QTest::mouseClick(reg()->findChild<QPushButton *>(QStringLiteral("CommandExit")), Qt::LeftButton);
    } else if (how == u"mnuExit") {
        reg()->findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
    } else if (how == u"Ctrl+E") {
        // The shortcut reaches the frame's action only while the frame is the active window.
        m_app->frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
        QTest::keyClick(reg()->cell(4), Qt::Key_E, Qt::ControlModifier);
    } else if (how == u"close") {
        m_app->frame()->close();
    } else {
        m_app->unload(ScreenId::Register);
    }
    // The signal must fire exactly once, the app must report that it has ended, and the register
    // screen must be gone.
    QCOMPARE(ended.count(), 1);
    QVERIFY(m_app->hasEnded());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(dialogs.count(), 0);
    QVERIFY(!m_app->find(ScreenId::Register));
}

VANTREL_TEST_MAIN(RegisterScreenTest)
#include "tst_register_screen.moc"
