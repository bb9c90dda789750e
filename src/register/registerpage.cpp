/*
 * Builds and runs the register screen: a grid of cell widgets placed from LineMap, command
 * buttons, labels and menus, all wired to a PageModel that holds the texts and line marks. An edit
 * goes from a cell to onCellEdited and into the model. The model's rules report back through
 * cellChanged, which showCell draws, and stepDone, which becomes one undoable command on the
 * QUndoStack. m_showing and m_editingCell keep the model's echo from counting as new typing, and
 * m_switching gathers a page switch into a single PageSwitchCommand. The history's clean state
 * decides whether the RecoveryKeeper holds an unsaved copy.
 */
#include "register/registerpage.h"

#include "platform/backups.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/fonts.h"
#include "platform/messagebox.h"
#include "platform/number.h"
#include "platform/safefile.h"
#include "platform/twips.h"
#include "register/linemap.h"
#include "register/pagemodel.h"
#include "register/recovery.h"
#include "register/registercsv.h"
#include "register/registerxlsx.h"
#include "register/registerfile.h"
#include "shell/app.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

// Cell object names are this prefix followed by the cell number, the same number that indexes
// m_cells.
const QString CellPrefix = QStringLiteral("Text");

// Each filter is a list of description|pattern pairs, the form CommonDialog takes.
const QString OpenFilter = QStringLiteral(
    "CheckBook files (*.cbk)|*.cbk|text files (*.txt)|*.txt|All files(*.*)|*.*");
const QString SaveFilter = QStringLiteral(
    "Checkbook files (*.cbk)|*.cbk|text files (*.Doc)|*.Doc|All files(*.*)|*.*");
const QString SaveTitle = QStringLiteral("Save cbk (Checkbook) files only");
// The page opened at start and preset in the Open dialog. openWorkingPage also finds it on disk
// when its name has other capitals.
const QString WorkingPage = QStringLiteral("Currentpage.cbk");

// Ground of shaded lines. designGround returns it or white, and grounds are set back to it when a
// tint no longer applies.
constexpr QColor ShadedLine(0xE0, 0xE0, 0xE0);
// The ground of an amount cell whose text was not read as it stands.
constexpr QColor MisreadAmount(0xFF, 0xE0, 0x8A);
// The ground of the balance of a line the bank has seen.
constexpr QColor ClearedLine(0xD6, 0xEE, 0xD6);
// Ground that showMark gives the balance of a reconciled line.
constexpr QColor ReconciledLine(0xBF, 0xE0, 0xBF);

// The keys of undo and redo, which a cell leaves to the page.
bool isHistoryKey(const QKeyEvent *key)
{
    // QKeySequence::Redo differs by platform, so Ctrl+Y and Ctrl+Shift+Z are both caught as well.
    // These match the Redo item's two shortcuts.
    const QKeyCombination combination = key->keyCombination();
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
        || combination == QKeyCombination(Qt::CTRL, Qt::Key_Y)
        || combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z);
}

QString inWords(const QDateTime &when)
{
    // Always written in English with the day, the month name, the year and 24-hour time, whatever
    // the system locale.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(when, QStringLiteral("d MMMM yyyy, HH:mm"));
}

} // namespace

// Set on the instructions label each time the screen is activated.
const QString RegisterPage::InstructionText = QStringLiteral(
    "Always save this page as Currentpage.cbk. Use the Menu Bar, File, Save As. Use The Default, "
    "it will default the name currentpage for you, just click OK. If you fill this page up, you can "
    "save the pages as Oldpage1...Oldpage2...or whatever name you want to call them. For this Save, "
    "use the command button at the bottom right screen. This will give a default name of Oldpage1. "
    "You can use that name or pick your own name for old pages.");

// Shown by showHelp from the "Huh?" menu-bar item.
const QString RegisterPage::HelpText = QStringLiteral(
    " 1. If this does not print good, your print settings might have to be changed. Best results "
    "are on a Laser Printer with a good Toner Cartridge.\r\n\r\n2. It would be a good idea to save "
    "your Checkbook Registry to your flash Drive so it will be with you all the time. Also, if your "
    "Harddrive crashes, you will still have your Checkbook Registry.");

// The model, history and recovery keeper must exist before the build steps use them. buildCommands
// creates m_savePromptTimer, which wireCells connects to the model, so buildCommands must come
// before wireCells. wireCells also needs every cell that buildGrid stores.
RegisterPage::RegisterPage()
    : Screen(Id, Kind::Child)
{
    m_model = new PageModel(this);
    m_history = new QUndoStack(this);
    m_recovery = new RecoveryKeeper(*m_model, this);
    setBackground(this, Qt::white);
    placeScreen(-45, 300, 12855, 11295);
    buildGrid();
    buildCommands();
    buildMenus();
    wireCells();
}

// While the widget underneath takes the page's children down, the history
// reports the steps it drops and the focus leaves the cells: the page, half
// gone by then, must hear neither.
RegisterPage::~RegisterPage()
{
    m_history->disconnect();
    // The application outlives the page, so its focusChanged connection to this page is dropped
    // explicitly.
    disconnect(qApp, nullptr, this, nullptr);
}

void RegisterPage::buildGrid()
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Picture1"));
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Sunken);
    setBackground(m_panel, Qt::white);
    // Every position and size in this file is in twips, converted to pixels by Twips::place.
    Twips::place(m_panel, 135, 135, 7800, 8055);

    // The 31 lines, each from its check number to its balance.
    static const char16_t *const columnNames[LineMap::ColumnCount] = {
        u"Check Number", u"Date", u"Description", u"Payment", u"Deposit", u"Sign", u"Balance"};
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        const LineMap::Line &line = LineMap::line(l);
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            const auto column = LineMap::Column(c);
            const LineMap::ColumnInfo &info = LineMap::column(column);
            auto *box = new TextBox(this);
            // n is the cell's LineMap number, not a running count. The object name and the m_cells
            // index both use it.
            const int n = line.cells[c];
            box->setObjectName(CellPrefix + QString::number(n));
            box->setAlignment(info.alignment | Qt::AlignVCenter);
            box->setFont(Fonts::registerCell());
            Twips::place(box, info.left, line.top, info.width, LineMap::cellHeight(column));
            // The check-number cell reaches lower than the rest of its line;
            // its text stands on the line's baseline all the same.
            const int below = Twips::toPixels(line.top + LineMap::cellHeight(column))
                - Twips::toPixels(line.top + LineMap::cellHeight(LineMap::Date));
            if (below > 0)
                box->setTextMargins(0, 0, 0, below);
            // The ground set here is the one designGround returns; showReading and showMark later
            // tint it, and prepareForPaper puts it back.
            setBackground(box, line.shaded ? ShadedLine : QColor(Qt::white));
            box->setAccessibleName(
                QStringLiteral("Line %1, %2").arg(l).arg(QString::fromUtf16(columnNames[c])));
            // The running balance is the program's: a screen reader says so.
            box->setComputed(column == LineMap::Balance);
            // Sign and balance are kept by the rules: a click reaches them,
            // Tab goes past.
            if (column == LineMap::Sign || column == LineMap::Balance)
                box->setFocusPolicy(Qt::ClickFocus);
            m_cells[n] = box;
        }
    }

    // Then the header cells left to right, and the opening balance: the
    // order assistive technology reads the grid in.
    for (const LineMap::HeaderCell &h : LineMap::headerCells()) {
        // Header cells are either multi-line or single-line boxes. Each is named, placed and
        // stored in m_cells by its own cell number.
        QWidget *widget = nullptr;
        if (h.multiLine) {
            auto *box = new MultiLineTextBox(this);
            box->setAlignment(h.alignment);
            box->setText(QString::fromUtf16(h.defaultText));
            widget = box;
        } else {
            auto *box = new TextBox(this);
            box->setAlignment(h.alignment | Qt::AlignVCenter);
            box->setText(QString::fromUtf16(h.defaultText));
            // Among the single-line header cells, only the opening balance uses the cell font like
            // the line cells.
            if (h.cell == LineMap::OpeningBalance)
                box->setFont(Fonts::registerCell());
            widget = box;
        }
        widget->setAccessibleName(h.cell == LineMap::OpeningBalance
                                      ? QStringLiteral("Opening Balance")
                                      : accessibleCaption(QString::fromUtf16(h.defaultText)));
        widget->setObjectName(CellPrefix + QString::number(h.cell));
        Twips::place(widget, h.left, h.top, h.width, h.height);
        setBackground(widget, Qt::white);
        m_cells[h.cell] = widget;
    }
    // The static cast relies on LineMap marking the sign header as multiLine, so the loop above
    // created a MultiLineTextBox for it.
    if (auto *signHeader = static_cast<MultiLineTextBox *>(m_cells[LineMap::SignHeader])) {
        signHeader->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 9.75));
        // Keeps its selection visible without the focus.
        QPalette palette = signHeader->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        signHeader->setPalette(palette);
    }

    // Each line's mark, in the margin left of its check number: "c" cleared,
    // "R" reconciled.
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        auto *mark = new QLabel(this);
        mark->setObjectName(QStringLiteral("lblMark") + QString::number(l));
        mark->setFont(Fonts::registerCell());
        mark->setAlignment(Qt::AlignCenter);
        Twips::place(mark, 0, LineMap::line(l).top, 120, LineMap::cellHeight(LineMap::Date));
        // Indexed by line number from 1, like showMark reads it.
        m_markLabels[std::size_t(l)] = mark;
    }

    // Tab goes along each line, then to the next; the header cells and the
    // opening balance come after the last line, then the commands.
    QWidget *previous = nullptr;
    // Links each widget after the one before it. The first call only records where the chain
    // starts.
    auto chain = [&previous](QWidget *next) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    };
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        // Only each line's entry columns are chained. Any other line cell is reached by clicking.
        for (LineMap::Column column : LineMap::EntryColumns)
            chain(m_cells[LineMap::cell(l, column)]);
    }
    for (int n : LineMap::HeaderTabOrder)
        chain(m_cells[n]);
    chain(m_cells[LineMap::OpeningBalance]);
}

void RegisterPage::buildCommands()
{
    // member points at the page field that receives the new button, so one table creates and
    // stores all the command buttons.
    struct Button {
        CommandButton **member;
        const char *name;
        const char16_t *caption;
        int top, height;
        double points;
    };
    // All buttons share a left of 8085 and a width of 1500 twips and are stacked by top and
    // height.
    const Button buttons[] = {
        {&m_exitButton, "CommandExit", u"EXIT", 1275, 735, 12},
        {&m_bookletButton, "Comcheck", u"Blank Vezaruzuv Ivovavad Erizode", 2040, 1080, 9.75},
        {&m_cardSafeButton, "Command9", u"Important  Information Encripted Safe", 3150, 1125, 9.75},
        {&m_clearButton, "Command11", u"Clear All Text Boxes to start a new page", 4305, 1095, 9.75},
        {&m_saveFullButton, "Command10", u"&Save this page when Full", 5415, 945, 9.75},
        {&m_calculatorButton, "Command12", u"Calculator", 6390, 720, 9.75},
        {&m_calendarButton, "Command105", u"Calendar", 7155, 720, 9.75},
    };
    for (const Button &b : buttons) {
        auto *button = new CommandButton(QString::fromUtf16(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), b.points, true));
        Twips::place(button, 8085, b.top, 1500, b.height);
        *b.member = button;
    }
    setCancelButton(m_clearButton);

    struct LabelPlace {
        Label **member;
        const char *name;
        int left, top, width, height;
    };
    const LabelPlace labels[] = {
        {&m_transferHint, "Label3", 8040, 300, 1635, 210},
        {&m_lastBalanceCaption, "Label1", 8040, 540, 1635, 240},
        {&m_lastBalance, "Label2", 8040, 795, 1635, 330},
        {&m_instructions, "Label4", 9765, 1290, 2640, 6915},
    };
    for (const LabelPlace &p : labels) {
        auto *label = new Label(QString(), this);
        label->setObjectName(QString::fromLatin1(p.name));
        setBackground(label, PaperColors::windowBackground());
        setForeground(label, PaperColors::windowText());
        // The instructions label keeps the default alignment; the three short labels are centred
        // at the top.
        if (label != m_instructions)
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        Twips::place(label, p.left, p.top, p.width, p.height);
        *p.member = label;
    }
    m_instructions->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 9.75, true));
    setForeground(m_instructions, Colors::fromBgr(0x0000C0));

    // The print-request flag: a button outside the visible area.
    m_printFlag = new QPushButton(this);
    m_printFlag->setObjectName(QStringLiteral("Command113"));
    m_printFlag->setFocusPolicy(Qt::NoFocus);
    Twips::place(m_printFlag, 25125, 1140, 135, 1530);

    // Single-shot at 1500 ms, and every run of the full-page rule restarts it. It therefore fires
    // 1.5 s after the last such run and clicks the save-when-full button.
    m_savePromptTimer = new QTimer(this);
    m_savePromptTimer->setObjectName(QStringLiteral("Timer1"));
    m_savePromptTimer->setInterval(1500);
    m_savePromptTimer->setSingleShot(true);

    connect(m_exitButton, &QPushButton::clicked, this, [this] { app().endProgram(); });
    connect(m_bookletButton, &QPushButton::clicked, this, [this] {
        app().hide(ScreenId::Register);
        app().show(ScreenId::ShadedSheet);
    });
    connect(m_cardSafeButton, &QPushButton::clicked, this, [this] {
        app().hide(ScreenId::Register);
        app().show(ScreenId::CardSafe);
        // The frame is resized only when the card safe screen exists after show.
        if (app().find(ScreenId::CardSafe))
            frame().setSizeTwips(14500, 10710);
    });
    connect(m_clearButton, &QPushButton::clicked, this, &RegisterPage::clearPage);
    connect(m_saveFullButton, &QPushButton::clicked, this, &RegisterPage::saveWhenFull);
    connect(m_calculatorButton, &QPushButton::clicked, this, [this] { app().show(ScreenId::Calculator); });
    connect(m_calendarButton, &QPushButton::clicked, this, [this] { app().show(ScreenId::Calendar); });
    connect(m_savePromptTimer, &QTimer::timeout, this, &RegisterPage::onSavePromptTimer);
    // Clicking any of the three last-balance labels transfers the last balance.
    for (Label *label : {m_lastBalanceCaption, m_lastBalance, m_transferHint})
        connect(label, &Label::clicked, this, &RegisterPage::transferLastBalance);
}

void RegisterPage::buildMenus()
{
    QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QAction *open = addMenuItem(file, QStringLiteral("Open"), QStringLiteral("mnuOpen"));
    QAction *openBackup = addMenuItem(file, QStringLiteral("Open an Earlier Version..."),
                                      QStringLiteral("mnuOpenBackup"));
    // Kept as a member so refreshRecoverItem can enable it only while copies from other runs
    // exist.
    m_recoverItem = addMenuItem(file, QStringLiteral("Recover Unsaved Changes..."), QStringLiteral("mnuRecover"));
    QAction *save = addMenuItem(file, QStringLiteral("Save As"), QStringLiteral("mnuSave"));
    QAction *csv = addMenuItem(file, QStringLiteral("Export as &CSV..."), QStringLiteral("mnuExportCsv"));
    QAction *xlsx = addMenuItem(file, QStringLiteral("Export as &Spreadsheet..."), QStringLiteral("mnuExportXlsx"));
    QAction *import = addMenuItem(file, QStringLiteral("&Import Bank Statement..."),
                                  QStringLiteral("mnuImportStatement"));
    QAction *reconcile = addMenuItem(file, QStringLiteral("&Reconcile..."), QStringLiteral("mnuReconcile"),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    QAction *print = addMenuItem(file, QStringLiteral("&Print"), QStringLiteral("mnuPrint"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P));
    addSavePdfItem(file, QStringLiteral("Register.pdf"));
    QAction *exit = addMenuItem(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"),
                                QKeySequence(Qt::CTRL | Qt::Key_E));

    QMenu *edit = addMenu(QStringLiteral("&Edit"), QStringLiteral("mnuEdit"));
    // These shortcuts receive the keys that eventFilter refuses to let a cell handle.
    m_undoItem = addMenuItem(edit, QStringLiteral("&Undo"), QStringLiteral("mnuUndo"));
    m_undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoItem = addMenuItem(edit, QStringLiteral("&Redo"), QStringLiteral("mnuRedo"));
    m_redoItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Disabled until the history's canUndoChanged and canRedoChanged say otherwise.
    m_undoItem->setEnabled(false);
    m_redoItem->setEnabled(false);

    QAction *help = addMenuBarItem(QStringLiteral("Huh?"), QStringLiteral("mnuHelp"));

    connect(open, &QAction::triggered, this, &RegisterPage::openPage);
    connect(openBackup, &QAction::triggered, this, &RegisterPage::openEarlierVersion);
    connect(m_recoverItem, &QAction::triggered, this, &RegisterPage::recoverUnsavedChanges);
    connect(file, &QMenu::aboutToShow, this, &RegisterPage::refreshRecoverItem);
    connect(save, &QAction::triggered, this, &RegisterPage::saveAs);
    connect(csv, &QAction::triggered, this, &RegisterPage::exportCsv);
    connect(xlsx, &QAction::triggered, this, &RegisterPage::exportSpreadsheet);
    connect(import, &QAction::triggered, this, &RegisterPage::importStatementRequested);
    connect(reconcile, &QAction::triggered, this, &RegisterPage::reconcileRequested);
    connect(print, &QAction::triggered, this, &RegisterPage::print);
    connect(exit, &QAction::triggered, this, [this] { app().endProgram(); });
    connect(help, &QAction::triggered, this, &RegisterPage::showHelp);

    connect(m_undoItem, &QAction::triggered, this, &RegisterPage::undo);
    connect(m_redoItem, &QAction::triggered, this, &RegisterPage::redo);
    connect(m_history, &QUndoStack::canUndoChanged, m_undoItem, &QAction::setEnabled);
    connect(m_history, &QUndoStack::canRedoChanged, m_redoItem, &QAction::setEnabled);
    // Example: with a step named "Open Page" on top, the item reads "&Undo Open Page". An empty
    // name gives plain "&Undo".
    connect(m_history, &QUndoStack::undoTextChanged, m_undoItem, [this](const QString &step) {
        m_undoItem->setText(step.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + step);
    });
    connect(m_history, &QUndoStack::redoTextChanged, m_redoItem, [this](const QString &step) {
        m_redoItem->setText(step.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + step);
    });
    // Sets the recover item's state before the File menu is first opened.
    refreshRecoverItem();
}

void RegisterPage::wireCells()
{
    // Every cell, header cells included, gets the key filter, the custom context menu and the edit
    // hookup.
    for (int n = 1; n <= LineMap::CellCount; ++n) {
        QWidget *widget = m_cells[n];
        widget->installEventFilter(this);
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, n](const QPoint &at) { showCellMenu(n, at); });
        // Header cells can be multi-line, so both widget kinds are tried. Each forwards its own
        // changed signal.
        if (auto *box = qobject_cast<TextBox *>(widget))
            connect(box, &TextBox::changed, this, [this, n] { onCellEdited(n); });
        else if (auto *multi = qobject_cast<MultiLineTextBox *>(widget))
            connect(multi, &MultiLineTextBox::changed, this, [this, n] { onCellEdited(n); });
    }
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        // buildGrid made every line cell a TextBox, which the static casts depend on.
        auto *sign = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Sign)]);
        auto *date = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Date)]);
        connect(sign, &TextBox::clicked, this, [this, l] { m_model->clickSign(l); });
        // One click on a date stamps the date, but only after the reconciled-line question is
        // answered Yes or never asked.
        connect(date, &TextBox::clicked, this, [this, l] {
            if (mayChange(LineMap::cell(l, LineMap::Date)))
                m_model->stampDate(l);
        });
        if (l > 1) {
            connect(date, &TextBox::doubleClicked, this, [this, l] {
                if (!mayChange(LineMap::cell(l, LineMap::Date)))
                    return;
                m_model->copyDateAbove(l);
                if (QWidget *description = cell(LineMap::cell(l, LineMap::Description)))
                    description->setFocus(Qt::MouseFocusReason);
            });
        }
    }
    const int sign1Cell = LineMap::cell(1, LineMap::Sign);
    auto *sign1 = static_cast<TextBox *>(m_cells[sign1Cell]);
    connect(sign1, &TextBox::keyDown, this, [this] { m_model->line1SignKey(); });
    connect(sign1, &TextBox::doubleClicked, this, [this, sign1Cell] { m_model->edit(sign1Cell, QString()); });

    connect(m_model, &PageModel::cellChanged, this, &RegisterPage::showCell);
    connect(m_model, &PageModel::markChanged, this, &RegisterPage::showMark);
    connect(m_model, &PageModel::fullPageRuleRan, m_savePromptTimer,
            qOverload<>(&QTimer::start)); // a further keystroke restarts the wait
    connect(m_model, &PageModel::stepDone, this, &RegisterPage::onStepDone);
    // Both the index and the clean state feed syncUnsaved, so the recovery copy follows undo, redo
    // and saves.
    connect(m_history, &QUndoStack::indexChanged, this, &RegisterPage::syncUnsaved);
    connect(m_history, &QUndoStack::cleanChanged, this, &RegisterPage::syncUnsaved);
    connect(m_recovery, &RecoveryKeeper::copyFailed, this, [this](const Result &why) {
        MessageBox::show(this,
                         QStringLiteral("Your unsaved changes could not be kept in case of a crash.\n\n") + why.error,
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
    });
    // Typing in a cell is one step until the focus leaves it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        // Only direct children of the page count. The session number is handed to each
        // PageStepCommand in onStepDone.
        if (old && old->parentWidget() == this)
            ++m_typingSession;
    });
}

QWidget *RegisterPage::cell(int n) const
{
    // Numbers outside 1 ... CellCount give nullptr; callers such as focusCell test for it.
    return n >= 1 && n <= LineMap::CellCount ? m_cells[n] : nullptr;
}

QString RegisterPage::cellText(int n) const
{
    return m_model->cellText(n);
}

void RegisterPage::setCellText(int n, const QString &text)
{
    // Goes through the model like typing, so the model's rules run and a history step results.
    m_model->edit(n, text);
}

void RegisterPage::onCellEdited(int n)
{
    // Set by showCell while it writes the model's text into a box. The box's changed signal then
    // comes back here and must not be taken for typing.
    if (m_showing)
        return;
    // The text is compared first, so an unchanged cell never asks. A refused change puts the
    // model's text back into the box.
    if (Cell::text(m_cells[n]) != m_model->cellText(n) && !mayChange(n)) {
        showCell(n); // the cell as it was
        return;
    }
    // The box the user typed in already shows the text; the model takes it
    // and its rule writes the other cells.
    const int outer = m_editingCell;
    // While the model runs, showCell skips this cell so the text the user is typing is not
    // rewritten under the cursor. The previous value is restored for nested edits.
    m_editingCell = n;
    m_model->edit(n, Cell::text(m_cells[n]));
    m_editingCell = outer;
    showReading(n);
}

void RegisterPage::showCell(int n)
{
    if (n != m_editingCell) {
        m_showing = true;
        Cell::setText(m_cells[n], m_model->cellText(n));
        m_showing = false;
        showReading(n);
    }
    // The last-balance labels follow that cell's text, whether or not it is the one being edited.
    if (n == LineMap::LastBalance)
        refreshLastBalanceLabels();
}

QColor RegisterPage::designGround(int n)
{
    const LineMap::Place place = LineMap::place(n);
    // Header cells, whose place has no line, are always white.
    return place.line > 0 && LineMap::line(place.line).shaded ? ShadedLine : QColor(Qt::white);
}

void RegisterPage::showReading(int n)
{
    if (!PageModel::isAmountCell(n))
        return;
    QWidget *box = m_cells[n];
    const Number::Reading reading = m_model->reading(n);
    // An empty note means the text was read as written. Otherwise the note gives the number the
    // model actually read.
    const QString note = reading.asWritten ? QString() : QStringLiteral("Read as ") + Number::text(reading.value);
    // The tooltip doubles as the cached state: when it already equals the note, the ground and
    // description are already set and nothing is repeated.
    if (box->toolTip() == note)
        return;
    setBackground(box, reading.asWritten ? designGround(n) : MisreadAmount);
    box->setToolTip(note);
    box->setAccessibleDescription(note);
}

void RegisterPage::showMark(int line)
{
    const LineMark &mark = m_model->mark(line);
    QLabel *label = m_markLabels[std::size_t(line)];
    QWidget *balance = m_cells[LineMap::cell(line, LineMap::Balance)];
    QString letter, words;
    // A line with no mark falls back to its design ground, which clears an earlier tint.
    QColor ground = designGround(LineMap::cell(line, LineMap::Balance));
    switch (mark.state) {
    case LineMark::State::None: break;
    case LineMark::State::Cleared:
        letter = QStringLiteral("c");
        words = QStringLiteral("Cleared");
        ground = ClearedLine;
        break;
    case LineMark::State::Reconciled:
        letter = QStringLiteral("R");
        // The statement date uses the system locale's short format.
        words = QStringLiteral("Reconciled, statement of ")
            + QLocale().toString(mark.statement, QLocale::ShortFormat);
        ground = ReconciledLine;
        break;
    }
    label->setText(letter);
    label->setToolTip(words);
    label->setAccessibleName(words.isEmpty() ? QString() : QStringLiteral("Line %1, %2").arg(line).arg(words));
    setBackground(balance, ground);
    balance->setAccessibleDescription(words.isEmpty() ? QString() : QStringLiteral("Computed, ") + words);
}

bool RegisterPage::mayChange(int n)
{
    // The question is asked only when the model reports that the cell belongs to a reconciled
    // line. Only a Yes lets the change through.
    if (!m_model->touchesReconciled(n))
        return true;
    return MessageBox::show(this,
                            QStringLiteral("This line is reconciled. Change it anyway? It will no longer be reconciled."),
                            MessageBox::appTitle(), MessageBox::Icon::Question, MessageBox::Buttons::YesNo)
        == MessageBox::Answer::Yes;
}

void RegisterPage::toggleCleared(int line)
{
    if (line < 1 || line > LineMap::LineCount)
        return;
    // Only reconciled lines ask first. mayChange checks the line's Payment cell, and a cleared
    // line toggles without a question.
    if (m_model->mark(line).state == LineMark::State::Reconciled
        && !mayChange(LineMap::cell(line, LineMap::Payment)))
        return;
    m_model->toggleCleared(line);
}

void RegisterPage::onStepDone(const PageStep &step)
{
    // During switchPage the step is held in m_switchStep, and switchPage wraps it in a
    // PageSwitchCommand instead of pushing it here.
    if (m_switching) {
        m_switchStep = step;
        return;
    }
    m_history->push(new PageStepCommand(*m_model, step, m_typingSession));
}

void RegisterPage::syncUnsaved()
{
    // Syncs made while switching are skipped; switchPage calls this once at its end.
    if (m_switching)
        return;
    // Unsaved means the history is away from its clean index, including when no index is clean.
    m_recovery->setUnsaved(!m_history->isClean());
    m_recovery->changed();
}

void RegisterPage::undo()
{
    // A new session number means typing after an undo or redo never merges with the step that was
    // just undone or redone.
    ++m_typingSession;
    m_history->undo();
}

void RegisterPage::redo()
{
    ++m_typingSession;
    m_history->redo();
}

bool RegisterPage::eventFilter(QObject *watched, QEvent *event)
{
    // Both ShortcutOverride and KeyPress are handled. Ignoring a ShortcutOverride lets the
    // shortcut system pass the key to the menu actions, and returning true keeps the cell from
    // acting on it.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return Screen::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Undo and redo in a cell are the page's, never the cell's own: the
    // shortcut goes to the Edit menu, and nothing else acts on the key.
    if (isHistoryKey(key)) {
        key->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // A cell's position in m_cells is its cell number.
        const auto it = std::find(m_cells.begin(), m_cells.end(), watched);
        if (it != m_cells.end() && cellKey(int(it - m_cells.begin()), key))
            return true;
    }
    return Screen::eventFilter(watched, event);
}

bool RegisterPage::cellKey(int n, const QKeyEvent *key)
{
    const LineMap::Place place = LineMap::place(n);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool lineCell = place.line > 0;
    // Enter on line cells or the opening balance moves on. std::min keeps it on the last line when
    // pressed there.
    if (mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (lineCell || n == LineMap::OpeningBalance)) {
        // Enter: the next line's check number.
        const int next = std::min(place.line + 1, LineMap::LineCount);
        focusCell(LineMap::cell(next, LineMap::Check));
        return true;
    }
    if (lineCell && mods == Qt::NoModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        const int line = place.line + (key->key() == Qt::Key_Up ? -1 : 1);
        // At the first or last line the arrow key is swallowed without moving the focus.
        if (line >= 1 && line <= LineMap::LineCount)
            focusCell(LineMap::cell(line, place.column));
        return true;
    }
    if (lineCell && key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Space)) {
        toggleCleared(place.line);
        return true;
    }
    // Only single-character keys on line cells go further. Everything else reaches the cell as
    // usual.
    if (!lineCell || key->text().size() != 1)
        return false;
    // Keys that change a whole cell are a step each, never part of typing;
    // where one does not apply, it is typed as any other.
    const QChar typed = key->text().at(0);
    // "+" in the check column and any character in the date column replace the whole cell, so the
    // reconciled question comes before the model sees the key.
    const bool wholeCell = (place.column == LineMap::Check && typed == u'+') || place.column == LineMap::Date;
    if (wholeCell && !mayChange(n))
        return true;
    // The counter is bumped before the model step, and again after it if something changed, so the
    // step never merges with the typing around it. Example: with the counter at 5, the step is
    // pushed under 6 and later typing continues under 7. If nothing changed, the counter goes back
    // to 5.
    const int session = m_typingSession++;
    bool changed = false;
    if (place.column == LineMap::Check && typed == u'+')
        changed = m_model->nextCheckNumber(place.line);
    else if (place.column == LineMap::Date)
        changed = m_model->dateKey(place.line, typed);
    if (changed)
        ++m_typingSession;
    else
        m_typingSession = session;
    // true consumes the key. false lets the box type the character normally.
    return changed;
}

void RegisterPage::focusCell(int n)
{
    // Tab focus makes a line edit select its whole text, as when tabbing into the cell.
    if (QWidget *target = cell(n))
        target->setFocus(Qt::TabFocusReason);
}

void RegisterPage::focusFirstFreeLine()
{
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        // A line is free when its check number and date are both blank after trimming. With no
        // free line, the last line's check cell gets the focus.
        if (cellText(LineMap::cell(l, LineMap::Check)).trimmed().isEmpty()
            && cellText(LineMap::cell(l, LineMap::Date)).trimmed().isEmpty()) {
            focusCell(LineMap::cell(l, LineMap::Check));
            return;
        }
    }
    focusCell(LineMap::cell(LineMap::LineCount, LineMap::Check));
}

void RegisterPage::showCellMenu(int n, const QPoint &at)
{
    QWidget *widget = m_cells[n];
    // The unique_ptr deletes the menu once exec returns.
    std::unique_ptr<QMenu> menu;
    if (auto *box = qobject_cast<QLineEdit *>(widget))
        menu.reset(box->createStandardContextMenu());
    else if (auto *multi = qobject_cast<QTextEdit *>(widget))
        menu.reset(multi->createStandardContextMenu(at));
    if (!menu)
        return;
    // The cell's own undo and redo give way to the page's.
    const QList<QAction *> actions = menu->actions();
    // The page's items go where the cell's own were, and then the cell's items are removed. The
    // loop runs over a copy of the list, so removing items does not disturb it.
    for (QAction *action : actions) {
        if (action->objectName() == u"edit-undo")
            menu->insertAction(action, m_undoItem);
        if (action->objectName() == u"edit-undo" || action->objectName() == u"edit-redo") {
            if (action->objectName() == u"edit-redo")
                menu->insertAction(action, m_redoItem);
            menu->removeAction(action);
        }
    }
    const LineMap::Place place = LineMap::place(n);
    if (place.line > 0) {
        menu->addSeparator();
        QAction *cleared = menu->addAction(QStringLiteral("Cleared"));
        cleared->setObjectName(QStringLiteral("mnuCleared"));
        cleared->setCheckable(true);
        // Checked for both cleared and reconciled lines. Choosing it goes through toggleCleared,
        // so a reconciled line asks first.
        cleared->setChecked(m_model->mark(place.line).state != LineMark::State::None);
        connect(cleared, &QAction::triggered, this, [this, line = place.line] { toggleCleared(line); });
    }
    // exec blocks until the menu closes.
    menu->exec(widget->mapToGlobal(at));
}

Book::OnScreen RegisterPage::bookOnScreen() const
{
    return {m_recovery->pagePath(), m_model->texts(), m_model->marks()};
}

void RegisterPage::setBookMarks(const LineMarks &marks, const QString &step, bool saved)
{
    // The model records the marks under the given step name. A saved set also marks the history
    // clean, so no recovery copy is kept.
    m_model->setMarks(marks, step);
    if (saved)
        m_history->setClean();
}

int RegisterPage::addStatementLines(const QList<NewLine> &lines)
{
    // All the statement lines are added under the one step name.
    return m_model->addLines(lines, QStringLiteral("Add from Statement"));
}

void RegisterPage::showLine(const QString &pagePath, int line)
{
    // Opening can fail, so the path is compared again before the focus moves. Line numbers out of
    // range are clamped to 1 ... LineCount.
    if (QFileInfo(pagePath) != QFileInfo(m_recovery->pagePath()))
        openChosen(pagePath);
    if (QFileInfo(pagePath) == QFileInfo(m_recovery->pagePath()))
        focusCell(LineMap::cell(std::clamp(line, 1, LineMap::LineCount), LineMap::Check));
}

void RegisterPage::onLoad()
{
    m_calculatorButton->setVisible(true);
    // Shows the calculator button and sizes the frame when the screen loads; onActivate repeats
    // the size each time it is shown.
    frame().setSizeTwips(13900, 10710);
}

void RegisterPage::onActivate()
{
    m_instructions->setText(InstructionText);
    MainFrame &f = frame();
    f.setSizeTwips(13900, 10710);
    f.setCaption(QStringLiteral("Vezaruzuv Ivovavad Erizode"));
}

void RegisterPage::onUnload()
{
    // Unloading the register, for any reason, ends the program at once.
    app().endProgram();
}

void RegisterPage::onProgramEnding()
{
    // The exit asks nothing; what was typed since the last copy is kept now.
    m_recovery->flush();
}

void RegisterPage::showHelp()
{
    MessageBox::show(this, HelpText, MessageBox::appTitle());
}

void RegisterPage::refreshLastBalanceLabels()
{
    // With no last balance, the caption and hint are emptied as well, so nothing invites a
    // transfer.
    const QString last = cellText(LineMap::LastBalance);
    m_lastBalance->setText(last);
    m_lastBalanceCaption->setText(last.isEmpty() ? QString() : QStringLiteral("Last Balance"));
    m_transferHint->setText(last.isEmpty() ? QString() : QStringLiteral("Click to Transfer"));
}

void RegisterPage::clearPage()
{
    m_model->clear();
    m_cells[LineMap::LastBalance]->hide();
}

void RegisterPage::transferLastBalance()
{
    m_model->transferLastBalance();
}

void RegisterPage::onSavePromptTimer()
{
    // m_savingFromTimer stops a second firing while the save dialog opened by the click is still
    // up.
    m_savePromptTimer->stop();
    if (m_savingFromTimer)
        return;
    m_savingFromTimer = true;
    m_saveFullButton->click();
    m_savingFromTimer = false;
}

void RegisterPage::saveAs()
{
    // The two save commands differ only in the file name the dialog suggests.
    savePage(QStringLiteral("CurrentPage"));
}

void RegisterPage::saveWhenFull()
{
    savePage(QStringLiteral("OldPage1"));
}

void RegisterPage::savePage(const QString &preset)
{
    CommonDialog dialog;
    dialog.FileName = preset;
    dialog.DialogTitle = SaveTitle;
    dialog.Filter = SaveFilter;
    if (!dialog.ShowSave(this))
        return;
    const Backups::Saved saved = RegisterFile::save(dialog.FileName, m_model->texts(), m_model->marks());
    // The history is marked clean only when reportSave reports success.
    if (reportSave(saved.result, QStringLiteral("The page"), saved.backup))
        m_history->setClean(); // what is on screen is on disk: no recovery copy needed
}

void RegisterPage::exportCsv()
{
    CommonDialog dialog;
    dialog.FileName = QStringLiteral("Register.csv");
    dialog.DialogTitle = QStringLiteral("Export as CSV");
    dialog.Filter = QStringLiteral("CSV files (*.csv)|*.csv");
    if (!dialog.ShowSave(this))
        return;
    // The CSV is built in memory and written in one call. The result goes to the same report as
    // saves.
    reportSave(SafeFile::write(dialog.FileName, RegisterCsv::fromPage(m_model->texts())),
               QStringLiteral("The CSV file"));
}

void RegisterPage::exportSpreadsheet()
{
    CommonDialog dialog;
    dialog.FileName = QStringLiteral("Register.xlsx");
    dialog.DialogTitle = QStringLiteral("Export as Spreadsheet");
    dialog.Filter = QStringLiteral("Excel workbooks (*.xlsx)|*.xlsx");
    if (!dialog.ShowSave(this))
        return;
    reportSave(RegisterXlsx::save(dialog.FileName, m_model->texts()), QStringLiteral("The spreadsheet"));
}

void RegisterPage::openPage()
{
    CommonDialog dialog;
    dialog.FileName = WorkingPage;
    dialog.DialogTitle = QStringLiteral("CheckBook files only");
    dialog.Filter = OpenFilter;
    if (!dialog.ShowOpen(this))
        return;
    openChosen(dialog.FileName);
}

void RegisterPage::openEarlierVersion()
{
    CommonDialog dialog;
    // Made when missing, so the dialog can start there.
    (void)Backups::makeFolder();
    dialog.InitDir = Backups::folder();
    dialog.DialogTitle = QStringLiteral("Open an Earlier Version");
    dialog.Filter = QStringLiteral("Backups (*.bak)|*.bak|All files(*.*)|*.*");
    if (!dialog.ShowOpen(this))
        return;
    openChosen(dialog.FileName);
}

void RegisterPage::refreshRecoverItem()
{
    // Copies that this page's own keeper writes do not count, so the item is enabled only for
    // copies from elsewhere.
    const QList<Recovery::Copy> copies = Recovery::list();
    const bool any = std::any_of(copies.begin(), copies.end(),
                                 [this](const Recovery::Copy &c) { return !m_recovery->isOwnCopy(c.path); });
    m_recoverItem->setEnabled(any);
}

void RegisterPage::recoverUnsavedChanges()
{
    QList<Recovery::Copy> copies = Recovery::list();
    copies.removeIf([this](const Recovery::Copy &c) { return m_recovery->isOwnCopy(c.path); });
    if (copies.isEmpty()) {
        refreshRecoverItem();
        return;
    }
    Recovery::Copy chosen;
    // With one copy the user answers yes or no, and a no deletes that copy. With several copies, a
    // file dialog chooses and Recovery::read loads the chosen file.
    if (copies.size() == 1) {
        const Recovery::Copy &only = copies.first();
        const QString question =
            QStringLiteral("Recover the unsaved changes to \"%1\" from %2? Its last balance is %3.")
                .arg(QFileInfo(only.pagePath).fileName(), inWords(only.written), Recovery::lastBalance(only.texts));
        if (MessageBox::show(this, question, MessageBox::appTitle(), MessageBox::Icon::Question,
                             MessageBox::Buttons::YesNo)
            != MessageBox::Answer::Yes) {
            // Not wanted: the copy goes.
            QFile::remove(only.path);
            refreshRecoverItem();
            return;
        }
        chosen = only;
    } else {
        CommonDialog dialog;
        dialog.InitDir = Backups::folder();
        dialog.DialogTitle = QStringLiteral("Recover Unsaved Changes");
        dialog.Filter = QStringLiteral("Unsaved changes (*.unsaved)|*.unsaved");
        if (!dialog.ShowOpen(this))
            return;
        const Recovery::Read read = Recovery::read(dialog.FileName);
        if (!read.result) {
            MessageBox::show(this, read.result.error, MessageBox::appTitle(), MessageBox::Icon::Critical);
            return;
        }
        chosen = read.copy;
    }
    const QString caption = chosen.pagePath + QStringLiteral(" (recovered unsaved changes of ")
        + inWords(chosen.written) + u')';
    // Passing false leaves the recovered page unsaved, so the keeper goes on holding a copy of it
    // until it is saved.
    switchPage(chosen.texts, chosen.marks, QStringLiteral("Recover Unsaved Changes"),
               {chosen.pagePath, chosen.path, caption}, false);
    refreshRecoverItem();
}

void RegisterPage::openChosen(const QString &path)
{
    frame().setCaption(path);
    loadPageFile(path);
}

void RegisterPage::openWorkingPage()
{
    const QDir folder(CommonDialog::documentsFolder());
    QString path = folder.filePath(WorkingPage);
    if (!QFileInfo::exists(path)) {
        // The working page whatever the capitals of its name on disk.
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            if (name.compare(WorkingPage, Qt::CaseInsensitive) == 0) {
                path = folder.filePath(name);
                break;
            }
        }
    }
    frame().setCaption(path);
    // When the page cannot be loaded, the keeper and caption still take its path, so later copies
    // and saves refer to it.
    if (!loadPageFile(path)) {
        m_recovery->setPage(QFileInfo(path).absoluteFilePath());
        m_caption = path;
    }
    // The program starts with an empty history.
    m_history->clear();
    refreshRecoverItem();
    focusFirstFreeLine();
}

bool RegisterPage::loadPageFile(const QString &path)
{
    const RegisterFile::Loaded loaded = RegisterFile::load(path);
    if (!loaded.result)
        return false;
    // A page opened from disk has no recovery copy yet, and its caption is the path as given.
    switchPage(loaded.texts, loaded.marks, QStringLiteral("Open Page"),
               {QFileInfo(path).absoluteFilePath(), QString(), path}, true);
    return true;
}

PageSwitchCommand::Identity RegisterPage::identity() const
{
    return {m_recovery->pagePath(), m_recovery->copyPath(), m_caption};
}

void RegisterPage::applyIdentity(const PageSwitchCommand::Identity &identity)
{
    m_recovery->setPage(identity.pagePath, identity.copyPath);
    m_caption = identity.caption;
    // An empty caption leaves the frame's caption unchanged.
    if (!identity.caption.isEmpty())
        frame().setCaption(identity.caption);
}

void RegisterPage::switchPage(const RegisterFile::Texts &texts, const LineMarks &marks, const QString &stepName,
                              const PageSwitchCommand::Identity &next, bool saved)
{
    // The identity and unsaved state must be read before applyIdentity and clear change them.
    // Undoing the switch restores exactly these.
    const PageSwitchCommand::Identity before = identity();
    const bool wasUnsaved = !m_history->isClean();
    m_switching = true;
    applyIdentity(next); // keeps the unsaved changes of the page before first
    // Another page starts a history of its own, with this switch as its one
    // step: undoing it brings the page before back.
    m_history->clear();
    if (wasUnsaved)
        m_history->resetClean();
    m_switchStep = {};
    // Because m_switching is set, the model's stepDone lands in m_switchStep rather than on the
    // history.
    m_model->replace(texts, marks, stepName);
    m_switching = false;
    // A switch to identical texts and marks pushes nothing. Otherwise the callback lets undo and
    // redo restore the page identity alongside the texts.
    if (m_switchStep.changesAnything()) {
        m_history->push(new PageSwitchCommand(*m_model, std::move(m_switchStep), before, next,
                                              [this](const PageSwitchCommand::Identity &id) { applyIdentity(id); }));
    }
    m_switchStep = {};
    // Only after the push is the history marked clean, so a freshly opened file counts as saved.
    if (saved)
        m_history->setClean();
    syncUnsaved();
}

void RegisterPage::prepareForPaper(PaperChanges &changes, Paper)
{
    // The command buttons, the instructions and the last-balance label are hidden through changes,
    // which can show them again.
    const QList<QWidget *> offPaper = {m_bookletButton,    m_exitButton,     m_saveFullButton,
                                       m_clearButton,      m_calculatorButton, m_cardSafeButton,
                                       m_instructions,     m_lastBalance};
    for (QWidget *widget : offPaper)
        changes.hide(widget);
    // Paper shows the design's grounds: a tint would print as a grey smear.
    for (int n = 1; n <= LineMap::CellCount; ++n) {
        QWidget *box = m_cells[n];
        const QColor ground = designGround(n);
        const QColor now = box->palette().color(QPalette::Base);
        // Only line cells whose ground differs from the design are recorded. The restore holds a
        // QPointer, so a box destroyed before the undo is skipped.
        if (LineMap::place(n).line > 0 && now != ground)
            changes.change([box, ground] { setBackground(box, ground); },
                           [box = QPointer<QWidget>(box), now] {
                               if (box)
                                   setBackground(box, now);
                           });
    }
}

void RegisterPage::print()
{
    // The changes stay in m_printChanges until onPrintRequestEnded undoes them.
    prepareForPaper(m_printChanges, Paper::Print);
    m_printFlag->setEnabled(false);
    app().show(ScreenId::PagePrinterDialog);
}

void RegisterPage::onPrintRequestEnded()
{
    // Left hidden, the page would keep no EXIT and no way to the booklet
    // printer or the card safe for the rest of the run.
    m_printChanges.undo();
}

QAbstractButton *RegisterPage::printFlag() const
{
    return m_printFlag;
}
