// QIF, the Quicken interchange format that most banks still offer: lines of
// a one-letter field code and its value, "^" ending each transaction, and
// "!" headers naming what follows. Debian has no maintained C or C++ reader
// for it, and it is simple enough to read here.
//
// Read are the transaction sections (!Type:Bank, Cash, CCard, Oth A, Oth L),
// each as an account of its own, named by the !Account record before it,
// and in them the fields D (date), T or U (amount), N (check number),
// P (payee), M (memo) and C (cleared, which the bank's view does not need).
// Every other field, and every other section (categories, classes,
// memorised transactions, investments), is passed over.

#include "platform/logic/dates.h"
#include "register/logic/statementformats.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>

namespace StatementFormats {

namespace {

struct Field {
    QString text;
    int line = 0;
    bool present = false;
};

struct Record {
    int line = 0;
    bool any = false;
    Field date, amount, altAmount, number, payee, memo;
};

struct Section {
    StatementAccount account;
    QList<Record> records;
};

QString decoded(const QByteArray &contents)
{
    // UTF-8 when it is that; otherwise the Windows code page that older
    // exports are written in.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(contents);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows("windows-1252");
    if (windows.isValid()) {
        text = windows(contents);
        if (!windows.hasError())
            return text;
    }
    return QString::fromLatin1(contents);
}

// The account type a !Type: header stands for; empty for sections that
// hold no bank transactions.
QString sectionType(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"bank")
        return QStringLiteral("Bank");
    if (n == u"cash")
        return QStringLiteral("Cash");
    if (n == u"ccard")
        return QStringLiteral("Credit card");
    if (n == u"oth a")
        return QStringLiteral("Asset");
    if (n == u"oth l")
        return QStringLiteral("Liability");
    return {};
}

QString withoutBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

bool digitsOnly(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Digits in groups of three after a first group of one to three.
bool groupedDigits(QStringView text, QChar separator)
{
    const QList<QStringView> groups = text.split(separator);
    for (qsizetype k = 0; k < groups.size(); ++k) {
        const QStringView g = groups[k];
        if (!digitsOnly(g) || g.size() > 3 || (k > 0 && g.size() != 3))
            return false;
    }
    return true;
}

// A QIF amount: "-1234.56", "-1,234.56", also a decimal comma ("-1.234,56",
// "12,50"). With only commas, one comma before one or two digits is the
// decimal point, otherwise commas group thousands ("1,234" is 1234.00). An
// amount too large to count (Cents::isCountable) is none either, and
// `tooLarge` tells it apart.
std::optional<Cents> qifAmount(const QString &raw, bool *tooLarge = nullptr)
{
    if (tooLarge)
        *tooLarge = false;
    QString text = withoutBlanks(raw);
    QString sign;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        sign = text.left(1);
        text.remove(0, 1);
    }
    const qsizetype lastPeriod = text.lastIndexOf(u'.');
    const qsizetype lastComma = text.lastIndexOf(u',');
    QChar decimal, group;
    if (lastPeriod >= 0 && lastComma >= 0) {
        decimal = lastPeriod > lastComma ? u'.' : u',';
        group = lastPeriod > lastComma ? u',' : u'.';
    } else if (lastComma >= 0) {
        const qsizetype after = text.size() - lastComma - 1;
        if (text.count(u',') == 1 && (after == 1 || after == 2))
            decimal = u',';
        else
            group = u',';
    } else if (lastPeriod >= 0) {
        if (text.count(u'.') > 1)
            group = u'.';
        else
            decimal = u'.';
    }
    QStringView whole = text;
    QStringView fraction;
    bool hasPoint = false;
    if (!decimal.isNull()) {
        const qsizetype point = text.lastIndexOf(decimal);
        if (point >= 0) {
            if (text.count(decimal) > 1)
                return std::nullopt;
            whole = QStringView(text).first(point);
            fraction = QStringView(text).sliced(point + 1);
            hasPoint = true;
        }
    }
    if (!group.isNull()) {
        if (!groupedDigits(whole, group))
            return std::nullopt;
    }
    QString plain = sign + whole.toString();
    if (!group.isNull())
        plain.remove(group);
    if (hasPoint)
        plain += u'.' + fraction.toString();
    const std::optional<Cents> cents = Cents::parse(plain);
    if (cents && cents->isCountable())
        return cents;
    if (tooLarge)
        *tooLarge = cents || Cents::hasDecimalForm(plain);
    return std::nullopt;
}

struct DateParts {
    int first = 0, second = 0, year = 0;
    int yearDigits = 0;
    enum Kind { Slash, Dot, Iso } kind = Slash;
};

// The forms QIF writers use: M/D/YYYY, M/D/YY, M/D'YY (Quicken's for this
// century, also with a one-digit year), D.M.YYYY, D.M.YY, YYYY-MM-DD; blanks
// anywhere (Quicken pads with them) are ignored.
std::optional<DateParts> dateParts(const QString &raw)
{
    static const QRegularExpression slash(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:/(\\d{4}|\\d{2})|'(\\d{1,2}))$"));
    static const QRegularExpression dot(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString text = withoutBlanks(raw);
    DateParts p;
    if (const auto m = slash.match(text); m.hasMatch()) {
        p.kind = DateParts::Slash;
        p.first = m.captured(1).toInt();
        p.second = m.captured(2).toInt();
        const QString year = m.hasCaptured(3) && !m.captured(3).isEmpty() ? m.captured(3) : m.captured(4);
        p.year = year.toInt();
        p.yearDigits = year.size() == 4 ? 4 : 2;
        return p;
    }
    if (const auto m = dot.match(text); m.hasMatch()) {
        p.kind = DateParts::Dot;
        p.first = m.captured(1).toInt();
        p.second = m.captured(2).toInt();
        p.year = m.captured(3).toInt();
        p.yearDigits = m.captured(3).size();
        return p;
    }
    if (const auto m = iso.match(text); m.hasMatch()) {
        p.kind = DateParts::Iso;
        p.year = m.captured(1).toInt();
        p.first = m.captured(2).toInt();
        p.second = m.captured(3).toInt();
        p.yearDigits = 4;
        return p;
    }
    return std::nullopt;
}

QDate dateOf(const DateParts &p, bool dayFirst, const QDate &reference)
{
    int month = p.first, day = p.second;
    if (p.kind == DateParts::Dot || (p.kind == DateParts::Slash && dayFirst))
        std::swap(month, day);
    if (p.yearDigits == 4)
        return QDate(p.year, month, day);
    return Dates::withTwoDigitYear(p.year, month, day, reference);
}

QString onLine(int line)
{
    return QStringLiteral("on line %1").arg(line);
}

} // namespace

Result readQif(const QString &path, const QByteArray &contents, const QDate &reference, Statement &out)
{
    if (const qsizetype nul = contents.indexOf('\0'); nul >= 0)
        return failure(path,
                       QStringLiteral("it is damaged: it holds binary data %1.")
                           .arg(onLine(int(QByteArrayView(contents).first(nul).count('\n')) + 1)));

    QString text = decoded(contents);
    if (text.startsWith(u'\uFEFF'))
        text.remove(0, 1);

    enum class Part { Other, Transactions, AccountList };
    Part part = Part::Other;
    QList<Section> sections;
    Record record;
    QString accountName; // of the last !Account record
    int lineNumber = 0;

    const auto unfinished = [&] {
        return failure(path,
                       QStringLiteral("it is damaged: the transaction that begins %1 has no end (\"^\").")
                           .arg(onLine(record.line)));
    };

    for (QStringView line : QStringView(text).split(u'\n')) {
        ++lineNumber;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'!')) {
            if (part == Part::Transactions && record.any)
                return unfinished();
            record = Record{};
            const QString header = line.trimmed().toString();
            if (header.startsWith(QStringLiteral("!Type:"), Qt::CaseInsensitive)) {
                const QString type = sectionType(header.mid(6));
                if (type.isEmpty()) {
                    part = Part::Other;
                } else {
                    part = Part::Transactions;
                    Section s;
                    s.account.accountId = accountName;
                    s.account.type = type;
                    sections.append(s);
                    accountName.clear();
                }
            } else if (header.compare(QStringLiteral("!Account"), Qt::CaseInsensitive) == 0) {
                part = Part::AccountList;
            } else if (!header.startsWith(QStringLiteral("!Option:"), Qt::CaseInsensitive)
                       && !header.startsWith(QStringLiteral("!Clear:"), Qt::CaseInsensitive)) {
                part = Part::Other;
            }
            continue;
        }
        const QChar code = line.front();
        const QString value = line.sliced(1).trimmed().toString();
        if (code == u'^') {
            if (part == Part::Transactions && record.any)
                sections.last().records.append(record);
            record = Record{};
            continue;
        }
        if (!record.any) {
            record.any = true;
            record.line = lineNumber;
        }
        if (part == Part::AccountList) {
            if (code == u'N')
                accountName = value;
            continue;
        }
        if (part != Part::Transactions)
            continue;
        Field *field = nullptr;
        switch (code.unicode()) {
        case u'D': field = &record.date; break;
        case u'T': field = &record.amount; break;
        case u'U': field = &record.altAmount; break;
        case u'N': field = &record.number; break;
        case u'P': field = &record.payee; break;
        case u'M': field = &record.memo; break;
        default: break; // C (cleared), L (category), A (address), splits...
        }
        if (field && !field->present)
            *field = Field{value, lineNumber, true};
    }
    if (part == Part::Transactions && record.any)
        return unfinished();
    if (sections.isEmpty())
        return failure(path, QStringLiteral("it holds no bank, cash or credit card transactions."));

    // M/D or D/M: American files write the month first, some European ones
    // the day; a first number above 12 anywhere in the file tells.
    bool dayFirst = false;
    for (const Section &s : std::as_const(sections)) {
        for (const Record &r : s.records) {
            const auto p = dateParts(r.date.text);
            if (p && p->kind == DateParts::Slash && p->first > 12)
                dayFirst = true;
        }
    }

    for (Section &s : sections) {
        for (const Record &r : std::as_const(s.records)) {
            StatementTransaction t;
            t.line = r.line;
            if (!r.date.present)
                return failure(path, QStringLiteral("the transaction %1 has no date.").arg(onLine(r.line)));
            const auto parts = dateParts(r.date.text);
            t.date = parts ? dateOf(*parts, dayFirst, reference) : QDate();
            if (!t.date.isValid())
                return failure(path,
                               QStringLiteral("the date %1 of the transaction %2 is not a date.")
                                   .arg(quoted(r.date.text.toUtf8()), onLine(r.date.line)));
            const Field &amount = r.amount.present ? r.amount : r.altAmount;
            if (!amount.present)
                return failure(path, QStringLiteral("the transaction %1 has no amount.").arg(onLine(r.line)));
            bool tooLarge = false;
            const std::optional<Cents> cents = qifAmount(amount.text, &tooLarge);
            if (!cents)
                return failure(path,
                               (tooLarge ? QCoreApplication::translate(
                                    "StatementFormats", "the amount %1 of the transaction %2 is too large to count.")
                                         : QStringLiteral("the amount %1 of the transaction %2 is not a number."))
                                   .arg(quoted(amount.text.toUtf8()), onLine(amount.line)));
            t.amount = *cents;
            t.checkNumber = r.number.text;
            t.payee = r.payee.text;
            t.memo = r.memo.text;
            s.account.transactions.append(t);
        }
        out.accounts.append(s.account);
    }
    return Result::success();
}

} // namespace StatementFormats
