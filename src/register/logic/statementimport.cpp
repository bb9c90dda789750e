/*
 * Holds one read statement, a snapshot of the book, the chosen account and the match of that
 * account's transactions against the book, plus the user's rejections of proposed matches. Every
 * change of account or book runs rematch(), so m_matches always follows the current account and
 * book, while m_rejected is kept and only applies again when the same line is proposed for the
 * same transaction. acceptance() works out the marks that accepting would write but writes
 * nothing. StatementRows shows the rows as a Qt table and holds the import by reference, so the
 * import must outlive it and reset() must follow each rematch.
 */
#include "register/logic/statementimport.h"

#include "platform/logic/clock.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>

StatementImport::StatementImport(Statement statement, Book::Contents book, int account)
    : m_statement(std::move(statement))
    , m_book(std::move(book))
    , m_account(account)
{
    // Matching runs at once because size() and every row accessor read m_matches.
    rematch();
}

QList<BookLine> StatementImport::bookLines(const Book::Contents &book)
{
    QList<BookLine> lines;
    lines.reserve(book.transactions.size());
    // A Match's bookIndex counts positions in this list, that is in book.transactions, which is
    // why entry() bounds it by book.transactions.size().
    for (int k : book.transactions)
        lines.append(book.lines[k]);
    return lines;
}

int StatementImport::likeliestAccount(const Statement &statement, const Book::Contents &book)
{
    // With zero or one account there is nothing to choose, so this returns 0 even for a statement
    // with no accounts.
    if (statement.accounts.size() < 2)
        return 0;
    const QList<BookLine> lines = bookLines(book);
    int best = 0, bestFound = -1;
    for (int a = 0; a < statement.accounts.size(); ++a) {
        const QList<StatementMatch::Match> matches = StatementMatch::match(statement.accounts[a].transactions, lines);
        const int found = int(std::count_if(matches.begin(), matches.end(), [](const StatementMatch::Match &m) {
            return m.state != StatementMatch::State::NotInRegister;
        }));
        // The strict comparison keeps the first of equal counts, and bestFound starting at -1 lets
        // account 0 win when no account matches anything. With found counts 3, 5, 5 the result is
        // 1.
        if (found > bestFound) {
            best = a;
            bestFound = found;
        }
    }
    return best;
}

const StatementAccount &StatementImport::account() const
{
    static const StatementAccount none;
    // An out-of-range index, as in a default-constructed import, gives an empty account, so
    // callers see no transactions and size() is 0.
    return m_account >= 0 && m_account < m_statement.accounts.size() ? m_statement.accounts[m_account] : none;
}

void StatementImport::setAccount(int index)
{
    // Choosing the current account does not rematch, and an out-of-range index is ignored.
    if (index == m_account || index < 0 || index >= m_statement.accounts.size())
        return;
    m_account = index;
    rematch();
}

void StatementImport::setBook(Book::Contents book)
{
    m_book = std::move(book);
    // m_rejected is not cleared here, so a rejection still holds if the new book proposes the same
    // line for the same transaction.
    rematch();
}

void StatementImport::rematch()
{
    m_matches = StatementMatch::match(account().transactions, bookLines(m_book));
}

const StatementTransaction &StatementImport::transaction(int row) const
{
    // Precondition: 0 <= row < size(); there is no bounds check. m_matches was built from this
    // same transaction list, so a row means the same transaction in both.
    return account().transactions[row];
}

const BookLine *StatementImport::entry(int row) const
{
    // NotInRegister rows carry bookIndex -1, which gives nullptr here.
    const int k = m_matches[row].bookIndex;
    return k >= 0 && k < m_book.transactions.size() ? &m_book.transaction(k) : nullptr;
}

const Book::Page *StatementImport::page(int row) const
{
    const BookLine *e = entry(row);
    return e ? &m_book.pages[e->page] : nullptr;
}

// A rejection holds for one transaction and one line: should matching later
// propose another line, that is a new proposal.
QString StatementImport::choiceKey(int row) const
{
    const BookLine *e = entry(row);
    // Joins the bank id, the page's path and the line number with newlines. Without an entry the
    // path is empty and the line is 0, so such a key never equals the key of a proposal.
    return m_matches[row].bankId + u'\n' + (e ? m_book.pages[e->page].path : QString()) + u'\n'
        + QString::number(e ? e->line : 0);
}

bool StatementImport::isAccepted(int row) const
{
    if (m_matches[row].state == StatementMatch::State::NotInRegister)
        return false;
    // Matched rows are always taken. A Proposed row is taken unless its exact transaction-and-line
    // key was rejected.
    return m_matches[row].state == StatementMatch::State::Matched || !m_rejected.contains(choiceKey(row));
}

void StatementImport::setAccepted(int row, bool accepted)
{
    // Matched and NotInRegister rows keep their fixed answer, so only proposals record a choice.
    if (m_matches[row].state != StatementMatch::State::Proposed)
        return;
    if (accepted)
        m_rejected.remove(choiceKey(row));
    else
        m_rejected.insert(choiceKey(row));
}

StatementImport::Counts StatementImport::counts() const
{
    Counts c;
    for (const StatementMatch::Match &m : m_matches) {
        switch (m.state) {
        case StatementMatch::State::Matched: ++c.matched; break;
        case StatementMatch::State::Proposed: ++c.proposed; break;
        case StatementMatch::State::NotInRegister: ++c.missing; break;
        }
    }
    return c;
}

QList<NewLine> StatementImport::missing() const
{
    std::vector<int> rows;
    for (int row = 0; row < size(); ++row) {
        if (m_matches[row].state == StatementMatch::State::NotInRegister)
            rows.push_back(row);
    }
    // stable_sort keeps the file's order among transactions with equal dates. The line's payee
    // falls back to the memo when the payee is empty.
    std::stable_sort(rows.begin(), rows.end(),
                     [this](int a, int b) { return transaction(a).date < transaction(b).date; });
    QList<NewLine> lines;
    for (int row : rows) {
        const StatementTransaction &t = transaction(row);
        lines.append({t.checkNumber, t.date, t.payee.isEmpty() ? t.memo : t.payee, t.amount, m_matches[row].bankId});
    }
    return lines;
}

StatementImport::Acceptance StatementImport::acceptance() const
{
    // The new marks are built in copies of each page's marks and later compared with the
    // originals, so the book itself stays untouched.
    std::vector<LineMarks> marks;
    marks.reserve(std::size_t(m_book.pages.size()));
    for (const Book::Page &p : m_book.pages)
        marks.push_back(p.marks);
    std::vector<bool> touched(marks.size(), false);
    for (int row = 0; row < size(); ++row) {
        const StatementMatch::Match &m = m_matches[row];
        // Rows left after this test are Matched or accepted Proposed, and both have a bookIndex,
        // so entry() is non-null below.
        if (m.importedBefore || !isAccepted(row))
            continue;
        const BookLine *e = entry(row);
        LineMark &mark = marks[std::size_t(e->page)][e->line];
        const LineMark cleared{LineMark::State::Cleared, {}, m.bankId};
        // A line that already has this exact cleared mark does not mark its page as touched, so a
        // page needing no change is left out of the result.
        if (mark != cleared) {
            mark = cleared;
            touched[std::size_t(e->page)] = true;
        }
    }
    Acceptance out;
    for (qsizetype p = 0; p < m_book.pages.size(); ++p) {
        if (!touched[std::size_t(p)])
            continue;
        const Book::Page &page = m_book.pages[p];
        // A page that is not on screen is returned whole, with its texts and all its new marks.
        // The page on screen is instead reported line by line, from 1 to LineMap::LineCount,
        // listing only the lines whose mark changed.
        if (!page.onScreen) {
            out.files.append({page.path, page.texts, marks[std::size_t(p)]});
            continue;
        }
        for (int line = 1; line <= LineMap::LineCount; ++line) {
            if (marks[std::size_t(p)][line] != page.marks[line])
                out.onScreen.append({line, marks[std::size_t(p)][line]});
        }
    }
    return out;
}

bool StatementImport::sameOutcome(const StatementImport &now) const
{
    // A different account or row count means the list the user saw no longer applies.
    if (now.m_account != m_account || now.size() != size())
        return false;
    for (int row = 0; row < size(); ++row) {
        if (state(row) != now.state(row) || match(row).importedBefore != now.match(row).importedBefore
            || isAccepted(row) != now.isAccepted(row))
            return false;
        const BookLine *was = entry(row);
        const BookLine *is = now.entry(row);
        if (bool(was) != bool(is))
            return false;
        // The line counts as the same only if its page path, line number and amount are unchanged,
        // so a moved line or an edited amount shows the book changed.
        if (was && (page(row)->path != now.page(row)->path || was->line != is->line || was->amount != is->amount))
            return false;
    }
    return true;
}

QDate StatementImport::statementDate() const
{
    const StatementAccount &a = account();
    // The ledger date is used only when a ledger balance comes with it.
    if (a.ledgerBalance && a.ledgerDate.isValid())
        return a.ledgerDate;
    if (a.end.isValid())
        return a.end;
    QDate last;
    for (const StatementTransaction &t : a.transactions) {
        // Invalid dates are skipped. With no valid date at all the result is an invalid QDate.
        if (t.date.isValid() && (!last.isValid() || t.date > last))
            last = t.date;
    }
    return last;
}

std::optional<Cents> StatementImport::endingBalance() const
{
    return account().ledgerBalance;
}

// ------------------------------------------------------------ StatementRows

StatementRows::StatementRows(StatementImport &import, const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_import(import)
    , m_locale(locale)
{ }

void StatementRows::reset()
{
    // An empty reset tells views to read every row again, because the import changed outside the
    // model.
    beginResetModel();
    endResetModel();
    Q_EMIT choicesChanged();
}

QString StatementRows::stateText(StatementMatch::State state)
{
    switch (state) {
    case StatementMatch::State::Matched: return QStringLiteral("Matched");
    case StatementMatch::State::Proposed: return QStringLiteral("Proposed");
    // Falls through to the text after the switch, which also serves any value outside the enum.
    case StatementMatch::State::NotInRegister: break;
    }
    return QStringLiteral("Not in the register");
}

int StatementRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_import.size();
}

int StatementRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatementRows::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_import.size())
        return {};
    const StatementMatch::State state = m_import.state(row);
    // Only proposals get a check state, and only in the State column, so other rows show no tick
    // box.
    if (role == Qt::CheckStateRole && index.column() == State && state == StatementMatch::State::Proposed)
        return m_import.isAccepted(row) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Accessible text is the same as the displayed text.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const StatementTransaction &t = m_import.transaction(row);
    switch (Column(index.column())) {
    case Date: return Clock::shortDateText(t.date, m_locale);
    case Check: return t.checkNumber;
    case Payee:
        // The payee alone when the memo is empty or repeats it, the memo alone when there is no
        // payee, and otherwise both. For example, payee "Cafe" with memo "Lunch" gives "Cafe /
        // Lunch".
        if (t.memo.isEmpty() || t.memo == t.payee)
            return t.payee;
        return t.payee.isEmpty() ? t.memo : t.payee + QStringLiteral(" / ") + t.memo;
    case Amount: return t.amount.toString();
    case State: return stateText(state);
    case RegisterLine:
        if (const BookLine *e = m_import.entry(row))
            return QStringLiteral("%1, line %2").arg(QFileInfo(m_import.page(row)->path).fileName()).arg(e->line);
        return QString();
    case ColumnCount: break;
    }
    return {};
}

QVariant StatementRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const names[] = {"Date", "Check No.", "Payee / Memo", "Amount", "State", "Register Line"};
    // The names follow the order of the Column enum.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

Qt::ItemFlags StatementRows::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The tick box can be changed only on proposals, matching what data() and setData() accept.
    if (index.isValid() && index.column() == State && index.row() < m_import.size()
        && m_import.state(index.row()) == StatementMatch::State::Proposed)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool StatementRows::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != State
        || m_import.state(index.row()) != StatementMatch::State::Proposed)
        return false;
    // Any value other than Qt::Checked, including Qt::PartiallyChecked, counts as a rejection.
    m_import.setAccepted(index.row(), value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT choicesChanged();
    return true;
}

void StatementRows::toggle(const QList<int> &rows)
{
    QList<int> proposals;
    for (int row : rows) {
        if (row >= 0 && row < m_import.size() && m_import.state(row) == StatementMatch::State::Proposed)
            proposals.append(row);
    }
    if (proposals.isEmpty())
        return;
    // If even one proposal is rejected, all become accepted. Only when all are already accepted
    // are they all rejected. With one accepted and one rejected row, both end up accepted.
    const bool allAccepted = std::all_of(proposals.begin(), proposals.end(),
                                         [this](int row) { return m_import.isAccepted(row); });
    for (int row : proposals)
        m_import.setAccepted(row, !allAccepted);
    // The selected rows need not be next to each other, so the whole State column is reported.
    // rowCount() is at least 1 here because proposals is not empty.
    Q_EMIT dataChanged(index(0, State), index(rowCount() - 1, State), {Qt::CheckStateRole});
    Q_EMIT choicesChanged();
}
