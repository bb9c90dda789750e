/*
 * Keeps each line's sign and running balance in step with its payment or deposit. Each rule reads
 * the balance of the line before, adds or subtracts this line's amount, and writes the result as
 * text into this line's balance cell.
 */
#include "register/linerules.h"

#include "platform/number.h"
#include "register/linemap.h"

using LineMap::cell;

namespace LineRules {

namespace {

double previous(const PageCells &page, int line)
{
    return Number::num(page.cellText(LineMap::previousBalance(line)));
}

void writeBalance(PageCells &page, int line, double value)
{
    page.setCellText(cell(line, LineMap::Balance), Number::text(value));
}

double amount(const PageCells &page, int line, LineMap::Column column)
{
    return Number::num(page.cellText(cell(line, column)));
}

} // namespace

// An empty payment leaves the sign and balance untouched and returns false. Otherwise, with a
// previous balance of 100 and a payment of 30, the balance becomes 70. Returns true only on the
// last line, LineMap::LineCount.
bool paymentChanged(PageCells &page, int line)
{
    if (page.cellText(cell(line, LineMap::Payment)).isEmpty())
        return false;
    page.setCellText(cell(line, LineMap::Sign), QStringLiteral("-"));
    writeBalance(page, line, previous(page, line) - amount(page, line, LineMap::Payment));
    return line == LineMap::LineCount;
}

void depositChanged(PageCells &page, int line)
{
    if (page.cellText(cell(line, LineMap::Deposit)).isEmpty())
        return;
    page.setCellText(cell(line, LineMap::Sign), QStringLiteral("+"));
    writeBalance(page, line, previous(page, line) + amount(page, line, LineMap::Deposit));
}

void signClicked(PageCells &page, int line)
{
    const int sign = cell(line, LineMap::Sign);
    // A deposit wins over a payment when both are filled. With neither filled, the sign stays as
    // it is.
    if (!page.cellText(cell(line, LineMap::Deposit)).isEmpty())
        page.setCellText(sign, QStringLiteral("+"));
    else if (!page.cellText(cell(line, LineMap::Payment)).isEmpty())
        page.setCellText(sign, QStringLiteral("-"));

    // Any sign other than + or - leaves the balance as it is.
    const QString now = page.cellText(sign);
    if (now == u"+")
        writeBalance(page, line, previous(page, line) + amount(page, line, LineMap::Deposit));
    else if (now == u"-")
        writeBalance(page, line, previous(page, line) - amount(page, line, LineMap::Payment));
}

void line1KeyDown(PageCells &page)
{
    if (page.cellText(cell(1, LineMap::Sign)) == u"+")
        writeBalance(page, 1, previous(page, 1) + amount(page, 1, LineMap::Deposit));
}

} // namespace LineRules
