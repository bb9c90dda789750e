#pragma once

#include "register/gui/pagehistory.h"
#include "register/logic/book.h"
#include "register/logic/pagecompare.h"
#include "register/logic/pageondisk.h"
#include "register/logic/recovery.h"
#include "register/logic/registerlink.h"
#include "shell/gui/paperchanges.h"
#include "shell/gui/screen.h"

#include <array>
#include <memory>

class BookReader;
class CommandButton;
class Label;
class PageGrid;
class PageModel;
class QAction;
class QFileSystemWatcher;
class QMenu;
class QPushButton;
class QTimer;
class QUndoStack;
class RecoveryKeeper;

// The register screen ("frmCheck2"): one page of a checkbook register, 31 lines with a
// running balance, the opening balance, the header row and the commands.
//
// The page itself is a PageModel; the 225 text boxes show it and hand it
// what the user types, and the rules act on the model alone. Every change of
// the page is a step in the page's undo history (Edit, Undo / Redo, also
// Ctrl+Z inside a cell), and while the page has unsaved changes a recovery
// copy of it is kept (RecoveryKeeper).
class RegisterPage : public Screen
{
    Q_OBJECT
public:
    RegisterPage();
    ~RegisterPage() override;

    // Cell N (1 ... 225): a TextBox, or a MultiLineTextBox for the header
    // cells that hold several lines.
    QWidget *cell(int n) const;
    QString cellText(int n) const;
    // Sets the cell's text as a user edit would: its change rule runs.
    void setCellText(int n, const QString &text);

    PageModel &model() const { return *m_model; }
    // The file the page on screen stands for (full path): the one it was
    // last opened from or saved to, or the working page after Clear All.
    QString pageFile() const;
    // The working page, "Currentpage.cbk", in that folder (whatever the
    // capitals of its name on disk).
    static QString workingPagePath(const QString &folder);

    // What the book's windows ask of the register (see RegisterLink).
    Book::OnScreen bookOnScreen() const;
    void setBookMarks(const LineMarks &marks, const QString &step, bool saved);
    int addStatementLines(const QList<NewLine> &lines);
    // Recurring lines (see RegisterLink::freeLines and postLines).
    int freeLines() const;
    int postRecurringLines(const QList<NewLine> &lines, std::function<Result(bool undone)> undone);
    void showLine(const QString &pagePath, int line);
    QUndoStack &history() const { return *m_history; }
    // The book of the page on screen as last read (beside the window, when
    // another page comes and when the register is shown); empty before the
    // first read.
    std::shared_ptr<const Book::Contents> book() const { return m_book; }
    // Reads the book afresh, beside the window; bookRead() follows.
    void refreshBook();
    // The book of that folder was written (BookChanges): read afresh when
    // it is the page's.
    void bookChanged(const QString &folder);
    BookReader &bookReader() const { return *m_bookReader; }

    void onLoad() override;
    void onActivate() override;
    void onUnload() override;
    void onProgramEnding() override;
    QAbstractButton *printFlag() const override;
    QString paperTitle() const override { return QStringLiteral("Register"); }
    // Shows again what the print command hid.
    void onPrintRequestEnded() override;
    void prepareForPaper(PaperChanges &changes, Paper paper) override;

    // Commands of the screen (also reachable through their controls).
    void clearPage();             // "Clear All Text Boxes to start a new page"
    void transferLastBalance();   // a click on Label1, Label2 or Label3
    void openPage();              // File, "Open"
    void openEarlierVersion();    // File, "Open an Earlier Version..."
    void recoverUnsavedChanges(); // File, "Recover Unsaved Changes..."
    // The start-up open: the working page, read as if the open dialog had
    // been accepted with its preset at once.
    void openWorkingPage();
    // After the start-up open: a copy of unsaved changes newer than its page
    // (left by a run that was killed or crashed) is offered: "Recover",
    // "Open Saved Page" (the copy is kept) or "Discard" (deleted).
    void offerRecovery();
    void save();              // File, "&Save": the file the page stands for, no dialog
    void saveAs();            // File, "Save As"
    void saveWhenFull();      // "&Save this page when Full"
    void exportCsv();         // File, "Export as &CSV..."
    void exportSpreadsheet(); // File, "Export as &Spreadsheet..."
    void print();             // File, "&Print"
    void showHelp();          // "Huh?"

    // The page's file on disk, changed by another program or computer
    // while it is open (registersync.cpp).
    //
    // Looks whether the file changed since the page on screen read or wrote
    // it, and asks what to do: with no unsaved edits whether to load the new
    // version, with unsaved edits "Compare...", "Keep Mine" or "Load
    // Theirs" (the one not kept goes into the earlier versions). Each
    // version on disk is asked about once. The watch on the file and its
    // folder calls it, and so does the window's coming to the front:
    // network and sync folders do not always say when a file changed.
    void checkPageOnDisk();
    const PageOnDisk &pageOnDisk() const { return m_disk; }
    // Before anything but the register's own save replaces the page's file
    // (a finished reconciliation): asks as a save does when the file
    // changed; false when it must stay as it is.
    bool mayReplacePageFile();
    // Offers the sync tools' conflict copies of the page on screen (with
    // `wholeBook`, of every page in its folder), oldest first: "Compare..."
    // or "Later". True when the user chose to compare one.
    bool offerConflictCopies(bool wholeBook);
    // The page a comparison made, on screen as one undo step ("Merge
    // Pages"); refused, with the reason, when the page on screen is no
    // longer the one compared. A conflict copy merged goes into the earlier
    // versions and out of the folder.
    Result applyMerge(const PageCompare::Versions &versions, const PageCompare::Merged &merged);

    // The timer of the full page's save prompt ("Timer1").
    QTimer *savePromptTimer() const { return m_savePromptTimer; }

    static const QString InstructionText;
    static const QString HelpText;

Q_SIGNALS:
    // File, "&Reconcile..." and "&Import Bank Statement...".
    void reconcileRequested();
    void importStatementRequested();
    // The booklet and card safe buttons: the register has hidden itself and
    // the booklet's shaded sheet or the card safe is to be shown.
    void bookletRequested();
    void cardSafeRequested();
    // The calculator and calendar buttons: the desk tool is to be shown.
    void calculatorRequested();
    void calendarRequested();
    // Edit, "&Find...".
    void findRequested();
    // The book was read afresh (book()).
    void bookRead();
    // File, "Recurring &Lines...", and "Make &Recurring..." in a line's own
    // menu, with what the line holds.
    void recurringRequested();
    void makeRecurringRequested(const NewLine &line);
    // Time to look for recurring lines due: a page was opened, or the
    // program came to the front on another day than the last look.
    void dueCheckWanted();
    // Two versions of the page to be compared ("Compare...").
    void compareRequested(const PageCompare::Versions &versions);

private:
    void buildCommands();
    void buildMenus();
    // Edit, "&Find..." and "Suggest &Descriptions".
    void buildBookItems(QMenu *edit);
    void wireModel();
    void refreshLastBalanceLabels();
    void onSavePromptTimer();

    // Each change of the model, a step of the history.
    void onStepDone(const PageStep &step);
    void syncUnsaved();
    void showUnsaved();
    void refreshRecoverItem();
    // A copy of unsaved changes on screen, as an unsaved page of its own.
    void openRecoveryCopy(const Recovery::Copy &copy);

    // Opens a chosen page file as File, "Open" does (loadPageFile).
    void openChosen(const QString &path);
    // Loads a page file into the page, and the frame's caption names it;
    // on failure nothing changes and a message says why (false).
    bool loadPageFile(const QString &path);
    // Another page in place of this one, as one undoable step.
    void switchPage(const RegisterFile::Texts &texts, const LineMarks &marks, const QString &stepName,
                    const PageSwitchCommand::Identity &identity, bool saved);
    PageSwitchCommand::Identity identity() const;
    void applyIdentity(const PageSwitchCommand::Identity &identity);
    void savePage(const QString &preset);

    void wantDueCheck();

    // The page's file on disk (registersync.cpp).
    void buildDiskWatch();
    void watchPageFile();
    // The file as the page on screen has just written it.
    FileStamp stampWritten(const QString &path) const;
    // Before a save to `path`: when it is the page's file, mayReplacePageFile().
    bool mayReplace(const QString &path);
    // Asks about the version on disk; whether a save may go on (`saving`).
    bool askAboutDisk(const PageOnDisk::Look &look, PageOnDisk::Question question, bool saving);
    // The version on disk on screen, as one undo step; with `keepMine` the
    // page on screen is kept as an earlier version first.
    bool loadTheirs(const FileStamp &disk, bool keepMine);
    void compareWithDisk();
    bool compareWithCopy(const Book::ConflictCopy &copy);

    // Undo and redo as the Edit menu, Ctrl+Z and a cell's own menu do them.
    void undo();
    void redo();

    PageModel *m_model = nullptr;
    QUndoStack *m_history = nullptr;
    RecoveryKeeper *m_recovery = nullptr;
    BookReader *m_bookReader = nullptr;
    std::shared_ptr<const Book::Contents> m_book;
    PageGrid *m_grid = nullptr; // the cells, showing m_model
    bool m_switching = false;   // another page is taking this one's place
    PageStep m_switchStep;      // what the switch did
    QString m_caption;          // what the frame's caption says of the page

    Label *m_lastBalanceCaption = nullptr;       // "Label1": "Last Balance"
    Label *m_lastBalance = nullptr;              // "Label2"
    Label *m_transferHint = nullptr;             // "Label3": "Click to Transfer"
    Label *m_instructions = nullptr;             // "Label4"
    CommandButton *m_exitButton = nullptr;       // "CommandExit"
    CommandButton *m_bookletButton = nullptr;    // "Comcheck"
    CommandButton *m_cardSafeButton = nullptr;   // "Command9"
    CommandButton *m_clearButton = nullptr;      // "Command11"
    CommandButton *m_saveFullButton = nullptr;   // "Command10"
    CommandButton *m_calculatorButton = nullptr; // "Command12"
    CommandButton *m_calendarButton = nullptr;   // "Command105"
    QPushButton *m_printFlag = nullptr;          // "Command113"
    QTimer *m_savePromptTimer = nullptr;         // "Timer1"
    QAction *m_undoItem = nullptr;
    QAction *m_redoItem = nullptr;
    QAction *m_recoverItem = nullptr;
    bool m_savingFromTimer = false;
    std::function<void(bool undone)> m_followStep; // for the step under way: what follows its undo
    QDate m_dueCheckDay;                           // of the last look for recurring lines due
    PaperChanges m_printChanges;                   // by the print command, until the request ends
    PageOnDisk m_disk;                             // the page's file as the page on screen read or wrote it
    QFileSystemWatcher *m_diskWatch = nullptr;     // the file and its folder
    QTimer *m_diskTimer = nullptr;                 // a look soon after a report or an activation
    bool m_askingDisk = false;                     // a question about the file is open
};
