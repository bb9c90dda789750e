/*
 * Applies the sign and running-balance rules to one register line through the PageCells interface.
 * Each rule reads the line's amount and the balance of the line above, combines them with
 * Number::add, and writes the result as text into the line's balance cell. How a cell's text is
 * read depends on which cell it is (originOf), so the same text can read differently in an amount
 * cell and in a balance cell. A rule writes only its own line's sign and balance cells; lines
 * below keep the balances they show.
 */
#include "register/logic/linerules.h"

#include "platform/logic/cents.h"
#include "platform/logic/number.h"
#include "register/logic/linemap.h"

#include <QCoreApplication>
#include <QStringList>

using LineMap::cell;

namespace LineRules {

Number::Origin originOf(int n)
{
    if (n == LineMap::OpeningBalance)
        return Number::Origin::TypedOrWritten;
    const LineMap::Place place = LineMap::place(n);
    if (place.line > 0 && (place.column == LineMap::Payment || place.column == LineMap::Deposit))
        return Number::Origin::Typed;
    return Number::Origin::Written;
}

Number::Reading read(const QString &text, const QLocale &locale, int n)
{
    return Number::read(text, locale, originOf(n));
}

QString remark(const Number::Reading &reading, int n)
{
    // This case returns on its own, so its one remark replaces the others: a huge negative payment
    // gets no sign remark.
    if (!Cents::countable(reading.value))
        return QCoreApplication::translate("LineRules", "Too large to count: %1").arg(Number::text(reading.value));
    QStringList remarks;
    // A value not read from the whole text, or read with grouping, is shown back to the user as it
    // was counted.
    if (!reading.asWritten || reading.grouped)
        remarks << QCoreApplication::translate("LineRules", "Read as %1").arg(Number::text(reading.value));
    // Only a line's payment and deposit cells get a sign remark; a negative opening balance gets
    // none.
    if (reading.value < 0) {
        const LineMap::Place place = LineMap::place(n);
        if (place.line > 0 && place.column == LineMap::Payment)
            remarks << QCoreApplication::translate("LineRules", "A negative payment adds to the balance");
        else if (place.line > 0 && place.column == LineMap::Deposit)
            remarks << QCoreApplication::translate("LineRules", "A negative deposit takes from the balance");
    }
    // With no remarks, the join gives an empty string.
    return remarks.join(u'\n');
}

namespace {

Number::Reading readCell(const PageCells &page, int cell)
{
    return read(page.cellText(cell), page.locale(), cell);
}

// The balance of the line above, plus or minus one of the line's amounts.
void writeBalance(PageCells &page, int line, LineMap::Column amount, int sign)
{
    // The sign makes the amount a debit or a credit. With a previous balance of 100 and a payment
    // of 30, sign -1 writes 70.
    const double value = Number::add(readCell(page, LineMap::previousBalance(line)), readCell(page, cell(line, amount)),
                                     sign);
    // Written as text, so the next line's rule reads this balance back through read() with the
    // Written origin.
    page.setCellText(cell(line, LineMap::Balance), Number::text(value));
}

} // namespace

bool paymentChanged(PageCells &page, int line)
{
    // An emptied payment leaves the sign and the balance as they were.
    if (page.cellText(cell(line, LineMap::Payment)).isEmpty())
        return false;
    page.setCellText(cell(line, LineMap::Sign), QStringLiteral("-"));
    writeBalance(page, line, LineMap::Payment, -1);
    return line == LineMap::LineCount;
}

void depositChanged(PageCells &page, int line)
{
    if (page.cellText(cell(line, LineMap::Deposit)).isEmpty())
        return;
    page.setCellText(cell(line, LineMap::Sign), QStringLiteral("+"));
    writeBalance(page, line, LineMap::Deposit, +1);
}

void signClicked(PageCells &page, int line)
{
    const int sign = cell(line, LineMap::Sign);
    // A deposit wins when both amount cells are filled. When both are empty, the sign cell keeps
    // whatever text it has, and that text alone decides below.
    if (!page.cellText(cell(line, LineMap::Deposit)).isEmpty())
        page.setCellText(sign, QStringLiteral("+"));
    else if (!page.cellText(cell(line, LineMap::Payment)).isEmpty())
        page.setCellText(sign, QStringLiteral("-"));

    // Re-read after the write above, so a "+" or "-" already in the cell recomputes even when the
    // line has no amounts.
    const QString now = page.cellText(sign);
    if (now == u"+")
        writeBalance(page, line, LineMap::Deposit, +1);
    else if (now == u"-")
        writeBalance(page, line, LineMap::Payment, -1);
}

void line1KeyDown(PageCells &page)
{
    // Unlike signClicked, the amounts are not consulted for the sign, and only "+" recomputes.
    if (page.cellText(cell(1, LineMap::Sign)) == u"+")
        writeBalance(page, 1, LineMap::Deposit, +1);
}

} // namespace LineRules
