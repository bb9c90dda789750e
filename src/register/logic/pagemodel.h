#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/number.h"
#include "register/logic/linemark.h"
#include "register/logic/linerules.h"
#include "register/logic/registerfile.h"
#include "register/logic/registerlink.h"

#include <QList>
#include <QLocale>
#include <QObject>

#include <optional>

// One change of the page as the user sees it: what it did to the cells and
// the line marks, each with its text (or mark) before and after. The
// register's undo history is a list of these.
struct PageStep {
    enum class Kind { Typing, Date, Other };
    QString name; // what the user did: "Typing in Line 3", "Clear All"
    Kind kind = Kind::Other;
    int cell = 0; // the cell typed in or dated

    struct CellChange {
        int cell;
        QString before, after;
    };
    struct MarkChange {
        int line;
        LineMark before, after;
    };
    QList<CellChange> cells;
    QList<MarkChange> marks;

    bool changesAnything() const;
    // Takes a later step into this one, which then goes from this one's
    // befores to the later one's afters.
    void absorb(const PageStep &later);
};

// The register page without its screen: the opening balance, the header
// texts and the 31 lines, with each line's mark. The line rules act on it;
// the register's text boxes only show it and hand it what the user types.
//
// Each public change is one step: the model reports it (stepDone) with every
// cell and mark it changed, the sign and balance its rule wrote included,
// unless it changed nothing. undo() and redo() put a step's texts back
// without running any rule.
class PageModel : public QObject, public PageCells
{
    Q_OBJECT
public:
    explicit PageModel(QObject *parent = nullptr);
    ~PageModel() override;

    QString cellText(int cell) const override;
    QLocale locale() const override { return m_locale; }
    // The locale amounts are read in (the user's, by default).
    void setLocale(const QLocale &locale) { m_locale = locale; }

    const RegisterFile::Texts &texts() const { return m_texts; }
    const LineMarks &marks() const { return m_marks; }
    const LineMark &mark(int line) const;

    // How the amount in a payment, deposit or opening balance cell is read.
    Number::Reading reading(int cell) const;
    // Whether the cell holds an amount the rules read.
    static bool isAmountCell(int cell);

    // A cell's new text, typed or set by a command: the cell's change rule
    // runs (a payment or deposit writes its line's sign and balance).
    void edit(int cell, const QString &text);
    // A key pressed down in line 1's sign cell, before the key acts.
    void line1SignKey();
    void clickSign(int line);
    // Today's date into the line's date cell.
    void stampDate(int line);
    // The date of the line above into the line's date cell.
    void copyDateAbove(int line);
    // A key that changes a date cell whole: "+" and "-" a day later or
    // earlier, "]" and "[" a month later or earlier, "t" today. An empty
    // cell counts as today. False, and nothing changed, for any other key
    // and for a cell whose text is not a date.
    bool dateKey(int line, QChar key);
    // "+" in a check number cell: the check number of the nearest line
    // above that has one, plus one; on a page with none above, the book's
    // last check number before this page (setCheckNumberBefore) plus one.
    // False when there is none.
    bool nextCheckNumber(int line);
    void setCheckNumberBefore(const QString &number) { m_checkNumberBefore = number; }

    // The page's running balance after the line (its opening balance, then
    // every amount above and the line's own, lines without amounts carried
    // through); none for a line without an amount and where an amount
    // cannot be counted.
    std::optional<Cents> expectedBalance(int line) const;
    // The lines with an amount whose balance cell does not show the running
    // balance: the rules recompute only the line typed in, so a correction
    // further up leaves the balances below as they were.
    QList<int> staleBalances() const;
    // Writes the running balance into each of them, as one step.
    void recomputeBalances();
    // A balance as the register writes it ("74.5", "-25").
    static QString balanceText(Cents balance);
    // Empties cells 1 ... 218 but the header cell 200: the opening balance
    // and every line cell but line 31's balance.
    void clear();
    // The opening balance becomes line 31's balance.
    void transferLastBalance();
    void setMark(int line, const LineMark &mark, const QString &stepName);
    // Every line's mark at once, as one step.
    void setMarks(const LineMarks &marks, const QString &stepName);
    // Ctrl+Space: a line not cleared becomes cleared, a cleared or
    // reconciled one is cleared no more.
    void toggleCleared(int line);
    // Whether changing this cell takes its line out of the reconciliation
    // (its check number, date, payment or deposit on a reconciled line).
    bool touchesReconciled(int cell) const;
    // Transactions written into the first empty lines (no check number,
    // date, description, payment or deposit), marked cleared with their bank
    // ids, their rules run; one step. How many fitted.
    int addLines(const QList<NewLine> &lines, const QString &stepName);
    // What a line holds, as a line to write again: its check number, date
    // (read as the register writes dates), description and amount (its
    // deposit, else its payment).
    NewLine lineData(int line) const;
    // The empty lines after the last line in use, where postLines writes.
    int freeLinesAtEnd() const;
    // Lines written after the last line in use, in their order, as typing
    // them would (their rules run, a payment on line 31 included), without
    // a mark; one step. How many fitted.
    int postLines(const QList<NewLine> &lines, const QString &stepName);
    // A description taken from the suggestions into the line, and with it
    // `amount` into its `amountColumn` (Payment or Deposit; any other column:
    // no amount), as one step, "Autocomplete". The check number and the date
    // stay as they are.
    void autocomplete(int line, const QString &description, LineMap::Column amountColumn, const QString &amount);
    // Another page in place of this one (an open): every cell takes its
    // text, as if set in order, and every line its mark.
    void replace(const RegisterFile::Texts &texts, const LineMarks &marks, const QString &stepName);

    void undo(const PageStep &step);
    void redo(const PageStep &step);

    // The step name for typing in a cell ("Typing in Line 3").
    static QString typingName(int cell);

Q_SIGNALS:
    // A cell was written, also with the text it held.
    void cellChanged(int cell);
    void markChanged(int line);
    // Line 31's payment rule ran: the page is full and its save prompt due.
    void fullPageRuleRan();
    void stepDone(const PageStep &step);

private:
    class Recording;
    // The rules' writes, recorded in the step under way.
    void setCellText(int cell, const QString &text) override;
    // A cell's text and its change rule.
    void change(int cell, const QString &text);
    void writeMark(int line, const LineMark &mark);
    bool lineIsEmpty(int line) const;
    void writeLine(int line, const NewLine &next);

    RegisterFile::Texts m_texts;
    LineMarks m_marks;
    QLocale m_locale;
    PageStep m_step; // the step under way
    int m_recording = 0;
    QString m_checkNumberBefore;
};
