#pragma once

#include "platform/logic/number.h"

#include <QLocale>
#include <QString>

// The rules that keep each register line's sign and running balance, as
// plain functions over the page's cells. Every rule works on one line and
// reads only the balance of the line above; nothing recalculates the page.
class PageCells
{
public:
    virtual ~PageCells() = default;
    virtual QString cellText(int cell) const = 0;
    virtual void setCellText(int cell, const QString &text) = 0;
    // The locale the amounts in the cells are read in (Number::read).
    virtual QLocale locale() const { return QLocale(); }
};

namespace LineRules {

// Where a cell's number comes from (Number::Origin): a payment or deposit is
// typed; the opening balance is typed or carried over from a balance; a
// balance is written by the rules.
Number::Origin originOf(int cell);
// The cell's text read as the rules read it.
Number::Reading read(const QString &text, const QLocale &locale, int cell);

// What the register says of the reading of an amount cell (a payment,
// deposit or opening balance), one remark a line; empty when the amount
// reads as typed and does nothing unexpected. "Read as 1250" for a text
// read only in part or grouped by periods, "Too large to count: 1E+17" for
// an amount beyond what is counted (Cents::isCountable), "A negative
// payment adds to the balance", "A negative deposit takes from the
// balance". The rules count every amount as it reads all the same.
QString remark(const Number::Reading &reading, int cell);

// Payment rule, run on every change of a line's payment cell: a non-empty
// payment marks the line "-" and writes previous balance - payment. Returns
// true when the rule wrote line 31 (the page is full: its save prompt is due).
bool paymentChanged(PageCells &page, int line);

// Deposit rule: a non-empty deposit marks the line "+" and writes previous
// balance + deposit.
void depositChanged(PageCells &page, int line);

// Sign rule, run on a click on a line's sign cell: a deposit makes the line
// "+", else a payment makes it "-", else the sign keeps its text; then "+"
// and "-" recompute the balance and any other sign text leaves it alone.
void signClicked(PageCells &page, int line);

// Line 1's key rule, run on every key pressed down in its sign cell before
// the key acts: when the sign is exactly "+", line 1's balance becomes
// opening balance + deposit.
void line1KeyDown(PageCells &page);

} // namespace LineRules
