/*
 * Reconciling holds a copy of the book, a tick per book line, the listed lines (transactions not
 * yet reconciled, dated on or before the statement date, undated included) and their running
 * totals. The constructor seeds the ticks from Cleared marks and lists for a default statement
 * date; setStatementDate relists and recounts from scratch, while setTicked and setEnding adjust
 * the totals in place. postponed and finished turn the ticks into one mark change per touched
 * page. ReconcileLines shows the listed lines as a Qt table and passes check boxes back to
 * Reconciling, which it holds by reference and must not outlive; relist is needed after the
 * listing changes.
 */
#include "register/logic/reconcile.h"

#include <QFileInfo>

Reconciling::Reconciling(Book::Contents book, const QDate &today)
    : m_book(std::move(book))
    , m_today(today)
{
    const Book::Reconciliation *last = m_book.lastReconciliation();
    // The starting balance is the last reconciliation's ending, or else the book's first opening
    // balance, and may be absent.
    m_starting = last ? last->ending : m_book.firstOpeningBalance();
    // Ticks are indexed by book line, over all lines, not only the listed ones.
    m_ticked.resize(std::size_t(m_book.lines.size()));
    for (qsizetype i = 0; i < m_book.lines.size(); ++i)
        m_ticked[std::size_t(i)] = m_book.lines[i].mark.state == LineMark::State::Cleared;
    // Runs after the ticks are filled, since recount reads them.
    setStatementDate(defaultStatementDate());
}

QDate Reconciling::defaultStatementDate() const
{
    const Book::Reconciliation *last = m_book.lastReconciliation();
    // The day is dropped before counting: a statement dated the 31st of the third month yields the
    // last day of the fourth month; with no reconciliation yet it is the last day of today's
    // month.
    QDate month = last ? last->statementDate.addMonths(1) : m_today;
    month = QDate(month.year(), month.month(), 1);
    return month.addMonths(1).addDays(-1);
}

void Reconciling::setStatementDate(const QDate &date)
{
    m_statementDate = date;
    if (!date.isValid() && m_listedUpTo.isValid())
        return; // refused: listed as before, and no finish
    m_listedUpTo = date;
    m_listed.clear();
    // Reconciled lines are never listed, so their ticks count in no total.
    for (int i : m_book.transactions) {
        const BookLine &entry = m_book.lines[i];
        if (entry.mark.state == LineMark::State::Reconciled)
            continue;
        // An undated line is listed: nothing says it is later.
        if (date.isValid() && entry.date.isValid() && entry.date > date)
            continue;
        m_listed.push_back(i);
    }
    recount();
}

void Reconciling::setTicked(int entry, bool ticked)
{
    // An out-of-range or unchanged tick returns early, so an amount is never added or taken off
    // twice.
    if (entry < 0 || entry >= int(m_ticked.size()) || m_ticked[std::size_t(entry)] == ticked)
        return;
    m_ticked[std::size_t(entry)] = ticked;
    const BookLine &e = m_book.lines[entry];
    if (!e.countable())
        return; // in no total, ticked or not
    // Kept up to date by the tick alone: thousands of lines cost nothing.
    auto add = [ticked](Cents &sum, Cents amount) {
        // plus and minus give no value on overflow; the sum then stays as it was.
        sum = (ticked ? sum.plus(amount) : sum.minus(amount)).value_or(sum);
    };
    // A line counts in one column only, chosen by depositLine.
    if (e.depositLine)
        add(m_totals.deposits, e.deposit);
    else
        add(m_totals.payments, e.payment);
    updateBalance();
}

void Reconciling::setEnding(std::optional<Cents> ending)
{
    m_ending = ending;
    updateBalance();
}

void Reconciling::updateBalance()
{
    // A missing starting balance counts as zero here, but it withholds the difference below.
    const Cents starting = m_starting.value_or(Cents());
    // Starting 100.00, deposits 50.00, payments 30.00 give 120.00; an overflow at either step
    // leaves the starting balance.
    m_totals.balance = starting.plus(m_totals.deposits).value_or(starting).minus(m_totals.payments).value_or(starting);
    // Nothing can be said of the difference while an amount is not counted.
    m_totals.difference = m_ending && m_starting && m_totals.tooLarge == 0 ? m_ending->minus(m_totals.balance)
                                                                           : std::nullopt;
}

void Reconciling::recount()
{
    // Resets the too-large count too: every listed line that cannot be counted adds one, ticked or
    // not.
    m_totals = {};
    for (int entry : m_listed) {
        const BookLine &e = m_book.lines[entry];
        if (!e.countable()) {
            ++m_totals.tooLarge;
            continue;
        }
        if (!m_ticked[std::size_t(entry)])
            continue;
        if (e.depositLine)
            m_totals.deposits = m_totals.deposits.plus(e.deposit).value_or(m_totals.deposits);
        else
            m_totals.payments = m_totals.payments.plus(e.payment).value_or(m_totals.payments);
    }
    updateBalance();
}

QList<Book::Change> Reconciling::changes(bool finish) const
{
    QList<Book::Change> out;
    // Each page's marks are copied once, so all its lines' changes gather into a single Change.
    std::vector<bool> touched(std::size_t(m_book.pages.size()), false);
    std::vector<LineMarks> marks;
    marks.reserve(std::size_t(m_book.pages.size()));
    for (const Book::Page &page : m_book.pages)
        marks.push_back(page.marks);
    for (int entry : m_listed) {
        const BookLine &e = m_book.lines[entry];
        // Starting from the current mark keeps every field but state and statement.
        LineMark mark = marks[std::size_t(e.page)][e.line];
        if (m_ticked[std::size_t(entry)]) {
            // Finishing makes ticked lines Reconciled with the statement date; postponing makes
            // them Cleared with none; an unticked listed line loses its mark either way.
            mark.state = finish ? LineMark::State::Reconciled : LineMark::State::Cleared;
            mark.statement = finish ? m_statementDate : QDate();
        } else {
            mark.state = LineMark::State::None;
            mark.statement = QDate();
        }
        // Only a mark that really differs touches its page; untouched pages produce no Change.
        if (!(mark == m_book.pages[e.page].marks[e.line])) {
            marks[std::size_t(e.page)][e.line] = mark;
            touched[std::size_t(e.page)] = true;
        }
    }
    for (qsizetype p = 0; p < m_book.pages.size(); ++p) {
        if (touched[std::size_t(p)])
            out.append({m_book.pages[p].path, m_book.pages[p].texts, marks[std::size_t(p)]});
    }
    return out;
}

QList<Book::Change> Reconciling::postponed() const
{
    return changes(false);
}

QList<Book::Change> Reconciling::finished() const
{
    return changes(true);
}

QList<Book::Reconciliation> Reconciling::recordAfterFinish() const
{
    QList<Book::Reconciliation> record = m_book.reconciliations;
    // A missing ending is recorded as zero.
    record.append({m_statementDate, m_ending.value_or(Cents())});
    return record;
}

// Returns page changes only; it does not remove the last entry from the book's reconciliation
// list.
QList<Book::Change> Reconciling::undoLast(const Book::Contents &book)
{
    QList<Book::Change> out;
    const Book::Reconciliation *last = book.lastReconciliation();
    if (!last)
        return out;
    for (const Book::Page &page : book.pages) {
        LineMarks marks = page.marks;
        bool touched = false;
        for (int line = 1; line <= LineMap::LineCount; ++line) {
            // Lines are counted from 1 to LineMap::LineCount, and only those reconciled with the
            // last statement's date go back to Cleared.
            if (marks[line].state == LineMark::State::Reconciled && marks[line].statement == last->statementDate) {
                marks[line].state = LineMark::State::Cleared;
                marks[line].statement = QDate();
                touched = true;
            }
        }
        if (touched)
            out.append({page.path, page.texts, marks});
    }
    return out;
}

// ----------------------------------------------------------- ReconcileLines

ReconcileLines::ReconcileLines(Reconciling &reconciling, QObject *parent)
    : QAbstractTableModel(parent)
    , m_reconciling(reconciling)
{ }

void ReconcileLines::relist()
{
    // Nothing happens between begin and end: Reconciling has already changed its listing, and the
    // reset makes views read every row again.
    beginResetModel();
    endResetModel();
    Q_EMIT totalsChanged();
}

int ReconcileLines::entryAt(int row) const
{
    const std::vector<int> &listed = m_reconciling.listed();
    // Rows outside the listing give -1, which every caller checks or setTicked ignores.
    return row >= 0 && row < int(listed.size()) ? listed[std::size_t(row)] : -1;
}

int ReconcileLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_reconciling.listed().size());
}

int ReconcileLines::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReconcileLines::data(const QModelIndex &index, int role) const
{
    const int entry = entryAt(index.row());
    if (entry < 0)
        return {};
    const BookLine &e = m_reconciling.book().lines[entry];
    if (role == Qt::CheckStateRole && index.column() == Check)
        return m_reconciling.isTicked(entry) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && (index.column() == Payment || index.column() == Deposit))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // A too-large amount shows its text as typed, trimmed, with a tooltip, instead of a number; a
    // zero amount shows empty.
    const bool tooLarge = (index.column() == Payment && e.paymentTooLarge)
        || (index.column() == Deposit && e.depositTooLarge);
    if (role == Qt::ToolTipRole && tooLarge)
        return tr("Too large to count: this line is in no total, and the statement cannot be finished with it.");
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (Column(index.column())) {
    case Check: return e.checkNumber;
    case Date: return e.dateText;
    case Description: return e.description;
    case Payment:
        return e.paymentTooLarge ? e.paymentText.trimmed() : e.payment.isZero() ? QString() : e.payment.toString();
    case Deposit:
        return e.depositTooLarge ? e.depositText.trimmed() : e.deposit.isZero() ? QString() : e.deposit.toString();
    case PageFile: return QFileInfo(m_reconciling.book().pages[e.page].path).fileName();
    case ColumnCount: break;
    }
    return {};
}

QVariant ReconcileLines::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must match the Column enumeration.
    static const char *const names[] = {"Check No.", "Date", "Description", "Payment", "Deposit", "Page"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

Qt::ItemFlags ReconcileLines::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == Check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ReconcileLines::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int entry = entryAt(index.row());
    if (entry < 0 || role != Qt::CheckStateRole || index.column() != Check)
        return false;
    // Only Qt::Checked ticks; any other state unticks.
    m_reconciling.setTicked(entry, value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT totalsChanged();
    return true;
}

void ReconcileLines::toggle(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    // If every row is ticked, all are unticked; otherwise all are ticked, so rows ticked and
    // unticked both end up ticked.
    const bool allTicked = std::all_of(rows.begin(), rows.end(), [this](int row) {
        const int entry = entryAt(row);
        return entry >= 0 && m_reconciling.isTicked(entry);
    });
    for (int row : rows)
        m_reconciling.setTicked(entryAt(row), !allTicked);
    // One signal covers the whole check column rather than each toggled row.
    Q_EMIT dataChanged(index(0, Check), index(rowCount() - 1, Check), {Qt::CheckStateRole});
    Q_EMIT totalsChanged();
}
