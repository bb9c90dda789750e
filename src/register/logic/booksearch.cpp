/*
 * Turns typed search text into terms and matches them against a book's lines. parse splits the
 * text into words, with quotes keeping a phrase together, and pairs a comparison sign with its
 * amount or a month name with a year. Each remaining word is read as a range, a month, a day, a
 * number or a word. fold lowers case, strips accents and collapses blanks so words compare
 * loosely. Index folds each line's texts once per book, and find keeps the lines every term
 * matches. FindResults shows those line indexes as a table and can copy them as tab-separated
 * text.
 */
#include "register/logic/booksearch.h"

#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "platform/logic/number.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace BookSearch {

namespace {

bool isMark(QChar c)
{
    // The three combining-mark categories; fold drops them after decomposition, so an accented e
    // keeps only the e.
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// Letters that decompose into no base letter, as a reader would spell them
// without their stroke or ligature.
QStringView spelledOut(QChar c)
{
    // Looked up after case folding, so only lower-case forms are needed: Ø folds to ø and then
    // reads as o.
    switch (c.unicode()) {
    case u'ß': return u"ss";
    case u'æ': return u"ae";
    case u'œ': return u"oe";
    case u'ø': return u"o";
    case u'ł': return u"l";
    case u'đ': return u"d";
    case u'ð': return u"d";
    case u'þ': return u"th";
    case u'ı': return u"i";
    default: return {};
    }
}

// The term's text read as an amount in the locale, when it is one.
std::optional<Cents> amountIn(const QString &text, const QLocale &locale)
{
    // Text without a digit is never an amount, so a word such as "none" is not read as a number.
    if (text.isEmpty() || !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const Number::Reading reading = Number::read(text, locale);
    // A reading not flagged asWritten is rejected.
    if (!reading.asWritten)
        return std::nullopt;
    const std::optional<Cents> cents = Cents::fromDouble(reading.value);
    if (!cents)
        return std::nullopt;
    // Returned as a size: a reading of -1250 cents gives 1250, matching how ranges compare with
    // payments and deposits.
    return *cents < Cents() ? cents->negated() : *cents;
}

// The names of the months as the user may write them: in the locale and in
// English, long and short, standalone too, folded and without a full stop.
QList<QPair<QString, int>> monthNames(const QLocale &locale)
{
    // Built from the user's locale and US English, each in long and short, formatted and
    // standalone forms, which gives at most 96 entries with repeats. The locale's names come
    // first.
    QList<QPair<QString, int>> names;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QLocale &l : {locale, english}) {
        for (int m = 1; m <= 12; ++m) {
            for (QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
                for (const QString &name : {l.monthName(m, format), l.standaloneMonthName(m, format)}) {
                    // Folded the same way as the typed word in monthOf, with trailing full stops
                    // removed from both, so "Mar." and "mar" compare equal.
                    QString folded = fold(name);
                    while (folded.endsWith(u'.'))
                        folded.chop(1);
                    if (!folded.isEmpty())
                        names.append({folded, m});
                }
            }
        }
    }
    return names;
}

int monthOf(const QString &word, const QList<QPair<QString, int>> &names)
{
    QString folded = fold(word);
    while (folded.endsWith(u'.'))
        folded.chop(1);
    // The first match wins; 0 means the word is no month name.
    for (const auto &[name, month] : names) {
        if (name == folded)
            return month;
    }
    return 0;
}

int yearOf(const QString &word)
{
    // Exactly four digits; anything else gives 0, which parse takes as no year.
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    return year.match(word).hasMatch() ? word.toInt() : 0;
}

Term monthTerm(int year, int month)
{
    Term t;
    t.kind = Term::Kind::Dates;
    t.from = QDate(year, month, 1);
    // The last day comes from stepping a month forward and a day back, so February of a leap year
    // ends on its 29th.
    t.to = t.from.addMonths(1).addDays(-1);
    return t;
}

Term wordTerm(const QString &text)
{
    Term t;
    t.kind = Term::Kind::Word;
    t.text = fold(text);
    return t;
}

// A range: ">100", "<=20", "100..200", "..200".
std::optional<Term> rangeTerm(const QString &text, const QLocale &locale)
{
    Term t;
    t.kind = Term::Kind::Range;
    // One cent turns strict bounds into inclusive ones: ">100" keeps 100.01 and up, and "<100"
    // keeps up to 99.99.
    const Cents cent = Cents::fromCents(1);
    if (text.startsWith(u'>') || text.startsWith(u'<')) {
        const bool orEqual = text.size() > 1 && text[1] == u'=';
        const std::optional<Cents> bound = amountIn(text.mid(orEqual ? 2 : 1).trimmed(), locale);
        if (!bound)
            return std::nullopt;
        if (text.startsWith(u'>'))
            t.lowest = orEqual ? *bound : bound->plus(cent).value_or(*bound);
        else if (orEqual)
            t.highest = *bound;
        else if (bound->isZero())
            t.highest = cent.negated(); // nothing is below nothing
        else
            t.highest = bound->minus(cent).value_or(*bound);
        return t;
    }
    const qsizetype dots = text.indexOf(QStringLiteral(".."));
    // Exactly one ".." is required, so "1..2..3" is no range.
    if (dots < 0 || text.indexOf(QStringLiteral(".."), dots + 1) >= 0)
        return std::nullopt;
    const QString low = text.left(dots), high = text.mid(dots + 2);
    if (low.isEmpty() && high.isEmpty())
        return std::nullopt;
    // An empty side leaves that bound open, so "..200" has only a highest.
    if (!low.isEmpty() && !(t.lowest = amountIn(low, locale)))
        return std::nullopt;
    if (!high.isEmpty() && !(t.highest = amountIn(high, locale)))
        return std::nullopt;
    // Reversed bounds are swapped, so "200..100" finds the same lines as "100..200".
    if (t.lowest && t.highest && *t.highest < *t.lowest)
        std::swap(t.lowest, t.highest);
    return t;
}

// One term on its own: a range, a month as 2026-03, a day, a number or a word.
Term termOf(const QString &text, const QLocale &locale, const QDate &today)
{
    // The order decides ambiguous text. A range is tried first, then a year and month, then a day
    // (only for text with a slash, dot or dash), then a check number or amount; anything else is a
    // word.
    if (std::optional<Term> range = rangeTerm(text, locale))
        return *range;
    static const QRegularExpression isoMonth(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    // A month outside 1 to 12 falls through to the later readings.
    if (const QRegularExpressionMatch m = isoMonth.match(text); m.hasMatch()) {
        const int month = m.captured(2).toInt();
        if (month >= 1 && month <= 12)
            return monthTerm(m.captured(1).toInt(), month);
    }
    if (text.contains(u'/') || text.contains(u'.') || text.contains(u'-')) {
        const QDate day = Dates::fromRegisterText(text, locale, today);
        if (day.isValid()) {
            Term t;
            t.kind = Term::Kind::Dates;
            t.from = t.to = day;
            return t;
        }
    }
    const QString check = checkNumberKey(text);
    // A leading # marks a check number only, never an amount, so "#0123" gives check number 123
    // and no amount.
    const std::optional<Cents> amount = text.startsWith(u'#') ? std::nullopt : amountIn(text, locale);
    if (!check.isEmpty() || amount) {
        Term t;
        t.kind = Term::Kind::Number;
        // The folded text is kept as well, so a number term can also match within a description.
        t.text = fold(text);
        t.amount = amount;
        t.checkNumber = check;
        return t;
    }
    return wordTerm(text);
}

// The words typed: split at blanks; a text in double quotes is one word,
// and a word whatever it looks like.
struct Typed {
    QString text;
    bool quoted = false;
};

// A quote ends the current word and toggles quoting. Blanks inside quotes are kept, an unclosed
// quote runs to the end, and an empty pair yields nothing. For example, rent "new york" 2026 gives
// rent, new york (quoted) and 2026.
QList<Typed> words(const QString &text)
{
    QList<Typed> out;
    QString current;
    bool quoted = false;
    auto flush = [&] {
        if (!current.isEmpty())
            out.append({current, quoted});
        current.clear();
    };
    for (QChar c : text) {
        if (c == u'"') {
            flush();
            quoted = !quoted;
        } else if (c.isSpace() && !quoted) {
            flush();
        } else {
            current.append(c);
        }
    }
    flush();
    return out;
}

} // namespace

// Lowers case, joins runs of blanks into one space and drops blanks at both ends. Text beyond
// ASCII is also decomposed (NFKD), stripped of combining marks, case-folded and spelled out, so "
// Café   Øst " gives "cafe ost".
QString fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Pure ASCII skips normalisation and case folding; only A to Z need lowering, by adding 32.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QString decomposed = ascii ? QString() : text.toString().normalized(QString::NormalizationForm_KD);
    const QStringView source = ascii ? text : QStringView(decomposed);
    bool space = false;
    for (QChar c : source) {
        if (c.isSpace()) {
            // A blank only sets a pending space, written before the next kept character, so blanks
            // at either end never appear.
            space = !out.isEmpty();
            continue;
        }
        if (!ascii && isMark(c))
            continue;
        if (space) {
            out.append(u' ');
            space = false;
        }
        out.append(ascii ? QChar(c.toLatin1() >= 'A' && c.toLatin1() <= 'Z' ? c.unicode() + 32 : c.unicode()) : c);
    }
    if (ascii)
        return out;
    out = out.toCaseFolded();
    // Most text needs no spelling out, so the second copy is made only when some character needs
    // it.
    if (std::all_of(out.begin(), out.end(), [](QChar c) { return spelledOut(c).isEmpty(); }))
        return out;
    QString spelled;
    spelled.reserve(out.size() + 4);
    for (QChar c : out) {
        const QStringView s = spelledOut(c);
        if (s.isEmpty())
            spelled.append(c);
        else
            spelled.append(s);
    }
    return spelled;
}

// Strips one leading #, accepts only all-digit text and drops leading zeros while keeping one
// digit: "#007" gives "7", "000" gives "0" and "12a" gives empty.
QString checkNumberKey(QStringView text)
{
    QStringView digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    return digits.toString();
}

// Formats whole cents directly rather than through a double. The whole part uses the locale's
// grouping and the fraction always has two digits, so -123456 cents in US English gives -1,234.56.
QString money(Cents amount, const QLocale &locale)
{
    const qint64 cents = amount.cents();
    const quint64 size = quint64(cents < 0 ? -cents : cents); // a Cents can always be negated
    const QString whole = locale.toString(qulonglong(size / 100));
    const QString fraction = QStringLiteral("%1").arg(qulonglong(size % 100), 2, 10, QLatin1Char('0'));
    return (cents < 0 ? locale.negativeSign() : QString()) + whole + locale.decimalPoint() + fraction;
}

QList<Term> parse(const QString &text, const QLocale &locale, const QDate &today)
{
    const QList<Typed> typed = words(text);
    // An invalid today falls back to the clock, so two-digit years still resolve.
    const QDate reference = today.isValid() ? today : Clock::today();
    QList<QPair<QString, int>> names;
    // Month names are built only when a word not starting with a digit may need them, and then
    // once per parse.
    auto month = [&](const QString &word) {
        if (word.isEmpty() || word[0].isDigit())
            return 0;
        if (names.isEmpty())
            names = monthNames(locale);
        return monthOf(word, names);
    };
    QList<Term> terms;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QString &word = typed[i].text;
        if (typed[i].quoted) {
            if (Term term = wordTerm(word); !term.text.isEmpty())
                terms.append(std::move(term));
            continue;
        }
        // Pairs are tried only with an unquoted next word, so a quoted word never completes a
        // range or a month.
        if (i + 1 < typed.size() && !typed[i + 1].quoted) {
            const QString &next = typed[i + 1].text;
            // "> 100": the sign and its amount apart.
            if (word == u">" || word == u"<" || word == u">=" || word == u"<=") {
                // If the joined text is no range, the sign stays alone and is read on its own
                // further down.
                if (std::optional<Term> range = rangeTerm(word + next, locale)) {
                    terms.append(*range);
                    ++i;
                    continue;
                }
            }
            // A month's name with a year, either way round.
            int m = 0, year = yearOf(next);
            if (year)
                m = month(word);
            if (!m && (year = yearOf(word)))
                m = month(next);
            if (m) {
                terms.append(monthTerm(year, m));
                ++i;
                continue;
            }
        }
        // A word that folds to nothing, such as one made only of combining marks, is dropped.
        if (Term term = termOf(word, locale, reference); term.kind != Term::Kind::Word || !term.text.isEmpty())
            terms.append(std::move(term));
    }
    return terms;
}

// For each line of book.lines, and at the same index, stores the folded description, the folded
// check cell, the check number key and flags, so matching never folds line text again.
Index::Index(std::shared_ptr<const Book::Contents> book)
    : m_book(std::move(book))
{
    if (!m_book)
        return;
    const qsizetype n = m_book->lines.size();
    m_description.reserve(n);
    m_check.reserve(n);
    m_checkNumber.reserve(n);
    m_flags.reserve(n);
    // A book says the same things many times over: each text folded once.
    QHash<QString, QString> folded;
    // foldOnce caches each distinct description; check cells are folded directly.
    auto foldOnce = [&folded](const QString &text) {
        auto it = folded.constFind(text);
        if (it == folded.cend())
            it = folded.insert(text, fold(text));
        return *it;
    };
    for (const BookLine &line : m_book->lines) {
        m_description.append(foldOnce(line.description));
        m_check.append(fold(line.checkNumber));
        m_checkNumber.append(checkNumberKey(line.checkNumber));
        quint8 flags = 0;
        if (!line.paymentText.trimmed().isEmpty())
            flags |= Payment;
        if (!line.depositText.trimmed().isEmpty())
            flags |= Deposit;
        // Uncleared means a transaction with no mark at all; cleared and reconciled lines are both
        // left out.
        if (line.isTransaction() && line.mark.state == LineMark::State::None)
            flags |= Uncleared;
        m_flags.append(flags);
    }
}

bool Index::matches(const Term &term, int i) const
{
    const BookLine &line = m_book->lines[i];
    const bool hasPayment = m_flags[i] & Payment;
    const bool hasDeposit = m_flags[i] & Deposit;
    switch (term.kind) {
    // A word matches inside the description or the check cell, folded on both sides.
    case Term::Kind::Word: return m_description[i].contains(term.text) || m_check[i].contains(term.text);
    case Term::Kind::Number:
        // Amounts are compared only against cells that hold text, so an empty payment, which is
        // zero, never matches an amount of zero.
        if (term.amount
            && ((hasPayment && line.payment == *term.amount) || (hasDeposit && line.deposit == *term.amount)))
            return true;
        if (!term.checkNumber.isEmpty() && m_checkNumber[i] == term.checkNumber)
            return true;
        // Failing an amount or check number, the folded text is looked for in the description, so
        // a number can also be found there.
        return m_description[i].contains(term.text);
    case Term::Kind::Range: {
        auto within = [&term](Cents amount) {
            return (!term.lowest || *term.lowest <= amount) && (!term.highest || amount <= *term.highest);
        };
        // Bounds are inclusive; a line matches if either its payment or its deposit falls within
        // them.
        return (hasPayment && within(line.payment)) || (hasDeposit && within(line.deposit));
    }
    // Inclusive at both ends; an undated line never matches a date term.
    case Term::Kind::Dates: return line.date.isValid() && term.from <= line.date && line.date <= term.to;
    }
    return false;
}

QList<int> Index::find(const QList<Term> &terms, bool unclearedOnly) const
{
    QList<int> found;
    if (!m_book)
        return found;
    const qsizetype n = m_book->lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (unclearedOnly && !(m_flags[i] & Uncleared))
            continue;
        // Every term must match; with no terms, every line passes, subject to unclearedOnly.
        if (std::all_of(terms.begin(), terms.end(), [&](const Term &t) { return matches(t, int(i)); }))
            found.append(int(i));
    }
    return found;
}

} // namespace BookSearch

// ---------------------------------------------------------------- FindResults

FindResults::FindResults(const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_locale(locale)
{ }

void FindResults::setResults(std::shared_ptr<const Book::Contents> book, QList<int> lines)
{
    // Resetting the model around the swap keeps views from reading stale rows; without a book the
    // line list is dropped and the table is empty.
    beginResetModel();
    m_book = std::move(book);
    m_lines = m_book ? std::move(lines) : QList<int>();
    endResetModel();
}

// Rows index m_lines, which in turn index the book's lines; rows out of range give null.
const BookLine *FindResults::line(int row) const
{
    if (!m_book || row < 0 || row >= m_lines.size())
        return nullptr;
    return &m_book->lines[m_lines[row]];
}

int FindResults::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int FindResults::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FindResults::text(int row, int column) const
{
    const BookLine *l = line(row);
    if (!l)
        return {};
    // An empty cell stays empty rather than showing 0.00.
    auto amount = [this](const QString &typed, Cents cents, bool tooLarge) {
        if (typed.trimmed().isEmpty())
            return QString();
        // An amount beyond what can be counted is shown as typed.
        return tooLarge ? typed.trimmed() : BookSearch::money(cents, m_locale);
    };
    switch (Column(column)) {
    case Page: return QFileInfo(l->pageFile).fileName();
    case Line: return m_locale.toString(l->line);
    // A date that did not parse is shown as typed.
    case Date: return l->date.isValid() ? Clock::shortDateText(l->date, m_locale) : l->dateText;
    case Check: return l->checkNumber;
    case Description: return l->description;
    case Payment: return amount(l->paymentText, l->payment, l->paymentTooLarge);
    case Deposit: return amount(l->depositText, l->deposit, l->depositTooLarge);
    // A balance is shown only on transaction lines, and only where the running balance could be
    // counted.
    case Balance: return l->isTransaction() && l->balance ? BookSearch::money(*l->balance, m_locale) : QString();
    case Mark:
        switch (l->mark.state) {
        case LineMark::State::None: return {};
        case LineMark::State::Cleared: return QStringLiteral("c");
        case LineMark::State::Reconciled: return QStringLiteral("R");
        }
        return {};
    case ColumnCount: break;
    }
    return {};
}

QVariant FindResults::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !line(index.row()))
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        if (column == Line || column == Payment || column == Deposit || column == Balance)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == Mark)
            return int(Qt::AlignCenter);
        return {};
    }
    // Checked before the display role, so a screen reader gets the word rather than the single
    // letter.
    if (column == Mark && (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)) {
        switch (line(index.row())->mark.state) {
        case LineMark::State::None: return QString();
        case LineMark::State::Cleared: return tr("Cleared");
        case LineMark::State::Reconciled: return tr("Reconciled");
        }
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return text(index.row(), column);
    return {};
}

QVariant FindResults::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    // QT_TR_NOOP marks the strings for translation, and tr translates them when returned. The
    // array must stay in the order of Column.
    static const char *const names[ColumnCount] = {
        QT_TR_NOOP("Page"),    QT_TR_NOOP("Line"),        QT_TR_NOOP("Date"),
        QT_TR_NOOP("Chk No."), QT_TR_NOOP("Description"), QT_TR_NOOP("Payment"),
        QT_TR_NOOP("Deposit"), QT_TR_NOOP("Balance"),     QT_TR_NOOP("Mark")};
    return tr(names[section]);
}

QString FindResults::tabSeparated(const QList<int> &rows) const
{
    // Tabs and line breaks inside a cell become spaces, so each row stays one line of
    // tab-separated fields.
    auto field = [](QString text) {
        for (QChar &c : text) {
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
        }
        return text;
    };
    QStringList out;
    QStringList header;
    for (int c = 0; c < ColumnCount; ++c)
        header.append(headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    out.append(header.join(u'\t'));
    for (int row : rows) {
        // Rows that do not exist are skipped.
        if (!line(row))
            continue;
        QStringList fields;
        for (int c = 0; c < ColumnCount; ++c)
            fields.append(field(text(row, c)));
        out.append(fields.join(u'\t'));
    }
    // Ends with a newline after the last row; the header is written even when there are no rows.
    return out.join(u'\n') + u'\n';
}
