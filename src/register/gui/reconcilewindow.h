#pragma once

#include "register/logic/reconcile.h"
#include "register/logic/registerlink.h"
#include "shell/gui/screen.h"

#include <QLocale>
#include <QStringList>

#include <functional>
#include <memory>

class BookReader;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// "Reconcile Statement" ("frmReconcile"): balancing the book against one
// bank statement. The statement's date and ending balance are typed in; the
// lines of the book not yet reconciled up to that date are listed, ticked
// where the bank has them (Space or a click; Ctrl+A then Space for all);
// the totals and the difference follow every tick. "&Finish" (at a
// difference of 0.00) reconciles the ticked lines, "&Postpone" keeps the
// ticks as cleared marks, "Cancel" drops them, "&Undo Last Reconciliation"
// takes the last one back. A double-click shows the line in the register.
class ReconcileWindow : public Screen
{
    Q_OBJECT
public:
    ReconcileWindow();
    ~ReconcileWindow() override;

    void setRegisterLink(RegisterLink link) { m_link = std::move(link); }

    // Reads the book afresh and lists its lines for the default statement
    // date; the ticks are the lines' cleared marks.
    void start();
    // The same, with the statement's date and ending balance filled in (a
    // statement read in).
    void startWith(const QDate &statementDate, std::optional<Cents> ending);

    void finish();
    void postpone();
    void cancel();
    void undoLastReconciliation();

    // The book of that folder was written (BookChanges): an open window
    // reads it again, its ticks kept.
    void bookChanged(const QString &folder);

    const Reconciling *reconciling() const { return m_reconciling.get(); }
    // The book is being read (beside the window): the list and the commands
    // wait meanwhile.
    bool isReading() const { return m_reading; }
    // Blocks until the book under way is read and shown.
    void waitForBook();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // Reads the book as it is now, beside the window; then shows it and
    // runs `then`.
    void readBook(std::function<void()> then);
    void adopt(Book::Contents book);
    void setReading(bool reading);
    void onDateEdited();
    void showDateRefused();
    void onEndingEdited();
    void showTotals();
    // The ticks the user changed carried over to a book read again, by page
    // and line.
    void carryTicks(const Reconciling &from);
    // Writes what the ticks mean under `writing`: all pages or none; the
    // page on screen is written as it is shown when `withScreen`, and gets
    // its new marks as the step `step`.
    Book::Written write(Book::Writing &writing, const QList<Book::Change> &changes, const QString &step,
                        bool withScreen);
    // A write refused because the book changed since it was read: the book
    // read again, and the user told.
    void showBookChanged();
    // What a write came to, said and done once the book is let go.
    struct Outcome;
    void conclude(const Outcome &outcome);
    // An amount as the user's locale writes money ("1,432.18", "1.432,18").
    QString money(Cents amount) const;
    void showStarting(const QString &figure);

    RegisterLink m_link;
    BookReader *m_reader = nullptr;
    bool m_reading = false;
    bool m_readAgain = false;     // the book was written while it was being read
    QString m_recordSaid;         // the refused record last said
    QStringList m_unreadableSaid; // the unreadable files last said
    QLocale m_locale;
    std::unique_ptr<Reconciling> m_reconciling;
    std::unique_ptr<ReconcileLines> m_lines;
    QLineEdit *m_statementDate = nullptr; // "txtStatementDate"
    QLineEdit *m_ending = nullptr;        // "txtEndingBalance"
    QLabel *m_starting = nullptr;         // "lblStartingBalance"
    QTreeView *m_list = nullptr;          // "lstLines"
    QLabel *m_payments = nullptr;         // "lblClearedPayments"
    QLabel *m_deposits = nullptr;         // "lblClearedDeposits"
    QLabel *m_balance = nullptr;          // "lblClearedBalance"
    QLabel *m_difference = nullptr;       // "lblDifference"
    QPushButton *m_finish = nullptr;      // "cmdFinish"
    QPushButton *m_postpone = nullptr;    // "cmdPostpone"
    QPushButton *m_cancel = nullptr;      // "cmdCancel"
    QPushButton *m_undoLast = nullptr;    // "cmdUndoLast"
};
