/*
 * Keeps one register page's 225 cell texts and 31 line marks and applies the register's edits to
 * them. Each public edit opens a Recording and works through change(), setCellText and writeMark;
 * these two note every cell's and mark's text or mark before and after into the current PageStep.
 * When the outermost Recording ends, the step is emitted through stepDone if anything in it
 * differs. undo() and redo() open no Recording of their own and replay a step's changes directly.
 * change() first drops a reconciled mark that the edit contradicts, then runs the line's payment
 * or deposit rule.
 */
#include "register/logic/pagemodel.h"

#include "register/logic/book.h"

#include "platform/logic/clock.h"
#include "platform/logic/dates.h"

#include <algorithm>
#include <limits>

bool PageStep::changesAnything() const
{
    // A step whose cells or marks ended up back at their first values changes nothing and is not
    // emitted.
    return std::any_of(cells.begin(), cells.end(), [](const CellChange &c) { return c.before != c.after; })
        || std::any_of(marks.begin(), marks.end(), [](const MarkChange &m) { return !(m.before == m.after); });
}

// Folds a later step into this one: a cell or line already here keeps its earliest before and
// takes the later after. Typing "1", "12" and "123" into one cell thus makes a single change from
// the first text to "123".
void PageStep::absorb(const PageStep &later)
{
    for (const CellChange &change : later.cells) {
        auto it = std::find_if(cells.begin(), cells.end(), [&](const CellChange &c) { return c.cell == change.cell; });
        if (it != cells.end())
            it->after = change.after;
        else
            cells.append(change);
    }
    for (const MarkChange &change : later.marks) {
        auto it = std::find_if(marks.begin(), marks.end(), [&](const MarkChange &m) { return m.line == change.line; });
        if (it != marks.end())
            it->after = change.after;
        else
            marks.append(change);
    }
}

// Collects what one public change does into m_step and reports it at the end.
class PageModel::Recording
{
public:
    Recording(PageModel &model, const QString &name, PageStep::Kind kind = PageStep::Kind::Other, int cell = 0)
        : m_model(model)
    {
        // Only the outermost Recording starts a step. Nested ones, such as nextCheckNumber called
        // from addLines through writeLine, add to that step and keep its name and kind.
        if (m_model.m_recording++ == 0)
            m_model.m_step = PageStep{name, kind, cell, {}, {}};
    }
    ~Recording()
    {
        if (--m_model.m_recording == 0) {
            // Moved into a local first, so the emitted step stays whole even if a connected slot
            // opens a new Recording that overwrites m_step.
            PageStep step = std::move(m_model.m_step);
            m_model.m_step = {};
            if (step.changesAnything())
                Q_EMIT m_model.stepDone(step);
        }
    }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

private:
    PageModel &m_model;
};

PageModel::PageModel(QObject *parent)
    : QObject(parent)
{
    // Only the header cells and the opening balance get default texts; every other cell starts
    // empty.
    for (const LineMap::HeaderCell &h : LineMap::headerCells())
        m_texts[h.cell] = QString::fromUtf16(h.defaultText);
}

PageModel::~PageModel() = default;

QString PageModel::cellText(int cell) const
{
    return cell >= 1 && cell <= LineMap::CellCount ? m_texts[cell] : QString();
}

const LineMark &PageModel::mark(int line) const
{
    static const LineMark none;
    // One shared default mark stands for every line outside 1 to 31.
    return line >= 1 && line <= LineMap::LineCount ? m_marks[line] : none;
}

bool PageModel::isAmountCell(int cell)
{
    if (cell == LineMap::OpeningBalance)
        return true;
    const LineMap::Place place = LineMap::place(cell);
    return place.line > 0 && (place.column == LineMap::Payment || place.column == LineMap::Deposit);
}

Number::Reading PageModel::reading(int cell) const
{
    return LineRules::read(cellText(cell), m_locale, cell);
}

QString PageModel::typingName(int cell)
{
    // Used as the step name, so typing in different lines, in the opening balance or in the
    // headers makes steps with different names.
    if (cell == LineMap::OpeningBalance)
        return QStringLiteral("Typing in the Opening Balance");
    const LineMap::Place place = LineMap::place(cell);
    if (place.line == 0)
        return QStringLiteral("Typing in the Column Headings");
    return QStringLiteral("Typing in Line %1").arg(place.line);
}

void PageModel::setCellText(int cell, const QString &text)
{
    if (cell < 1 || cell > LineMap::CellCount)
        return;
    QString &slot = m_texts[cell];
    // Only a real change is noted, but cellChanged is emitted on every call, even when the text
    // stays the same.
    if (slot != text) {
        // With no Recording open, as in undo and redo, the change is made but not noted.
        if (m_recording > 0) {
            auto &changes = m_step.cells;
            auto it = std::find_if(changes.begin(), changes.end(),
                                   [&](const PageStep::CellChange &c) { return c.cell == cell; });
            // The first change of a cell in a step keeps the text from before it; later changes
            // move only its after.
            if (it == changes.end())
                changes.append({cell, slot, text});
            else
                it->after = text;
        }
        slot = text;
    }
    Q_EMIT cellChanged(cell);
}

void PageModel::writeMark(int line, const LineMark &mark)
{
    // An unchanged mark is neither noted nor signalled, unlike a cell in setCellText.
    if (line < 1 || line > LineMap::LineCount || m_marks[line] == mark)
        return;
    if (m_recording > 0) {
        auto &changes = m_step.marks;
        auto it = std::find_if(changes.begin(), changes.end(),
                               [&](const PageStep::MarkChange &m) { return m.line == line; });
        if (it == changes.end())
            changes.append({line, m_marks[line], mark});
        else
            it->after = mark;
    }
    m_marks[line] = mark;
    Q_EMIT markChanged(line);
}

bool PageModel::touchesReconciled(int cell) const
{
    const LineMap::Place place = LineMap::place(cell);
    if (place.line == 0 || m_marks[place.line].state != LineMark::State::Reconciled)
        return false;
    // The description, sign and balance may change without touching a reconciliation; the check
    // number, date and amounts may not.
    switch (place.column) {
    case LineMap::Check:
    case LineMap::Date:
    case LineMap::Payment:
    case LineMap::Deposit: return true;
    default: return false;
    }
}

void PageModel::change(int cell, const QString &text)
{
    const LineMap::Place place = LineMap::place(cell);
    // What the bank reconciled is no longer what the line says.
    if (touchesReconciled(cell) && m_texts[cell] != text) {
        // Only a real change unmarks, so retyping the same text keeps the mark. The state and
        // statement date are cleared, but the bankId stays.
        LineMark mark = m_marks[place.line];
        mark.state = LineMark::State::None;
        mark.statement = QDate();
        writeMark(place.line, mark);
    }
    // The text is set before the rule runs, because the rule reads the new payment or deposit back
    // from the cell.
    setCellText(cell, text);
    // The opening balance and header cells run no rule, so the lines below keep the balances they
    // show.
    if (place.line == 0)
        return;
    if (place.column == LineMap::Payment) {
        if (LineRules::paymentChanged(*this, place.line))
            Q_EMIT fullPageRuleRan();
    } else if (place.column == LineMap::Deposit) {
        LineRules::depositChanged(*this, place.line);
    }
}

void PageModel::edit(int cell, const QString &text)
{
    if (cell < 1 || cell > LineMap::CellCount)
        return;
    Recording step(*this, typingName(cell), PageStep::Kind::Typing, cell);
    change(cell, text);
}

void PageModel::line1SignKey()
{
    const int sign = LineMap::cell(1, LineMap::Sign);
    Recording step(*this, typingName(sign), PageStep::Kind::Typing, sign);
    LineRules::line1KeyDown(*this);
}

void PageModel::clickSign(int line)
{
    Recording step(*this, QStringLiteral("Sign Click"));
    LineRules::signClicked(*this, line);
}

void PageModel::stampDate(int line)
{
    const int date = LineMap::cell(line, LineMap::Date);
    Recording step(*this, QStringLiteral("Date Stamp"), PageStep::Kind::Date, date);
    change(date, Clock::todayShortText());
}

void PageModel::copyDateAbove(int line)
{
    const int date = LineMap::cell(line, LineMap::Date);
    Recording step(*this, QStringLiteral("Date Copy"), PageStep::Kind::Date, date);
    change(date, cellText(LineMap::dateAbove(line)));
}

bool PageModel::dateKey(int line, QChar key)
{
    int days = 0, months = 0;
    // Returns false, changing nothing, for a key not listed here and for a date text that cannot
    // be read.
    switch (key.unicode()) {
    case u't':
    case u'T': break;
    case u'+': days = 1; break;
    case u'-': days = -1; break;
    case u']': months = 1; break;
    case u'[': months = -1; break;
    default: return false;
    }
    const int date = LineMap::cell(line, LineMap::Date);
    const QDate today = Clock::today();
    const QString text = cellText(date).trimmed();
    // An empty cell counts from today, so "+" on a blank date writes tomorrow, and "t" always
    // writes today. Days apply before months: from 31 January, "]" gives the last day of February,
    // since QDate::addMonths keeps to the month's last day.
    const QDate from = text.isEmpty() ? today : Dates::fromRegisterText(text, m_locale, today);
    if (!from.isValid())
        return false;
    const bool stamp = days == 0 && months == 0;
    Recording step(*this, stamp ? QStringLiteral("Date Stamp") : QStringLiteral("Date Change"));
    change(date, Clock::shortDateText(stamp ? today : from.addDays(days).addMonths(months), m_locale));
    return true;
}

bool PageModel::nextCheckNumber(int line)
{
    std::optional<qlonglong> last;
    // Walks up to the nearest check number that reads as a whole number, skipping blank or other
    // check cells.
    for (int above = line - 1; above >= 1 && !last; --above) {
        bool ok = false;
        const qlonglong number = cellText(LineMap::cell(above, LineMap::Check)).trimmed().toLongLong(&ok);
        if (ok)
            last = number;
    }
    // None above on this page: the book's last one before it.
    if (!last && !m_checkNumberBefore.isEmpty()) {
        bool ok = false;
        const qlonglong number = m_checkNumberBefore.toLongLong(&ok);
        if (ok)
            last = number;
    }
    // A negative number, or the largest qlonglong (whose + 1 would overflow), gives no next
    // number, and nothing is written.
    if (!last || *last < 0 || *last == std::numeric_limits<qlonglong>::max())
        return false;
    Recording step(*this, QStringLiteral("Next Check Number"));
    change(LineMap::cell(line, LineMap::Check), QString::number(*last + 1));
    return true;
}

std::optional<Cents> PageModel::expectedBalance(int line) const
{
    const int payment = LineMap::cell(line, LineMap::Payment);
    const int deposit = LineMap::cell(line, LineMap::Deposit);
    if (cellText(payment).trimmed().isEmpty() && cellText(deposit).trimmed().isEmpty())
        return std::nullopt;
    // Computes the running balances of the whole page to answer for one line.
    return Book::runningBalances(m_texts, m_locale)[std::size_t(line)];
}

QList<int> PageModel::staleBalances() const
{
    QList<int> stale;
    const auto balances = Book::runningBalances(m_texts, m_locale);
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        const QString &payment = m_texts[LineMap::cell(line, LineMap::Payment)];
        const QString &deposit = m_texts[LineMap::cell(line, LineMap::Deposit)];
        const std::optional<Cents> &expected = balances[std::size_t(line)];
        if (!expected || (payment.trimmed().isEmpty() && deposit.trimmed().isEmpty()))
            continue;
        const QString &shown = m_texts[LineMap::cell(line, LineMap::Balance)];
        const int cell = LineMap::cell(line, LineMap::Balance);
        // A line with an amount is stale when its shown balance is blank or reads as another
        // amount than the running balance.
        if (shown.trimmed().isEmpty() || Book::amountOf(shown, m_locale, cell) != expected)
            stale.append(line);
    }
    return stale;
}

QString PageModel::balanceText(Cents balance)
{
    // Goes through double: 123456 cents becomes 1234.56 before Number::text writes it.
    return Number::text(double(balance.cents()) / 100.0);
}

void PageModel::recomputeBalances()
{
    const QList<int> stale = staleBalances();
    // Checked first, so a page with nothing stale makes no step.
    if (stale.isEmpty())
        return;
    const auto balances = Book::runningBalances(m_texts, m_locale);
    Recording step(*this, QStringLiteral("Recompute Balances"));
    // Each stale line has an expected balance, because staleBalances() skips lines without one.
    for (int line : stale)
        setCellText(LineMap::cell(line, LineMap::Balance), balanceText(*balances[std::size_t(line)]));
}

void PageModel::clear()
{
    Recording step(*this, QStringLiteral("Clear All"));
    for (int n = 1; n < LineMap::LastBalance; ++n) {
        if (n != LineMap::SignHeader)
            change(n, QString());
    }
}

void PageModel::transferLastBalance()
{
    Recording step(*this, QStringLiteral("Transfer"));
    change(LineMap::OpeningBalance, cellText(LineMap::LastBalance));
}

void PageModel::setMark(int line, const LineMark &mark, const QString &stepName)
{
    Recording step(*this, stepName);
    writeMark(line, mark);
}

void PageModel::setMarks(const LineMarks &marks, const QString &stepName)
{
    Recording step(*this, stepName);
    for (int line = 1; line <= LineMap::LineCount; ++line)
        writeMark(line, marks[line]);
}

void PageModel::toggleCleared(int line)
{
    if (line < 1 || line > LineMap::LineCount)
        return;
    LineMark mark = m_marks[line];
    // Switches between None and Cleared; a Reconciled line becomes None and loses its statement
    // date.
    mark.state = mark.state == LineMark::State::None ? LineMark::State::Cleared : LineMark::State::None;
    mark.statement = QDate();
    Recording step(*this, QStringLiteral("Cleared Mark"));
    writeMark(line, mark);
}

bool PageModel::lineIsEmpty(int line) const
{
    // The sign and balance are ignored, so a line showing only those counts as empty.
    return std::all_of(LineMap::EntryColumns.begin(), LineMap::EntryColumns.end(),
                       [&](LineMap::Column c) { return cellText(LineMap::cell(line, c)).trimmed().isEmpty(); });
}

void PageModel::writeLine(int line, const NewLine &next)
{
    if (next.nextCheckNumber)
        nextCheckNumber(line); // none above: no number
    else
        change(LineMap::cell(line, LineMap::Check), next.checkNumber);
    // The date is written in the page locale's short form.
    change(LineMap::cell(line, LineMap::Date), Clock::shortDateText(next.date, m_locale));
    change(LineMap::cell(line, LineMap::Description), next.description);
    // Written as plain numbers, which read the same in every locale.
    if (next.amount < Cents())
        change(LineMap::cell(line, LineMap::Payment), next.amount.negated().toString());
    else
        change(LineMap::cell(line, LineMap::Deposit), next.amount.toString());
}

int PageModel::addLines(const QList<NewLine> &lines, const QString &stepName)
{
    Recording step(*this, stepName);
    int added = 0;
    // Fills the first empty lines from the top, skipping lines in use, and marks each added line
    // Cleared with its bankId. It returns fewer lines than given when the page runs out.
    for (int line = 1; line <= LineMap::LineCount && added < lines.size(); ++line) {
        if (!lineIsEmpty(line))
            continue;
        const NewLine &next = lines[added++];
        writeLine(line, next);
        writeMark(line, {LineMark::State::Cleared, {}, next.bankId});
    }
    return added;
}

NewLine PageModel::lineData(int line) const
{
    NewLine data;
    if (line < 1 || line > LineMap::LineCount)
        return data;
    auto text = [&](LineMap::Column c) { return cellText(LineMap::cell(line, c)); };
    data.checkNumber = text(LineMap::Check).trimmed();
    data.date = Dates::fromRegisterText(text(LineMap::Date).trimmed(), m_locale, Clock::today());
    data.description = text(LineMap::Description).trimmed();
    const int payment = LineMap::cell(line, LineMap::Payment), deposit = LineMap::cell(line, LineMap::Deposit);
    // Any text in the deposit cell, even blanks, makes the line a deposit. An amount that cannot
    // be read counts as 0.
    data.amount = text(LineMap::Deposit).isEmpty()
        ? Book::amountOf(text(LineMap::Payment), m_locale, payment).value_or(Cents()).negated()
        : Book::amountOf(text(LineMap::Deposit), m_locale, deposit).value_or(Cents());
    return data;
}

int PageModel::freeLinesAtEnd() const
{
    int free = 0;
    for (int line = LineMap::LineCount; line >= 1 && lineIsEmpty(line); --line)
        ++free;
    return free;
}

int PageModel::postLines(const QList<NewLine> &lines, const QString &stepName)
{
    Recording step(*this, stepName);
    // Posts after the last line in use, not into gaps: with 11 free lines at the end, first is 31
    // - 11 + 1 = 21.
    const int first = LineMap::LineCount - freeLinesAtEnd() + 1;
    int posted = 0;
    for (int line = first; line <= LineMap::LineCount && posted < lines.size(); ++line)
        writeLine(line, lines[posted++]);
    return posted;
}

void PageModel::autocomplete(int line, const QString &description, LineMap::Column amountColumn, const QString &amount)
{
    if (line < 1 || line > LineMap::LineCount)
        return;
    Recording step(*this, tr("Autocomplete"));
    change(LineMap::cell(line, LineMap::Description), description);
    // The description is always written; an amount only when it is given and its column is payment
    // or deposit.
    if ((amountColumn == LineMap::Payment || amountColumn == LineMap::Deposit) && !amount.isEmpty())
        change(LineMap::cell(line, amountColumn), amount);
}

void PageModel::replace(const RegisterFile::Texts &texts, const LineMarks &marks, const QString &stepName)
{
    Recording step(*this, stepName);
    // Set in order, as the cells of an opened page are: the rules of the
    // amount cells run, and the sign and balance cells that come after them
    // then take their stored texts.
    for (int n = 1; n <= LineMap::CellCount; ++n)
        change(n, texts[n]);
    // The marks are written after the texts, so a mark that change() dropped for a reconciled line
    // is replaced by the stored one.
    for (int line = 1; line <= LineMap::LineCount; ++line)
        writeMark(line, marks[line]);
}

void PageModel::undo(const PageStep &step)
{
    // Undo goes backwards, marks then cells, restoring each before; redo goes forwards, cells then
    // marks. Neither runs the line rules again, because the cells those rules wrote were noted in
    // the step as well.
    for (auto it = step.marks.crbegin(); it != step.marks.crend(); ++it)
        writeMark(it->line, it->before);
    for (auto it = step.cells.crbegin(); it != step.cells.crend(); ++it)
        setCellText(it->cell, it->before);
}

void PageModel::redo(const PageStep &step)
{
    for (const PageStep::CellChange &c : step.cells)
        setCellText(c.cell, c.after);
    for (const PageStep::MarkChange &m : step.marks)
        writeMark(m.line, m.after);
}
