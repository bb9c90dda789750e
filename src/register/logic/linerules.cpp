#include "register/logic/linerules.h"

#include "platform/logic/number.h"
#include "register/logic/linemap.h"

using LineMap::cell;

namespace LineRules {

namespace {

Number::Reading read(const PageCells &page, int cell)
{
    return Number::read(page.cellText(cell), page.locale());
}

// The balance of the line above, plus or minus one of the line's amounts.
void writeBalance(PageCells &page, int line, LineMap::Column amount, int sign)
{
    const double value = Number::add(read(page, LineMap::previousBalance(line)), read(page, cell(line, amount)), sign);
    page.setCellText(cell(line, LineMap::Balance), Number::text(value));
}

} // namespace

bool paymentChanged(PageCells &page, int line)
{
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
    if (!page.cellText(cell(line, LineMap::Deposit)).isEmpty())
        page.setCellText(sign, QStringLiteral("+"));
    else if (!page.cellText(cell(line, LineMap::Payment)).isEmpty())
        page.setCellText(sign, QStringLiteral("-"));

    const QString now = page.cellText(sign);
    if (now == u"+")
        writeBalance(page, line, LineMap::Deposit, +1);
    else if (now == u"-")
        writeBalance(page, line, LineMap::Payment, -1);
}

void line1KeyDown(PageCells &page)
{
    if (page.cellText(cell(1, LineMap::Sign)) == u"+")
        writeBalance(page, 1, LineMap::Deposit, +1);
}

} // namespace LineRules
