#pragma once

#include "platform/logic/cents.h"
#include "register/logic/registerlink.h"
#include "register/logic/statementcsv.h"
#include "register/logic/statementimport.h"
#include "shell/gui/screen.h"

#include <QDate>
#include <QFutureWatcher>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CommandButton;
class QComboBox;
class QLabel;
class QProgressDialog;
class QTimer;
class QTreeView;

// The "Import Bank Statement" window ("frmImport"): a bank statement read in
// and matched against the book, one row per transaction with its state in
// words and the register line it goes with. Proposed matches are ticked
// unless the user rejects them; "Add to &Register" writes the transactions
// the register lacks into the empty lines of the page on screen (one undo
// step); "&Accept" marks the matched lines cleared and asks for the
// reconciliation of the statement; "Cancel" changes nothing.
//
// Nothing in the book changes before "&Accept": the list only reads. The
// reading (the statement, then every page of the book) runs beside the
// window, as does Accept's writing of the pages in files.
class ImportWindow : public Screen
{
    Q_OBJECT
public:
    static const QString Title;  // "Import Bank Statement"
    static const QString Filter; // the statement files, then all files

    ImportWindow();
    ~ImportWindow() override;

    // How the window reaches the register (its owner fills it in).
    void setLink(RegisterLink link);

    // File, "&Import Bank Statement...": asks for the file in the file
    // dialog, then imports it.
    void importStatement();
    // Reads the file and the book, matches them and shows the window. A file
    // that cannot be read is named in one message, with what is wrong; then
    // nothing changes and the window does not open (an open window keeps the
    // statement it has).
    void importFile(const QString &path);

    // Another of the file's accounts: matched afresh.
    void chooseAccount(int index);
    // "Add to &Register".
    void addMissing();
    // "&Accept".
    void accept();
    // "Cancel", Esc, and the close box.
    void cancel();
    // The book of that folder was written (BookChanges): the list is
    // matched against the book as it is now, and the user is told when it
    // no longer holds.
    void bookChanged(const QString &folder);

    // Reading or writing beside the window; its commands wait meanwhile.
    bool isWorking() const;
    // Blocks until the work under way is done and its follow-up has run.
    void waitForWork();
    const StatementImport &statementImport() const { return m_import; }
    QTreeView *list() const { return m_list; }

    bool mayUnload() override;
    // A statement being read is dropped: its reading stops at once.
    void onProgramEnding() override;

    // The progress of a statement read that takes longer than a second
    // ("dlgReading", with "Cancel"); nullptr when none is shown.
    QProgressDialog *readingProgress() const;

Q_SIGNALS:
    // Accepted: the statement is to be reconciled, on its date and with the
    // bank's ending balance when the file gives one.
    void reconcileWanted(const QDate &statementDate, std::optional<Cents> ending);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Snapshot; // the page on screen and the book's folder, as they are now
    Snapshot snapshot() const;
    QWidget *dialogParent() const;

    // Runs `work` beside the window (QtConcurrent), then `then` on the
    // window's thread; one piece of work at a time.
    void run(std::function<void()> work, std::function<void()> then);
    void workDone();
    // Reads the book beside the window, then hands it on.
    void readBook(std::function<void(Book::Contents)> then);
    // Shows a statement just read and matched.
    void present(StatementImport import);
    // A CSV statement whose layout was not seen before (or whose preview is
    // wanted every time, or with rows that cannot be read): the "Read CSV
    // Statement" window first; on "Continue" the reading is remembered for
    // the layout and matched as any statement.
    void previewCsv(CsvReading reading, bool previewAlways);
    void importCsv(const CsvReading &reading, bool previewAlways);
    // The list and the texts after a new match or choice.
    void refresh();
    void setWorking(bool working);
    // The book no longer holds what the list shows: the list as the book is
    // now, and the user is told.
    void showChanged(const StatementImport &now);
    // The reading of a statement: a second after it began, its progress
    // with "Cancel"; gone when the reading ends.
    struct Reading;
    void showReadingProgress();
    void endReading();

    RegisterLink m_link;
    StatementImport m_import;
    StatementRows *m_rows = nullptr;
    QFutureWatcher<void> m_work;
    std::function<void()> m_then;       // what follows the work under way
    bool m_writing = false;             // Accept's pages are being written
    bool m_busyCursor = false;          // the pointer shows the reading of a first statement
    std::shared_ptr<Reading> m_reading; // the statement being read, if one is
    QTimer *m_progressTimer = nullptr;
    QPointer<QProgressDialog> m_progressDialog;

    QLabel *m_lblStatement = nullptr;  // "lblStatement": the account and period
    QLabel *m_lblAccount = nullptr;    // "lblAccount"
    QComboBox *m_cboAccount = nullptr; // "cboAccount", for files of several accounts
    QTreeView *m_list = nullptr;       // "lstStatement"
    QLabel *m_lblCounts = nullptr;     // "lblCounts"
    CommandButton *m_cmdAddMissing = nullptr;
    CommandButton *m_cmdAccept = nullptr;
    CommandButton *m_cmdCancel = nullptr;
};
