#pragma once

#include "platform/logic/cents.h"
#include "register/logic/book.h"
#include "register/logic/registerlink.h"
#include "register/logic/statement.h"
#include "register/logic/statementmatch.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <optional>

// A bank statement read in and matched against the book, with what the user
// decided about its proposed matches: what the import window lists, and what
// its commands change. Nothing here writes anything.
class StatementImport
{
public:
    StatementImport() = default;
    // Matches the account `account` of the statement against the book.
    StatementImport(Statement statement, Book::Contents book, int account);

    // Of the statement's accounts, the one whose transactions the book holds
    // most of (the first of equals): the first guess at the account this
    // book keeps, when a file holds several.
    static int likeliestAccount(const Statement &statement, const Book::Contents &book);
    // The book's lines that matching looks at: its transactions, in the
    // order of their dates.
    static QList<BookLine> bookLines(const Book::Contents &book);

    const Statement &statement() const { return m_statement; }
    const Book::Contents &book() const { return m_book; }
    int accountIndex() const { return m_account; }
    const StatementAccount &account() const;

    // Another account, or the book as it is now: matched afresh. A proposal
    // the user rejected stays rejected as long as the same line is proposed
    // for the same transaction.
    void setAccount(int index);
    void setBook(Book::Contents book);

    // One row per transaction of the account, in the file's order.
    int size() const { return int(m_matches.size()); }
    const StatementTransaction &transaction(int row) const;
    const StatementMatch::Match &match(int row) const { return m_matches[row]; }
    StatementMatch::State state(int row) const { return m_matches[row].state; }
    // The book's line the transaction goes with, and its page; nullptr when
    // it is not in the register.
    const BookLine *entry(int row) const;
    const Book::Page *page(int row) const;

    // A proposed match is taken unless the user rejects it. Rows that are
    // not proposals ignore setAccepted.
    bool isAccepted(int row) const;
    void setAccepted(int row, bool accepted);

    struct Counts {
        int matched = 0, proposed = 0, missing = 0;
    };
    Counts counts() const;

    // The transactions not in the register as lines to write, in the order
    // of their dates (the file's order for equal dates).
    QList<NewLine> missing() const;

    // What "Accept" changes: every matched line and accepted proposal is
    // cleared and keeps its transaction's id. A line imported before is left
    // as it is: it may have been reconciled since.
    struct LineChange {
        int line = 0;
        LineMark mark;
        bool operator==(const LineChange &) const = default;
    };
    struct Acceptance {
        QList<Book::Change> files;  // the pages in their files, whole
        QList<LineChange> onScreen; // lines of the page on screen
        bool isEmpty() const { return files.isEmpty() && onScreen.isEmpty(); }
    };
    Acceptance acceptance() const;

    // Whether `now` (this import matched against the book as it is now)
    // lists the same states and lines, with the same choices: otherwise the
    // book changed under the list the user looked at.
    bool sameOutcome(const StatementImport &now) const;

    // The reconciliation's statement date: the ledger balance's date, else
    // the end of the period covered, else the last transaction's date. And
    // the bank's ending balance, when the file gives one.
    QDate statementDate() const;
    std::optional<Cents> endingBalance() const;

private:
    void rematch();
    QString choiceKey(int row) const;

    Statement m_statement;
    Book::Contents m_book;
    int m_account = 0;
    QList<StatementMatch::Match> m_matches;
    QSet<QString> m_rejected; // by choiceKey
};

// The rows of a StatementImport as a table: Date, Check No., Payee / Memo,
// Amount, State (with a tick on proposed matches: accepted or not), and
// the register line (page file and line) each goes with.
class StatementRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Date, Check, Payee, Amount, State, RegisterLine, ColumnCount };

    StatementRows(StatementImport &import, const QLocale &locale, QObject *parent = nullptr);

    // The import was matched afresh.
    void reset();

    // The state of a row in words: "Matched", "Proposed", "Not in the register".
    static QString stateText(StatementMatch::State state);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Accepts the proposals among the rows, or rejects them all when all
    // are accepted.
    void toggle(const QList<int> &rows);

Q_SIGNALS:
    void choicesChanged();

private:
    StatementImport &m_import;
    QLocale m_locale;
};
