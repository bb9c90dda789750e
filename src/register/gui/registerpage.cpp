/*
 * The register screen builds its command buttons, labels and menus around a PageGrid that edits a
 * PageModel, and records each model step on a QUndoStack; the stack's clean state drives both the
 * frame's unsaved mark and the RecoveryKeeper's crash copies. Opening, saving, recovering and
 * clearing a page all end in applyIdentity, which sets the page path, recovery copy path, caption
 * and disk stamp together. While m_switching is set, onStepDone holds the model's step in
 * m_switchStep, so a page switch becomes one PageSwitchCommand whose undo brings the earlier page
 * and its identity back. A BookReader reads the page's folder in the background to supply the
 * previous page's closing balance, the last check number and description suggestions. Printing
 * hides the commands and cell tints through a PaperChanges set that is undone when the print
 * request ends.
 */
#include "register/gui/registerpage.h"

#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "platform/logic/backups.h"
#include "platform/logic/clock.h"
#include "platform/logic/safefile.h"
#include "register/gui/descriptionsuggester.h"
#include "register/gui/earlierversionsdialog.h"
#include "register/gui/pagegrid.h"
#include "register/logic/bookchanges.h"
#include "register/logic/bookreader.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"
#include "register/logic/pageversions.h"
#include "register/logic/recovery.h"
#include "register/logic/registercsv.h"
#include "register/logic/registerfile.h"
#include "register/logic/registerxlsx.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "shell/logic/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace {

// Each filter string alternates a caption and its pattern, all separated by "|", as the
// CommonDialog filter field takes them.
const QString OpenFilter = QStringLiteral("CheckBook files (*.cbk)|*.cbk|text files (*.txt)|*.txt|All files(*.*)|*.*");
const QString SaveFilter = QStringLiteral("Checkbook files (*.cbk)|*.cbk|text files (*.Doc)|*.Doc|All files(*.*)|*.*");
const QString SaveTitle = QStringLiteral("Save cbk (Checkbook) files only");
// The working page's name: workingPagePath looks for it, ignoring case when no exact match exists,
// and the Open dialog uses it as its preset name.
const QString WorkingPage = QStringLiteral("Currentpage.cbk");

// A fixed English, United Kingdom locale keeps the wording the same on any system: day without a
// leading zero, full month name, four-digit year, then 24-hour time.
QString inWords(const QDateTime &when)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(when, QStringLiteral("d MMMM yyyy, HH:mm"));
}

} // namespace

// Shown in m_instructions each time the register is activated.
const QString RegisterPage::InstructionText = QStringLiteral(
    "Always save this page as Currentpage.cbk. Use the Menu Bar, File, Save As. Use The Default, "
    "it will default the name currentpage for you, just click OK. If you fill this page up, you can "
    "save the pages as Oldpage1...Oldpage2...or whatever name you want to call them. For this Save, "
    "use the command button at the bottom right screen. This will give a default name of Oldpage1. "
    "You can use that name or pick your own name for old pages.");

// The "\r\n" pairs put a blank line between the two numbered points; showHelp shows the text as it
// stands.
const QString RegisterPage::HelpText = QStringLiteral(
    " 1. If this does not print good, your print settings might have to be changed. Best results "
    "are on a Laser Printer with a good Toner Cartridge.\r\n\r\n2. It would be a good idea to save "
    "your Checkbook Registry to your flash Drive so it will be with you all the time. Also, if your "
    "Harddrive crashes, you will still have your Checkbook Registry.");

// The order of construction matters: the grid takes the model by reference, buildMenus reaches the
// grid's suggester, setHistoryItems needs the Undo and Redo items that buildMenus creates, and
// wireModel connects to the timer that buildCommands creates.
RegisterPage::RegisterPage()
    : Screen(Kind::Child, Look::Paper)
{
    // All helpers are children of the page, so Qt deletes them with it; the recovery keeper holds
    // the model by reference and so comes after it.
    m_model = new PageModel(this);
    m_history = new QUndoStack(this);
    m_recovery = new RecoveryKeeper(*m_model, this);
    m_bookReader = new BookReader(this);
    setBackground(this, Qt::white);
    // The page stands 120 twips right of its design place (-45), every
    // control where the design puts it on the page: the margin left of the
    // check numbers holds each line's mark ("c", "R") whole.
    placeScreen(-45 + PageGrid::MarkMargin, 300, 12855, 11295);
    m_grid = new PageGrid(*this, *m_model);
    buildCommands();
    buildMenus();
    // The Undo and Redo items exist only once buildMenus has run.
    m_grid->setHistoryItems(m_undoItem, m_redoItem);
    // After the grid's cells the commands, top to bottom, and from the last
    // of them round to the opening balance again.
    QWidget *previous = m_grid->cell(LineMap::HeaderTabOrder.back());
    // Each button follows the one before it, so Tab walks down the right-hand column from EXIT to
    // Calendar.
    for (QWidget *button :
         std::initializer_list<QWidget *>{m_exitButton, m_bookletButton, m_cardSafeButton, m_clearButton,
                                          m_saveFullButton, m_calculatorButton, m_calendarButton}) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    // Closing the loop means Tab never leaves the page for the menu bar or another window.
    QWidget::setTabOrder(previous, m_grid->cell(LineMap::OpeningBalance));
    wireModel();
    connect(m_grid, &PageGrid::makeRecurringRequested, this,
            [this](int line) { Q_EMIT makeRecurringRequested(m_model->lineData(line)); });
    // m_dueCheckDay stays invalid until wantDueCheck first runs, so no check is asked before a
    // page is opened; after that, coming back to the front on a later day than the last check asks
    // for a new one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_dueCheckDay.isValid() && m_dueCheckDay != Clock::today())
            wantDueCheck();
    });
    buildDiskWatch();
}

// While the widget underneath takes the page's children down, the history
// reports the steps it drops and the focus leaves the cells: the page, half
// gone by then, must hear neither.
RegisterPage::~RegisterPage()
{
    // The history empties itself as it goes, after this page has gone.
    m_history->disconnect();
}

// The buttons and labels are built from tables, so a control's position, font and object name can
// be changed in one row; each row's member pointer gets the new widget.
void RegisterPage::buildCommands()
{
    // Positions and sizes are in twips and points is the font size; member points at the page
    // field the new button is stored in.
    struct Button {
        CommandButton **member;
        const char *name;
        const char16_t *caption;
        int top, height;
        double points;
    };
    // The rows run top to bottom and leave small gaps: EXIT ends at 1275 + 735 = 2010 and the next
    // button starts at 2040, 30 twips lower.
    const Button buttons[] = {
        {&m_exitButton, "CommandExit", u"EXIT", 1275, 735, 12},
        {&m_bookletButton, "Comcheck", u"Blank Vezaruzuv Ivovavad Erizode", 2040, 1080, 9.75},
        {&m_cardSafeButton, "Command9", u"Important  Information Encripted Safe", 3150, 1125, 9.75},
        {&m_clearButton, "Command11", u"Clear All Text Boxes to start a new page", 4305, 1095, 9.75},
        {&m_saveFullButton, "Command10", u"&Save this page when Full", 5415, 945, 9.75},
        {&m_calculatorButton, "Command12", u"Calculator", 6390, 720, 9.75},
        {&m_calendarButton, "Command105", u"Calendar", 7155, 720, 9.75},
    };
    // Every button shares left 8085 and width 1500, so only top and height differ between rows.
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
    // Each label starts empty; refreshLastBalanceLabels and onActivate fill in the texts later.
    for (const LabelPlace &p : labels) {
        auto *label = new Label(QString(), this);
        label->setObjectName(QString::fromLatin1(p.name));
        setBackground(label, PaperColors::windowBackground());
        setForeground(label, PaperColors::windowText());
        if (label != m_instructions)
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        Twips::place(label, p.left, p.top, p.width, p.height);
        *p.member = label;
    }
    // The instructions get their own font and text colour after the loop, which sets only the
    // window colours.
    m_instructions->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 9.75, true));
    setForeground(m_instructions, Colors::fromBgr(0x0000C0));

    // The print-request flag: a button outside the visible area.
    m_printFlag = new QPushButton(this);
    // At left 25125 twips it lies beyond the page's 12855-twip width, and NoFocus keeps it out of
    // the Tab chain, so it is never seen or reached; printFlag hands it out.
    m_printFlag->setObjectName(QStringLiteral("Command113"));
    m_printFlag->setFocusPolicy(Qt::NoFocus);
    Twips::place(m_printFlag, 25125, 1140, 135, 1530);

    // A single-shot wait of 1500 ms: each fullPageRuleRan restarts it (see wireModel), so the save
    // prompt comes only once the typing pauses.
    m_savePromptTimer = new QTimer(this);
    m_savePromptTimer->setObjectName(QStringLiteral("Timer1"));
    m_savePromptTimer->setInterval(1500);
    m_savePromptTimer->setSingleShot(true);

    connect(m_exitButton, &QPushButton::clicked, this, [this] { app().endProgram(); });
    // This screen is hidden by its id before the signal goes out, so the receiver's screen
    // replaces it.
    connect(m_bookletButton, &QPushButton::clicked, this, [this] {
        app().hide(id());
        Q_EMIT bookletRequested();
    });
    connect(m_cardSafeButton, &QPushButton::clicked, this, [this] {
        app().hide(id());
        Q_EMIT cardSafeRequested();
    });
    connect(m_clearButton, &QPushButton::clicked, this, &RegisterPage::clearPage);
    connect(m_saveFullButton, &QPushButton::clicked, this, &RegisterPage::saveWhenFull);
    connect(m_calculatorButton, &QPushButton::clicked, this, &RegisterPage::calculatorRequested);
    connect(m_calendarButton, &QPushButton::clicked, this, &RegisterPage::calendarRequested);
    connect(m_savePromptTimer, &QTimer::timeout, this, &RegisterPage::onSavePromptTimer);
    // Any of the three labels transfers the balance; they carry text only while the last-balance
    // cell is not empty.
    for (Label *label : {m_lastBalanceCaption, m_lastBalance, m_transferHint})
        connect(label, &Label::clicked, this, &RegisterPage::transferLastBalance);
}

// File and Edit menus plus a top-level Help item; each item's triggered signal is connected at the
// end, once all items exist.
void RegisterPage::buildMenus()
{
    QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    // Each item's access key is its own within the menu.
    QAction *open = addMenuItem(file, tr("&Open"), QStringLiteral("mnuOpen"), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction *openBackup = addMenuItem(file, tr("Open an Earlier &Version..."), QStringLiteral("mnuOpenBackup"));
    m_recoverItem = addMenuItem(file, tr("Recover &Unsaved Changes..."), QStringLiteral("mnuRecover"));
    QAction *saveFile = addMenuItem(file, tr("&Save"), QStringLiteral("mnuSaveFile"),
                                    QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction *save = addMenuItem(file, tr("Save &As"), QStringLiteral("mnuSave"));
    QAction *csv = addMenuItem(file, tr("E&xport as CSV..."), QStringLiteral("mnuExportCsv"));
    QAction *xlsx = addMenuItem(file, tr("Export as Spreads&heet..."), QStringLiteral("mnuExportXlsx"));
    QAction *import = addMenuItem(file, tr("&Import Bank Statement..."), QStringLiteral("mnuImportStatement"));
    QAction *reconcile = addMenuItem(file, tr("&Reconcile..."), QStringLiteral("mnuReconcile"),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    QAction *recurring = addMenuItem(file, tr("Recurring &Lines..."), QStringLiteral("mnuRecurring"));
    connect(recurring, &QAction::triggered, this, &RegisterPage::recurringRequested);
    QAction *print = addMenuItem(file, QStringLiteral("&Print"), QStringLiteral("mnuPrint"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P));
    addSavePdfItem(file, QStringLiteral("Register.pdf"));
    QAction *exit = addMenuItem(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"),
                                QKeySequence(Qt::CTRL | Qt::Key_E));

    QMenu *edit = addMenu(QStringLiteral("&Edit"), QStringLiteral("mnuEdit"));
    // Both items start disabled; the history's canUndoChanged and canRedoChanged enable them from
    // then on.
    m_undoItem = addMenuItem(edit, QStringLiteral("&Undo"), QStringLiteral("mnuUndo"));
    m_undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoItem = addMenuItem(edit, tr("Re&do"), QStringLiteral("mnuRedo"));
    m_redoItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_undoItem->setEnabled(false);
    m_redoItem->setEnabled(false);
    edit->addSeparator();
    QAction *recompute = addMenuItem(edit, tr("&Recompute Balances"), QStringLiteral("mnuRecompute"),
                                     QKeySequence(Qt::Key_F9));
    // The grid's typing is ended first, as undo, redo and find do, before the model works on the
    // cells.
    connect(recompute, &QAction::triggered, this, [this] {
        m_grid->endTyping();
        m_model->recomputeBalances();
    });
    QAction *toOpening = addMenuItem(edit, tr("Go to &Opening Balance"), QStringLiteral("mnuGoToOpening"));
    connect(toOpening, &QAction::triggered, this, [this] { m_grid->focusCell(LineMap::OpeningBalance); });
    buildBookItems(edit);

    // A menu-bar item rather than a menu: a single click shows the help text at once.
    QAction *help = addMenuBarItem(QStringLiteral("Huh?"), QStringLiteral("mnuHelp"));

    connect(open, &QAction::triggered, this, &RegisterPage::openPage);
    connect(openBackup, &QAction::triggered, this, &RegisterPage::openEarlierVersion);
    connect(m_recoverItem, &QAction::triggered, this, &RegisterPage::recoverUnsavedChanges);
    // Copies left by other runs can appear or go while the program runs, so the Recover item is
    // checked again each time the File menu opens.
    connect(file, &QMenu::aboutToShow, this, &RegisterPage::refreshRecoverItem);
    connect(saveFile, &QAction::triggered, this, &RegisterPage::save);
    connect(save, &QAction::triggered, this, &RegisterPage::saveAs);
    connect(csv, &QAction::triggered, this, &RegisterPage::exportCsv);
    connect(xlsx, &QAction::triggered, this, &RegisterPage::exportSpreadsheet);
    connect(import, &QAction::triggered, this, &RegisterPage::importStatementRequested);
    connect(reconcile, &QAction::triggered, this, [this] {
        // The book's conflict copies first: reconciled, their lines would be missing.
        if (!offerConflictCopies(true))
            Q_EMIT reconcileRequested();
    });
    connect(print, &QAction::triggered, this, &RegisterPage::print);
    connect(exit, &QAction::triggered, this, [this] { app().endProgram(); });
    connect(help, &QAction::triggered, this, &RegisterPage::showHelp);

    connect(m_undoItem, &QAction::triggered, this, &RegisterPage::undo);
    connect(m_redoItem, &QAction::triggered, this, &RegisterPage::redo);
    connect(m_history, &QUndoStack::canUndoChanged, m_undoItem, &QAction::setEnabled);
    connect(m_history, &QUndoStack::canRedoChanged, m_redoItem, &QAction::setEnabled);
    // An empty step name gives plain "&Undo"; a step named "Add from Statement" gives "&Undo Add
    // from Statement".
    connect(m_history, &QUndoStack::undoTextChanged, m_undoItem, [this](const QString &step) {
        m_undoItem->setText(step.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + step);
    });
    connect(m_history, &QUndoStack::redoTextChanged, m_redoItem, [this](const QString &step) {
        m_redoItem->setText(step.isEmpty() ? tr("Re&do") : tr("Re&do %1").arg(step));
    });
    // Sets the item's state before the File menu is first opened.
    refreshRecoverItem();
}

// Find and the description-suggestion switch, appended to the Edit menu; the switch's state is a
// stored preference that defaults to on.
void RegisterPage::buildBookItems(QMenu *edit)
{
    static const QString SuggestKey = QStringLiteral("SuggestDescriptions");
    edit->addSeparator();
    QAction *find = addMenuItem(edit, tr("&Find..."), QStringLiteral("mnuFind"), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] {
        m_grid->endTyping();
        Q_EMIT findRequested();
    });
    QAction *suggest = addMenuItem(edit, tr("Suggest &Descriptions"), QStringLiteral("mnuSuggest"));
    suggest->setCheckable(true);
    suggest->setChecked(Preferences::flag(SuggestKey, true));
    // The suggester follows the stored choice from the start, not only after a toggle.
    m_grid->suggester().setEnabled(suggest->isChecked());
    connect(suggest, &QAction::toggled, this, [this](bool on) {
        m_grid->suggester().setEnabled(on);
        // When the preference cannot be written, the suggester still follows the toggle for this
        // run; only the next start falls back to the stored value.
        if (Result kept = Preferences::setFlag(SuggestKey, on); !kept)
            MessageBox::show(this, tr("The choice will not be remembered next time.\n\n") + kept.error,
                             MessageBox::appTitle(), MessageBox::Icon::Warning);
    });
}

// n is a cell number as LineMap counts them; the grid owns the widgets, while the model owns the
// texts.
QWidget *RegisterPage::cell(int n) const
{
    return m_grid->cell(n);
}

QString RegisterPage::cellText(int n) const
{
    return m_model->cellText(n);
}

// Goes through the model's edit rather than the widget, so the change reaches the model and its
// step as any edit there does.
void RegisterPage::setCellText(int n, const QString &text)
{
    m_model->edit(n, text);
}

// Without a page path there is no folder to read, so nothing is asked. The read gets a snapshot of
// the screen's texts and marks so the book reflects what is typed rather than only what is saved.
void RegisterPage::refreshBook()
{
    const QString page = pageFile();
    if (page.isEmpty())
        return;
    const Book::OnScreen onScreen = bookOnScreen();
    m_bookReader->read({QFileInfo(page).absolutePath(), onScreen, m_model->locale(), Clock::today()},
                       [this, page](Book::Contents book) {
                           // A read can end after the user has opened another page; its results
                           // are dropped then, so one page never receives another's balance.
                           if (page != pageFile())
                               return; // another page has come since; its own read follows
                           // On the first page (here 0) or a page the book does not list, before
                           // and lastCheck stay empty, which clears both the previous-page end and
                           // the check number.
                           const int here = book.pageOf(page);
                           std::optional<Cents> before;
                           QString lastCheck;
                           if (here > 0) {
                               before = book.pages[here - 1].closing;
                               // Scans from the book's last line backwards for the newest numeric
                               // check number on an earlier page; for example, if the last earlier
                               // lines hold "1041" and then "DEP", "DEP" fails toLongLong and
                               // "1041" is taken.
                               for (qsizetype k = book.lines.size() - 1; k >= 0; --k) {
                                   const BookLine &l = book.lines[k];
                                   bool numeric = false;
                                   (void)l.checkNumber.toLongLong(&numeric);
                                   if (l.page < here && numeric) {
                                       lastCheck = l.checkNumber;
                                       break;
                                   }
                               }
                           }
                           m_grid->setPreviousPageEnd(before);
                           m_model->setCheckNumberBefore(lastCheck);
                           // A shared pointer to const, so the suggester can keep the same book
                           // after m_book is replaced by a later read.
                           m_book = std::make_shared<const Book::Contents>(std::move(book));
                           m_grid->suggester().setBook(m_book, page);
                           Q_EMIT bookRead();
                       });
}

// Connects the model, the history and the recovery keeper to this page; it runs after
// buildCommands because it needs the save-prompt timer.
void RegisterPage::wireModel()
{
    connect(m_model, &PageModel::cellChanged, this, [this](int n) {
        if (n == LineMap::LastBalance)
            refreshLastBalanceLabels();
    });
    connect(m_model, &PageModel::fullPageRuleRan, m_savePromptTimer,
            qOverload<>(&QTimer::start)); // a further keystroke restarts the wait
    connect(m_model, &PageModel::stepDone, this, &RegisterPage::onStepDone);
    // Both signals are needed: indexChanged covers steps that leave the clean state as it was, and
    // cleanChanged covers setClean and resetClean, which leave the index unchanged.
    connect(m_history, &QUndoStack::indexChanged, this, &RegisterPage::syncUnsaved);
    connect(m_history, &QUndoStack::cleanChanged, this, &RegisterPage::syncUnsaved);
    connect(m_recovery, &RecoveryKeeper::copyFailed, this, [this](const Result &why) {
        MessageBox::show(this,
                         QStringLiteral("Your unsaved changes could not be kept in case of a crash.\n\n") + why.error,
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
    });
}

// Every model step takes one of three routes: during a page switch it is held for the switch's own
// command; during postRecurringLines it carries the follow-up callback; otherwise it becomes an
// ordinary step tied to the grid's typing session.
void RegisterPage::onStepDone(const PageStep &step)
{
    if (m_switching) {
        m_switchStep = step;
        return;
    }
    if (m_followStep) {
        // std::exchange moves the callback out and leaves m_followStep empty, so only the first
        // step after it was set carries the callback.
        m_history->push(new FollowedStepCommand(*m_model, step, std::exchange(m_followStep, {})));
        return;
    }
    m_history->push(new PageStepCommand(*m_model, step, m_grid->typingSession()));
}

// Skipped while a switch is under way, when the history and identity are only part-changed;
// switchPage and clearPage call it once at their end.
void RegisterPage::syncUnsaved()
{
    if (m_switching)
        return;
    m_recovery->setUnsaved(!m_history->isClean());
    m_recovery->changed();
    showUnsaved();
}

void RegisterPage::showUnsaved()
{
    // The desktop's mark of unsaved changes ("*") in the frame's caption,
    // while the register is the screen in front.
    if (MainFrame *f = app().frame(); f && app().activeChild() == this)
        f->setShowsUnsaved(!m_history->isClean());
}

void RegisterPage::undo()
{
    m_grid->endTyping();
    m_history->undo();
}

void RegisterPage::redo()
{
    m_grid->endTyping();
    m_history->redo();
}

// The page path comes from the recovery keeper, the texts and marks from the model, so the book
// sees unsaved changes too.
Book::OnScreen RegisterPage::bookOnScreen() const
{
    return {m_recovery->pagePath(), m_model->texts(), m_model->marks()};
}

// The marks become a model step under the given name; when saved says they are already on disk,
// the history turns clean and the disk record takes the stamp of the file as written.
void RegisterPage::setBookMarks(const LineMarks &marks, const QString &step, bool saved)
{
    m_model->setMarks(marks, step);
    if (saved) {
        m_history->setClean();
        m_disk.setFile(pageFile(), stampWritten(pageFile()));
    }
}

int RegisterPage::addStatementLines(const QList<NewLine> &lines)
{
    return m_model->addLines(lines, QStringLiteral("Add from Statement"));
}

int RegisterPage::freeLines() const
{
    return m_model->freeLinesAtEnd();
}

// m_followStep is set only while postLines runs: if lines are posted, onStepDone hands it to the
// FollowedStepCommand, which calls it with the direction on undo and redo; a failure there is
// shown as a warning.
int RegisterPage::postRecurringLines(const QList<NewLine> &lines, std::function<Result(bool undone)> undone)
{
    m_grid->endTyping();
    m_followStep = [this, undone = std::move(undone)](bool back) {
        if (Result followed = undone(back); !followed)
            MessageBox::show(this, followed.error, MessageBox::appTitle(), MessageBox::Icon::Warning);
    };
    const int posted = m_model->postLines(lines, tr("Post Recurring Lines"));
    m_followStep = {}; // when nothing was posted, nothing follows
    return posted;
}

// The day recorded here is what the activation check compares with today.
void RegisterPage::wantDueCheck()
{
    m_dueCheckDay = Clock::today();
    Q_EMIT dueCheckWanted();
}

void RegisterPage::showLine(const QString &pagePath, int line)
{
    if (QFileInfo(pagePath) != QFileInfo(m_recovery->pagePath()))
        openChosen(pagePath);
    if (QFileInfo(pagePath) == QFileInfo(m_recovery->pagePath()))
        m_grid->focusCell(LineMap::cell(std::clamp(line, 1, LineMap::LineCount), LineMap::Check));
    // Asked from another window: the register comes to the front.
    window()->raise();
    window()->activateWindow();
}

void RegisterPage::onLoad()
{
    m_calculatorButton->setVisible(true);
    frame().setSizeTwips(13900, 10710);
}

// Runs each time the register comes to the front: the book is read again, and the caption and the
// unsaved mark are set again, as another screen may have changed them.
void RegisterPage::onActivate()
{
    refreshBook();
    m_instructions->setText(InstructionText);
    MainFrame &f = frame();
    f.setSizeTwips(13900, 10710);
    f.setCaption(QStringLiteral("Vezaruzuv Ivovavad Erizode"));
    showUnsaved();
    m_diskTimer->start(); // the page's file may have changed meanwhile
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

// An empty last balance blanks the caption and hint as well, so nothing invites a click that has
// nothing to transfer.
void RegisterPage::refreshLastBalanceLabels()
{
    const QString last = cellText(LineMap::LastBalance);
    m_lastBalance->setText(last);
    m_lastBalanceCaption->setText(last.isEmpty() ? QString() : QStringLiteral("Last Balance"));
    m_transferHint->setText(last.isEmpty() ? QString() : QStringLiteral("Click to Transfer"));
}

// Hides the last-balance cell and puts the focus on the first line before any clearing.
void RegisterPage::clearPage()
{
    cell(LineMap::LastBalance)->hide();
    // A new page starts at its first line.
    m_grid->focusCell(LineMap::cell(1, LineMap::Check));
    // A new page is the working page again, whichever file the full one
    // came from: its save must not replace that file.
    const QString working = workingPagePath(m_recovery->pagePath().isEmpty()
                                                ? CommonDialog::documentsFolder()
                                                : QFileInfo(m_recovery->pagePath()).absolutePath());
    // QFileInfo equality is false for files that do not exist, so the plain string comparison
    // catches a working page not yet on disk. When the working page is already on screen, clearing
    // is an ordinary model step that undo can reverse.
    if (QFileInfo(working) == QFileInfo(m_recovery->pagePath()) || working == m_recovery->pagePath()) {
        m_model->clear();
        return;
    }
    const PageSwitchCommand::Identity before = identity();
    // The new identity has no recovery copy path, shows the working path as its caption, and takes
    // the file's present disk stamp.
    const PageSwitchCommand::Identity next{working, QString(), working, PageOnDisk::now(working)};
    m_switching = true;
    applyIdentity(next);
    m_history->clear();
    // Unlike switchPage, the clean state is always reset here, so no step in the new history
    // counts as saved and the cleared page shows as unsaved until it is saved.
    m_history->resetClean();
    m_switchStep = {};
    m_model->clear();
    m_switching = false;
    // The clear's step and both identities make one command, even when the clear changed nothing,
    // so undo returns to the full page and its file.
    m_history->push(new PageSwitchCommand(*m_model, std::move(m_switchStep), before, next,
                                          [this](const PageSwitchCommand::Identity &id) { applyIdentity(id); }));
    m_switchStep = {};
    syncUnsaved();
}

// The exact name is tried first; otherwise the folder is listed with hidden files in name order
// and the first case-insensitive match wins, so a folder holding "CURRENTPAGE.CBK" gives that
// file. With no match the exact name is returned, even though no such file exists.
QString RegisterPage::workingPagePath(const QString &folderPath)
{
    const QDir folder(folderPath);
    QString path = folder.filePath(WorkingPage);
    if (!QFileInfo::exists(path)) {
        // The working page whatever the capitals of its name on disk.
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            if (name.compare(WorkingPage, Qt::CaseInsensitive) == 0)
                return folder.absoluteFilePath(name);
        }
    }
    return QFileInfo(path).absoluteFilePath();
}

// The recovery keeper holds the page path, so this and its copies always agree; an empty path
// means the page on screen has no file.
QString RegisterPage::pageFile() const
{
    return m_recovery->pagePath();
}

void RegisterPage::transferLastBalance()
{
    m_model->transferLastBalance();
}

// Clicking the button opens a modal save dialog; if the timer fires again while that dialog is up,
// the flag makes the second timeout do nothing.
void RegisterPage::onSavePromptTimer()
{
    m_savePromptTimer->stop();
    if (m_savingFromTimer)
        return;
    m_savingFromTimer = true;
    m_saveFullButton->click();
    m_savingFromTimer = false;
}

// A page without a file goes to Save As instead. The history is marked clean only when the write
// succeeded, so a failed save keeps the unsaved mark and the recovery copy.
void RegisterPage::save()
{
    const QString page = pageFile();
    if (page.isEmpty()) {
        saveAs();
        return;
    }
    m_grid->endTyping();
    if (!mayReplace(page))
        return;
    const Backups::Saved saved = RegisterFile::save(page, m_model->texts(), m_model->marks());
    if (!reportSave(saved, tr("The page")))
        return;
    m_history->setClean();
    // A copy on screen (a recovered page) is now the page itself.
    applyIdentity({page, QString(), page, stampWritten(page)});
}

// Only the preset name differs from saveWhenFull; both go through savePage.
void RegisterPage::saveAs()
{
    savePage(QStringLiteral("CurrentPage"));
}

void RegisterPage::saveWhenFull()
{
    savePage(QStringLiteral("OldPage1"));
}

// The dialog's fileName holds the chosen path after showSave; the page path stored is absolute,
// while the caption keeps the path as chosen.
void RegisterPage::savePage(const QString &preset)
{
    CommonDialog dialog;
    dialog.fileName = preset;
    dialog.title = SaveTitle;
    dialog.filter = SaveFilter;
    if (!dialog.showSave(this) || !mayReplace(dialog.fileName))
        return;
    const Backups::Saved saved = RegisterFile::save(dialog.fileName, m_model->texts(), m_model->marks());
    if (!reportSave(saved, tr("The page")))
        return;
    // What is on screen is on disk: no recovery copy needed. From now on the
    // page on screen is that file's.
    m_history->setClean();
    applyIdentity(
        {QFileInfo(dialog.fileName).absoluteFilePath(), QString(), dialog.fileName, stampWritten(dialog.fileName)});
}

// Exports only the texts; the history and identity are untouched, so exporting leaves the unsaved
// mark as it was.
void RegisterPage::exportCsv()
{
    CommonDialog dialog;
    dialog.fileName = QStringLiteral("Register.csv");
    dialog.title = QStringLiteral("Export as CSV");
    dialog.filter = QStringLiteral("CSV files (*.csv)|*.csv");
    if (!dialog.showSave(this))
        return;
    reportSave(SafeFile::write(dialog.fileName, RegisterCsv::fromPage(m_model->texts())),
               QStringLiteral("The CSV file"));
}

void RegisterPage::exportSpreadsheet()
{
    CommonDialog dialog;
    dialog.fileName = QStringLiteral("Register.xlsx");
    dialog.title = QStringLiteral("Export as Spreadsheet");
    dialog.filter = QStringLiteral("Excel workbooks (*.xlsx)|*.xlsx");
    if (!dialog.showSave(this))
        return;
    reportSave(RegisterXlsx::save(dialog.fileName, m_model->texts()), QStringLiteral("The spreadsheet"));
}

void RegisterPage::openPage()
{
    CommonDialog dialog;
    dialog.fileName = WorkingPage;
    dialog.title = QStringLiteral("CheckBook files only");
    dialog.filter = OpenFilter;
    if (!dialog.showOpen(this))
        return;
    openChosen(dialog.fileName);
}

void RegisterPage::openEarlierVersion()
{
    // The versions are listed from the keeper's copy path; a chosen index below zero means the
    // dialog was closed without a choice.
    const QList<PageVersion> versions = PageVersions::list(m_recovery->copyPath());
    if (versions.isEmpty()) {
        MessageBox::show(this,
                         QStringLiteral("There is no earlier version of a page yet: one is kept each time a "
                                        "save replaces a page."),
                         MessageBox::appTitle(), MessageBox::Icon::Information);
        return;
    }
    const int chosen = EarlierVersionsDialog::choose(this, versions);
    if (chosen < 0)
        return;
    const PageVersion &version = versions[chosen];
    // A version holding unsaved changes is read as a recovery copy and opened the way a crash copy
    // is.
    if (version.unsaved) {
        const Recovery::Read read = Recovery::read(version.path);
        if (!read.result) {
            reportOpen(read.result, QStringLiteral("The page"));
            return;
        }
        openRecoveryCopy(read.copy);
        return;
    }
    const RegisterFile::Loaded loaded = RegisterFile::load(version.path);
    if (!loaded.result) {
        reportOpen(loaded.result, QStringLiteral("The page"));
        return;
    }
    // The caption says which version is on screen; its unsaved changes are
    // kept apart from the page's own.
    const QString caption = version.pageName + QStringLiteral(", version of ")
        + PageVersions::timeInWords(version.made);
    frame().setCaption(caption);
    // The version stands for its page, never for itself: a save puts it
    // back in the page's place, and the book reads it as that page.
    const QString page = !version.pagePath.isEmpty()
        ? version.pagePath
        : QDir(CommonDialog::documentsFolder()).absoluteFilePath(version.pageName);
    // saved is false, so the version shows as unsaved and a later save writes it over the page it
    // belongs to; a page path the version does not record is taken from the documents folder and
    // its name.
    switchPage(loaded.texts, loaded.marks, QStringLiteral("Open Page"),
               {page, QString(), caption, PageOnDisk::now(page)}, false);
}

// Enabled only when some copy belongs to another run, as the keeper's own copy is no recovery.
void RegisterPage::refreshRecoverItem()
{
    const QList<Recovery::Copy> copies = Recovery::list();
    const bool any = std::any_of(copies.begin(), copies.end(),
                                 [this](const Recovery::Copy &c) { return !m_recovery->isOwnCopy(c.path); });
    m_recoverItem->setEnabled(any);
}

void RegisterPage::recoverUnsavedChanges()
{
    QList<Recovery::Copy> copies = Recovery::list();
    // The keeper's own copy is left out; with none left, the item is refreshed because it was
    // stale when the user chose it.
    copies.removeIf([this](const Recovery::Copy &c) { return m_recovery->isOwnCopy(c.path); });
    if (copies.isEmpty()) {
        refreshRecoverItem();
        return;
    }
    Recovery::Copy chosen;
    if (copies.size() == 1) {
        const Recovery::Copy &only = copies.first();
        const QString question = tr("Recover the unsaved changes to \"%1\" from %2? Its last balance is %3.")
                                     .arg(QFileInfo(only.pagePath).fileName(), inWords(only.written),
                                          Recovery::lastBalance(only.texts))
            + QStringLiteral("\n\n") + tr("\"Discard\" deletes them.");
        const int answer = MessageBox::choose(this, question, MessageBox::appTitle(), MessageBox::Icon::Question,
                                              {tr("Recover"), tr("Discard"), tr("Cancel")});
        // Button 1 is Discard; Cancel, or closing the box, leaves the copy where it is for a later
        // try.
        if (answer == 1) {
            // Not wanted, and the user said so: the copy goes.
            QFile::remove(only.path);
            refreshRecoverItem();
            return;
        }
        if (answer != 0)
            return; // kept for later
        chosen = only;
    } else {
        // With more than one copy the user picks a file from the backups folder, and that file is
        // read again from disk.
        CommonDialog dialog;
        dialog.initialFolder = Backups::folder();
        dialog.title = QStringLiteral("Recover Unsaved Changes");
        dialog.filter = QStringLiteral("Unsaved changes (*.unsaved)|*.unsaved");
        if (!dialog.showOpen(this))
            return;
        const Recovery::Read read = Recovery::read(dialog.fileName);
        if (!read.result) {
            MessageBox::show(this, read.result.error, MessageBox::appTitle(), MessageBox::Icon::Critical);
            return;
        }
        chosen = read.copy;
    }
    openRecoveryCopy(chosen);
}

// Offers the first copy in list order whose page is missing or was last modified before the copy
// was written. Answer 0 recovers and answer 2 deletes the copy; any other answer leaves both the
// page and the copy.
void RegisterPage::offerRecovery()
{
    // The newest copy whose page has not been saved since: left by a run
    // that did not end as it should (a crash, a kill, a power cut).
    QList<Recovery::Copy> copies = Recovery::list();
    copies.removeIf([this](const Recovery::Copy &c) { return m_recovery->isOwnCopy(c.path); });
    const auto newer = std::find_if(copies.begin(), copies.end(), [](const Recovery::Copy &c) {
        const QFileInfo page(c.pagePath);
        return !page.exists() || page.lastModified() < c.written;
    });
    if (newer == copies.end())
        return;
    const Recovery::Copy copy = *newer;
    const QString question = tr("Vantrel was not closed properly. Unsaved changes of %1 from %2 were kept. "
                                "Recover them?")
                                 .arg(QFileInfo(copy.pagePath).fileName(), PageVersions::timeInWords(copy.written))
        + QStringLiteral("\n\n")
        + tr("\"Open Saved Page\" keeps them for File, Recover Unsaved Changes; \"Discard\" deletes them.");
    switch (MessageBox::choose(this, question, MessageBox::appTitle(), MessageBox::Icon::Question,
                               {tr("Recover"), tr("Open Saved Page"), tr("Discard")})) {
    case 0: openRecoveryCopy(copy); break;
    case 2:
        QFile::remove(copy.path);
        refreshRecoverItem();
        break;
    default: break; // the saved page stays; the copy is kept
    }
}

// Opened with saved false, so the recovered page shows as unsaved; the copy's own path becomes the
// keeper's copy path. The Recover item is refreshed afterwards because that copy now counts as
// this run's own.
void RegisterPage::openRecoveryCopy(const Recovery::Copy &copy)
{
    // The copy stands for its page only when that is a page of the user's
    // own: else it stands for no file, and a save asks where to go.
    const Result trusted = Recovery::trustPage(copy.pagePath);
    // An untrusted page leaves the path empty, so no disk stamp is taken and Save turns into Save
    // As.
    const QString page = trusted ? copy.pagePath : QString();
    const QString caption = (trusted ? copy.pagePath : QDir::toNativeSeparators(copy.path))
        + QStringLiteral(" (recovered unsaved changes of ") + inWords(copy.written) + u')';
    switchPage(copy.texts, copy.marks, QStringLiteral("Recover Unsaved Changes"),
               {page, copy.path, caption, page.isEmpty() ? FileStamp{} : PageOnDisk::now(page)}, false);
    refreshRecoverItem();
    if (!trusted)
        MessageBox::show(this,
                         tr("The unsaved changes were recovered, but not as the page \"%1\": %2\n\nThe page on "
                            "screen has no file: File, Save asks for its name.")
                             .arg(QDir::toNativeSeparators(copy.pagePath), trusted.error),
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
}

// Only a change in the folder of the page on screen leads to a new read of the book.
void RegisterPage::bookChanged(const QString &folder)
{
    const QString page = pageFile();
    if (!page.isEmpty() && BookChanges::sameFolder(folder, QFileInfo(page).absolutePath()))
        refreshBook();
}

// A page that fails to load changes nothing and asks for no due check.
void RegisterPage::openChosen(const QString &path)
{
    if (!loadPageFile(path))
        return;
    wantDueCheck();
    // Its conflict copies, once the page is on screen.
    QTimer::singleShot(0, this, [this, page = pageFile()] {
        if (page == pageFile())
            offerConflictCopies(false);
    });
}

void RegisterPage::openWorkingPage()
{
    const QString path = workingPagePath(CommonDialog::documentsFolder());
    // The symlink test lets a link whose target is missing reach loadPageFile, which then reports
    // why it cannot be read.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        loadPageFile(path);
    } else {
        // No working page yet (a first start): nothing to open, nothing to
        // say; its unsaved changes are kept under its name all the same.
        frame().setCaption(path);
    }
    // When nothing was loaded, the keeper gets the working path directly, with no page switch and
    // no history step.
    if (m_recovery->pagePath().isEmpty()) {
        m_recovery->setPage(QFileInfo(path).absoluteFilePath());
        m_caption = path;
        m_disk.setFile(m_recovery->pagePath(), PageOnDisk::now(path));
        watchPageFile();
    }
    // The program starts with an empty history.
    m_history->clear();
    refreshRecoverItem();
    m_grid->focusFirstFreeLine();
    wantDueCheck();
    // After the offer of unsaved changes, which follows at once.
    QTimer::singleShot(0, this, [this] { offerConflictCopies(false); });
}

// saved is true, so right after loading the history is clean and the page shows no unsaved mark.
bool RegisterPage::loadPageFile(const QString &path)
{
    // Nothing changes unless the whole page was read, the caption neither,
    // and the user is told why.
    const PageOnDisk::Read read = PageOnDisk::load(path);
    const RegisterFile::Loaded &loaded = read.page;
    if (!loaded.result) {
        reportOpen(loaded.result, QStringLiteral("The page"));
        return false;
    }
    frame().setCaption(path);
    switchPage(loaded.texts, loaded.marks, QStringLiteral("Open Page"),
               {QFileInfo(path).absoluteFilePath(), QString(), path, read.stamp}, true);
    return true;
}

// Everything a page switch must restore on undo: page path, recovery copy path, caption and disk
// stamp.
PageSwitchCommand::Identity RegisterPage::identity() const
{
    return {m_recovery->pagePath(), m_recovery->copyPath(), m_caption, m_disk.stamp()};
}

// The refresh waits for the event loop because switchPage replaces the model's texts only after
// this call; a read started at once would see the texts of the page before. An empty caption
// leaves the frame's caption as it is.
void RegisterPage::applyIdentity(const PageSwitchCommand::Identity &identity)
{
    const bool another = identity.pagePath != m_recovery->pagePath();
    m_recovery->setPage(identity.pagePath, identity.copyPath);
    m_disk.setFile(identity.pagePath, identity.disk);
    watchPageFile();
    m_caption = identity.caption;
    if (!identity.caption.isEmpty())
        frame().setCaption(identity.caption);
    showUnsaved();
    if (another)
        QTimer::singleShot(0, this, &RegisterPage::refreshBook);
}

// The step made by m_model->replace is held in m_switchStep and becomes the switch's one command;
// if replacing changes nothing, no command is pushed and undo cannot go back to the page before.
void RegisterPage::switchPage(const RegisterFile::Texts &texts, const LineMarks &marks, const QString &stepName,
                              const PageSwitchCommand::Identity &next, bool saved)
{
    const PageSwitchCommand::Identity before = identity();
    const bool wasUnsaved = !m_history->isClean();
    m_switching = true;
    applyIdentity(next); // keeps the unsaved changes of the page before first
    // Another page starts a history of its own, with this switch as its one
    // step: undoing it brings the page before back.
    m_history->clear();
    // After clear the history counts as clean at its start; when the page before had unsaved
    // changes, resetClean stops that, so undoing the switch back to it still shows them as
    // unsaved.
    if (wasUnsaved)
        m_history->resetClean();
    m_switchStep = {};
    m_model->replace(texts, marks, stepName);
    m_switching = false;
    if (m_switchStep.changesAnything()) {
        m_history->push(new PageSwitchCommand(*m_model, std::move(m_switchStep), before, next,
                                              [this](const PageSwitchCommand::Identity &id) { applyIdentity(id); }));
    }
    m_switchStep = {};
    // A page freshly read from its file counts as saved once the switch command is on the history.
    if (saved)
        m_history->setClean();
    syncUnsaved();
}

// Closes the suggester's list and records every change in changes so it can be undone after the
// print.
void RegisterPage::prepareForPaper(PaperChanges &changes, Paper)
{
    m_grid->suggester().close();
    const QList<QWidget *> offPaper = {m_bookletButton,    m_exitButton,     m_saveFullButton, m_clearButton,
                                       m_calculatorButton, m_cardSafeButton, m_instructions,   m_lastBalance};
    for (QWidget *widget : offPaper)
        changes.hide(widget);
    // Paper shows the cells' own grounds: a tint would print as a grey smear.
    for (int n = 1; n <= LineMap::CellCount; ++n) {
        QWidget *box = cell(n);
        const QColor ground = PageGrid::designGround(n);
        const QColor now = box->palette().color(QPalette::Base);
        // Only cells on register lines (line above 0) are reset, and only those whose colour
        // differs from the design; the undo step holds a QPointer and skips a cell that has been
        // deleted since.
        if (LineMap::place(n).line > 0 && now != ground)
            changes.change([box, ground] { setBackground(box, ground); },
                           [box = QPointer<QWidget>(box), now] {
                               if (box)
                                   setBackground(box, now);
                           });
    }
}

// The hiding is recorded in m_printChanges, which onPrintRequestEnded undoes.
void RegisterPage::print()
{
    prepareForPaper(m_printChanges, Paper::Print);
    askForPrint(Paper::Print);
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
