#pragma once

#include "register/logic/book.h"

#include <QAbstractTableModel>
#include <QDate>

#include <optional>
#include <vector>

// Balancing the book against one bank statement: the lines not yet
// reconciled up to the statement's date, each ticked when the bank has it;
// the totals of what is ticked, and the difference to the statement's
// ending balance, in whole cents. Finishing at a difference of 0.00 makes
// every ticked line reconciled with the statement's date.
class Reconciling
{
public:
    Reconciling(Book::Contents book, const QDate &today);

    const Book::Contents &book() const { return m_book; }

    // The last day of the month after the last reconciliation, or of this
    // month when there is none.
    QDate defaultStatementDate() const;
    // Invalid while the date given is refused.
    QDate statementDate() const { return m_statementDate; }
    // The date the lines are listed up to: the last valid statement date.
    QDate listedUpTo() const { return m_listedUpTo; }
    // Lists the lines dated up to the date; ticks made so far stay. An
    // invalid date (a text that is not a whole date) is refused: the lines
    // stay listed as they are, and the reconciliation cannot be finished
    // until a valid date is given.
    void setStatementDate(const QDate &date);
    std::optional<Cents> ending() const { return m_ending; }
    void setEnding(std::optional<Cents> ending);
    // The last reconciliation's ending balance, else the opening balance of
    // the book's first page; no value when that is too large to count.
    std::optional<Cents> startingBalance() const { return m_starting; }

    // The lines listed: into book().lines, in the order of their dates.
    const std::vector<int> &listed() const { return m_listed; }
    bool isTicked(int entry) const { return m_ticked[std::size_t(entry)]; }
    void setTicked(int entry, bool ticked);

    struct Totals {
        Cents payments, deposits;        // ticked
        Cents balance;                   // starting + deposits - payments
        std::optional<Cents> difference; // ending - balance; none without an ending
        // Listed lines whose amount is too large to count: they are in no
        // total, and while there is one there is no difference.
        int tooLarge = 0;
    };
    const Totals &totals() const { return m_totals; }
    bool canFinish() const
    {
        return m_totals.difference && m_totals.difference->isZero() && m_statementDate.isValid()
            && m_totals.tooLarge == 0 && m_starting;
    }

    // The pages whose marks change when the ticks are kept (cleared or not)
    // or when the reconciliation is finished (ticked lines reconciled).
    QList<Book::Change> postponed() const;
    QList<Book::Change> finished() const;
    // The record after a finish.
    QList<Book::Reconciliation> recordAfterFinish() const;

    // The last reconciliation taken back: its lines cleared again, and the
    // record without it. Nothing when there is none.
    static QList<Book::Change> undoLast(const Book::Contents &book);

private:
    void recount();
    void updateBalance();
    QList<Book::Change> changes(bool finish) const;

    Book::Contents m_book;
    QDate m_today;
    QDate m_statementDate, m_listedUpTo;
    std::optional<Cents> m_ending;
    std::optional<Cents> m_starting;
    std::vector<int> m_listed;
    std::vector<bool> m_ticked; // by entry
    Totals m_totals;
};

// The lines of a Reconciling as a table with a tick in the first column:
// Check No., Date, Description, Payment, Deposit, Page.
class ReconcileLines : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Check, Date, Description, Payment, Deposit, PageFile, ColumnCount };

    explicit ReconcileLines(Reconciling &reconciling, QObject *parent = nullptr);

    // The listed lines changed (another statement date).
    void relist();
    int entryAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Ticks the rows all, or clears them all when all are ticked.
    void toggle(const QList<int> &rows);

Q_SIGNALS:
    void totalsChanged();

private:
    Reconciling &m_reconciling;
};
