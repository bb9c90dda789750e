// OFX 1.x (SGML), OFX 2.x (XML) and QFX through libofx, checked against a
// scan of the file's own tags.
//
// libofx reads a damaged or odd file as best it can and says so only on
// standard error: an amount "$120" becomes 0.00, a date "201120000000" (month
// 20) becomes 31 July 2012, and a file cut short gives the transactions
// before the cut. For money that is not good enough. So the file's tags are
// scanned here as well, in order: every transaction's amount and date, and
// the ledger balance, must read exactly from the file's own text, the file
// must reach its end, and libofx must have found the same statements and
// transactions. Amounts and dates are then taken from the file's texts
// (they agree with libofx's to the cent; its dates are moved by time zones).
//
// libofx's time grows with the square of the transactions, of the tags it
// does not know and of the depth of their nesting, so the scan also counts
// them and a file beyond the limits (statement.h) is refused before libofx
// sees it. libofx runs in a helper process (statementchild.h), which a
// cancel kills at once.
//
// libofx finds its DTDs in the folder compiled into it, which Debian's
// libofx7 package provides (/usr/share/libofx7/libofx/dtd), or in
// $OFX_DTD_PATH.

#include "register/logic/statementchild.h"
#include "register/logic/statementformats.h"

#include <QCoreApplication>
#include <QLocale>

namespace StatementFormats {

namespace {

// --- The scan of the file's tags --------------------------------------------

struct RawValue {
    QByteArray text;
    int line = 0;
    bool present = false;
};

struct RawTransaction {
    int line = 0;
    bool closed = false;
    int tags = 0; // its own and every tag inside it
    RawValue amount, date;
};

struct RawStatement {
    int line = 0;
    RawValue ledgerAmount, ledgerDate, start, end;
    QList<RawTransaction> transactions;
};

struct RawScan {
    QList<RawStatement> statements; // bank and card statements, not investments
    bool ofxOpened = false;
    bool ofxClosed = false;
    int binaryLine = 0; // the line of a NUL byte, 0 when there is none
    // What the OFX library's time grows with: the tags outside transactions,
    // and the deepest nesting of aggregates (a tag followed by another tag
    // rather than a value opens one; its end tag closes it).
    qint64 tagsOutside = 0;
    int deepest = 0;
    int deepestLine = 0;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isSpace(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isSpace(v.back()))
        v = v.chopped(1);
    return v;
}

// One pass over the tags; a value is the text after an opening tag up to the
// next tag (SGML leaves the end tags of values out, XML has them).
RawScan scan(const QByteArray &contents)
{
    RawScan out;
    const char *const data = contents.constData();
    const qsizetype n = contents.size();
    if (const qsizetype nul = contents.indexOf('\0'); nul >= 0)
        out.binaryLine = int(QByteArrayView(data, nul).count('\n')) + 1;

    RawStatement *statement = nullptr;
    RawTransaction *transaction = nullptr;
    QList<QByteArray> aggregates; // the ones open, outermost first
    bool inInvestment = false;
    bool inLedger = false;
    bool inTransactionList = false;
    int line = 1;
    qsizetype counted = 0; // line counts the line breaks before this offset

    const auto lineAt = [&](qsizetype offset) {
        line += int(QByteArrayView(data + counted, offset - counted).count('\n'));
        counted = offset;
        return line;
    };

    qsizetype p = contents.indexOf('<');
    while (p >= 0 && p < n) {
        // Comments, declarations, processing instructions and CDATA are
        // passed over whole.
        if (p + 1 < n && (data[p + 1] == '!' || data[p + 1] == '?')) {
            const QByteArrayView rest = QByteArrayView(contents).sliced(p);
            qsizetype end = -1;
            if (rest.startsWith("<!--"))
                end = contents.indexOf("-->", p + 4);
            else if (rest.startsWith("<![CDATA["))
                end = contents.indexOf("]]>", p + 9);
            else
                end = contents.indexOf('>', p + 2);
            if (end < 0)
                break;
            p = contents.indexOf('<', end + 1);
            continue;
        }
        const qsizetype close = contents.indexOf('>', p + 1);
        if (close < 0)
            break;
        QByteArrayView tag(data + p + 1, close - p - 1);
        const bool ending = tag.startsWith('/');
        if (ending)
            tag = tag.sliced(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !isSpace(tag[nameEnd]) && tag[nameEnd] != '/')
            ++nameEnd;
        const QByteArray name = tag.first(nameEnd).toByteArray().toUpper();
        const int tagLine = lineAt(p);
        qsizetype next = contents.indexOf('<', close + 1);
        if (next < 0)
            next = n;
        const QByteArrayView value = trimmed(QByteArrayView(data + close + 1, next - close - 1));
        // A transaction's tags are its own, from <STMTTRN> to </STMTTRN>. (An
        // opening tag may add a transaction, which moves the others.)
        RawTransaction *const within = transaction;
        if (ending) {
            // Closes the innermost aggregate of that name and what is open
            // inside it; an end tag of a value or of nothing open closes
            // nothing.
            if (const qsizetype open = aggregates.lastIndexOf(name); open >= 0)
                aggregates.resize(open);
        } else if (value.isEmpty() && !tag.endsWith('/')) {
            aggregates.append(name);
            if (aggregates.size() > out.deepest) {
                out.deepest = int(aggregates.size());
                out.deepestLine = tagLine;
                // Refused anyway; looking further would only take time.
                if (out.deepest > StatementReader::kMaxOfxNesting)
                    break;
            }
        }
        const auto take = [&](RawValue &into) {
            into.text = value.toByteArray();
            into.line = tagLine;
            into.present = true;
        };

        if (name == "OFX") {
            (ending ? out.ofxClosed : out.ofxOpened) = true;
        } else if (name == "INVSTMTRS") {
            inInvestment = !ending;
            statement = nullptr;
            transaction = nullptr;
        } else if (name == "STMTRS" || name == "CCSTMTRS") {
            transaction = nullptr;
            inLedger = inTransactionList = false;
            if (ending) {
                statement = nullptr;
            } else {
                out.statements.append(RawStatement{});
                statement = &out.statements.last();
                statement->line = tagLine;
            }
        } else if (statement && !inInvestment) {
            if (name == "STMTTRN") {
                if (ending) {
                    if (transaction)
                        transaction->closed = true;
                    transaction = nullptr;
                } else if (inTransactionList) {
                    statement->transactions.append(RawTransaction{});
                    transaction = &statement->transactions.last();
                    transaction->line = tagLine;
                }
            } else if (name == "BANKTRANLIST") {
                inTransactionList = !ending;
                transaction = nullptr;
            } else if (name == "LEDGERBAL") {
                inLedger = !ending;
            } else if (!ending && transaction) {
                if (name == "TRNAMT")
                    take(transaction->amount);
                else if (name == "DTPOSTED")
                    take(transaction->date);
            } else if (!ending && inLedger) {
                if (name == "BALAMT")
                    take(statement->ledgerAmount);
                else if (name == "DTASOF")
                    take(statement->ledgerDate);
            } else if (!ending && inTransactionList) {
                if (name == "DTSTART")
                    take(statement->start);
                else if (name == "DTEND")
                    take(statement->end);
            }
        }
        if (RawTransaction *owner = ending ? within : transaction)
            ++owner->tags;
        else
            ++out.tagsOutside;
        p = next;
    }
    return out;
}

// An OFX amount: a sign, digits and a period or comma as decimal point, no
// thousands separators and no currency sign; one too large to count
// (Cents::isCountable) is none either, and `tooLarge` tells it apart.
std::optional<Cents> ofxAmount(QByteArrayView text, bool *tooLarge = nullptr)
{
    QByteArray plain = text.toByteArray();
    if (tooLarge)
        *tooLarge = false;
    if (plain.count(',') + plain.count('.') > 1)
        return std::nullopt;
    plain.replace(',', '.');
    const QString decimal = QString::fromLatin1(plain);
    const std::optional<Cents> amount = Cents::parse(decimal);
    if (amount && amount->isCountable())
        return amount;
    if (tooLarge)
        *tooLarge = amount || Cents::hasDecimalForm(decimal);
    return std::nullopt;
}

bool digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

int digitsValue(QByteArrayView text, qsizetype from, qsizetype count)
{
    return text.sliced(from, count).toInt();
}

// An OFX date: YYYYMMDD, then optionally HHMM, HHMMSS or HHMMSS.XXX, then
// optionally a time zone "[-5:EST]". The day is the one written: the bank's
// own day, whatever zone the reader is in.
QDate ofxDate(QByteArrayView text)
{
    if (!digitsAt(text, 0, 8))
        return {};
    const QDate date(digitsValue(text, 0, 4), digitsValue(text, 4, 2), digitsValue(text, 6, 2));
    if (!date.isValid())
        return {};
    qsizetype i = 8;
    if (digitsAt(text, i, 4)) {
        if (digitsValue(text, i, 2) > 23 || digitsValue(text, i + 2, 2) > 59)
            return {};
        i += 4;
        if (digitsAt(text, i, 2)) {
            if (digitsValue(text, i, 2) > 60) // 60: a leap second
                return {};
            i += 2;
            if (i < text.size() && text[i] == '.') {
                ++i;
                const qsizetype from = i;
                while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                    ++i;
                if (i == from)
                    return {};
            }
        }
    }
    if (i < text.size() && text[i] == '[') {
        const qsizetype end = text.indexOf(']', i);
        if (end != text.size() - 1)
            return {};
        // [+-]H[.MM][:NAME]
        QByteArrayView zone = text.sliced(i + 1, end - i - 1);
        if (const qsizetype colon = zone.indexOf(':'); colon >= 0)
            zone = zone.first(colon);
        qsizetype k = 0;
        if (k < zone.size() && (zone[k] == '+' || zone[k] == '-'))
            ++k;
        const qsizetype hours = k;
        while (k < zone.size() && zone[k] >= '0' && zone[k] <= '9')
            ++k;
        if (k == hours || k - hours > 2)
            return {};
        if (k < zone.size() && zone[k] == '.') {
            ++k;
            if (!digitsAt(zone, k, 2))
                return {};
            k += 2;
        }
        if (k != zone.size())
            return {};
        i = text.size();
    }
    return i == text.size() ? date : QDate();
}

QString lineText(int line)
{
    return QStringLiteral("on line %1").arg(line);
}

// The checks of the scan; an empty text when all is well.
QString scanProblem(const RawScan &raw)
{
    if (raw.binaryLine > 0)
        return QStringLiteral("it is damaged: it holds binary data %1.").arg(lineText(raw.binaryLine));
    if (!raw.ofxOpened)
        return QStringLiteral("it is damaged: it has no <OFX> part.");
    int number = 0;
    for (const RawStatement &s : raw.statements) {
        for (const RawTransaction &t : s.transactions) {
            ++number;
            if (!t.closed)
                return QStringLiteral("it is damaged: transaction %1, %2, has no end.")
                    .arg(number)
                    .arg(lineText(t.line));
        }
    }
    if (!raw.ofxClosed)
        return QStringLiteral("it is damaged: it stops before its end.");

    number = 0;
    for (const RawStatement &s : raw.statements) {
        for (const RawTransaction &t : s.transactions) {
            ++number;
            if (!t.amount.present)
                return QStringLiteral("transaction %1, %2, has no amount.").arg(number).arg(lineText(t.line));
            if (bool tooLarge = false; !ofxAmount(t.amount.text, &tooLarge))
                return (tooLarge ? QCoreApplication::translate(
                            "StatementFormats", "the amount %1 of transaction %2, %3, is too large to count.")
                                 : QStringLiteral("the amount %1 of transaction %2, %3, is not a number."))
                    .arg(quoted(t.amount.text))
                    .arg(number)
                    .arg(lineText(t.amount.line));
            if (!t.date.present)
                return QStringLiteral("transaction %1, %2, has no date.").arg(number).arg(lineText(t.line));
            if (!ofxDate(t.date.text).isValid())
                return QStringLiteral("the date %1 of transaction %2, %3, is not a date.")
                    .arg(quoted(t.date.text))
                    .arg(number)
                    .arg(lineText(t.date.line));
        }
        if (bool tooLarge = false; s.ledgerAmount.present && !ofxAmount(s.ledgerAmount.text, &tooLarge))
            return (tooLarge ? QCoreApplication::translate("StatementFormats",
                                                           "the ledger balance %1, %2, is too large to count.")
                             : QStringLiteral("the ledger balance %1, %2, is not a number."))
                .arg(quoted(s.ledgerAmount.text), lineText(s.ledgerAmount.line));
        const std::pair<const RawValue *, const char *> dates[] = {{&s.ledgerDate, "the date of the ledger balance"},
                                                                   {&s.start, "the statement's start date"},
                                                                   {&s.end, "the statement's end date"}};
        for (const auto &[value, what] : dates) {
            if (value->present && !ofxDate(value->text).isValid())
                return QStringLiteral("%1 %2, %3, is not a date.")
                    .arg(QLatin1String(what), quoted(value->text), lineText(value->line));
        }
    }
    return {};
}

// --- Within what the OFX library reads in time -------------------------------

QString withSeparators(qint64 n)
{
    return QLocale::system().toString(n);
}

// Why the file is beyond what the OFX library reads in a few seconds; an
// empty text when it is not.
QString sizeProblem(const RawScan &raw)
{
    qint64 transactions = 0;
    for (const RawStatement &s : raw.statements)
        transactions += s.transactions.size();
    if (transactions > StatementReader::kMaxOfxTransactions)
        return QCoreApplication::translate(
                   "StatementReader",
                   "it holds %1 transactions, more than the %2 Vantrel reads from one file. Ask the bank for a "
                   "statement of a shorter period.")
            .arg(withSeparators(transactions), withSeparators(StatementReader::kMaxOfxTransactions));
    if (raw.deepest > StatementReader::kMaxOfxNesting)
        return QCoreApplication::translate("StatementReader",
                                           "its tags are nested more than %1 deep %2, deeper than Vantrel reads.")
            .arg(withSeparators(StatementReader::kMaxOfxNesting), lineText(raw.deepestLine));
    if (raw.tagsOutside > StatementReader::kMaxOfxTagsOutsideTransactions)
        return QCoreApplication::translate("StatementReader",
                                           "it holds %1 tags outside its transactions, more than the %2 Vantrel reads.")
            .arg(withSeparators(raw.tagsOutside), withSeparators(StatementReader::kMaxOfxTagsOutsideTransactions));
    int index = 0;
    for (const RawStatement &s : raw.statements) {
        for (const RawTransaction &t : s.transactions) {
            ++index;
            if (t.tags > StatementReader::kMaxOfxTagsPerTransaction)
                return QCoreApplication::translate(
                           "StatementReader",
                           "transaction %1, %2, holds %3 tags, more than the %4 Vantrel reads in one transaction.")
                    .arg(index)
                    .arg(lineText(t.line), withSeparators(t.tags),
                         withSeparators(StatementReader::kMaxOfxTagsPerTransaction));
        }
    }
    return {};
}

} // namespace

Result readOfx(const QString &path, const QByteArray &contents, const StatementReader::Options &options, Statement &out,
               bool &cancelled)
{
    // Judged before anything else: the scan itself would take a while.
    if (contents.size() > StatementReader::kMaxOfxFileSize)
        return failure(path,
                       QCoreApplication::translate("StatementReader",
                                                   "it is larger than %1 MB, more than Vantrel reads from "
                                                   "one OFX file.")
                           .arg(StatementReader::kMaxOfxFileSize / (1024 * 1024)));
    const RawScan raw = scan(contents);
    if (raw.binaryLine == 0) {
        if (const QString problem = sizeProblem(raw); !problem.isEmpty())
            return failure(path, problem);
    }
    if (const QString problem = scanProblem(raw); !problem.isEmpty())
        return failure(path, problem);
    if (raw.statements.isEmpty())
        return failure(path, QStringLiteral("it holds no bank or credit card statement."));

    qsizetype rawTransactions = 0;
    for (const RawStatement &s : raw.statements)
        rawTransactions += s.transactions.size();

    StatementChild::Control control;
    control.cancel = options.cancel;
    control.inProcess = options.ofxInProcess;
    if (options.progress)
        control.transactionsRead = [&options, rawTransactions](qsizetype done) {
            options.progress(done, rawTransactions);
        };
    StatementChild::Outcome outcome = StatementChild::parse(contents, control);
    if (outcome.failure == StatementChild::Failure::Cancelled) {
        cancelled = true;
        return failure(path, QCoreApplication::translate("StatementReader", "the reading was cancelled."));
    }
    if (outcome.failure != StatementChild::Failure::None)
        return failure(path, outcome.why);
    const Ofx::Parsed &read = outcome.parsed;
    if (read.statements.size() != raw.statements.size() || read.transactions.size() != rawTransactions)
        return failure(path,
                       QStringLiteral("it is damaged: the OFX reader found %1 statements with %2 "
                                      "transactions where the file has %3 with %4.")
                           .arg(read.statements.size())
                           .arg(read.transactions.size())
                           .arg(raw.statements.size())
                           .arg(rawTransactions));

    qsizetype next = 0; // libofx's transactions come in the file's order
    int number = 0;
    for (qsizetype k = 0; k < raw.statements.size(); ++k) {
        const RawStatement &rs = raw.statements[k];
        const Ofx::ParsedStatement &ls = read.statements[k];
        StatementAccount account;
        account.accountId = ls.accountId;
        account.bankId = ls.bankId;
        account.type = ls.type;
        account.currency = ls.currency;
        if (rs.ledgerAmount.present) {
            account.ledgerBalance = ofxAmount(rs.ledgerAmount.text);
            if (ls.ledgerValid && Cents::fromDouble(ls.ledgerBalance) != account.ledgerBalance)
                return failure(path,
                               QStringLiteral("it is damaged: the OFX reader reads the ledger balance %1, %2, "
                                              "differently.")
                                   .arg(quoted(rs.ledgerAmount.text), lineText(rs.ledgerAmount.line)));
        }
        if (rs.ledgerDate.present)
            account.ledgerDate = ofxDate(rs.ledgerDate.text);
        if (rs.start.present)
            account.start = ofxDate(rs.start.text);
        if (rs.end.present)
            account.end = ofxDate(rs.end.text);
        for (const RawTransaction &rt : rs.transactions) {
            ++number;
            const Ofx::ParsedTransaction &lt = read.transactions[next++];
            StatementTransaction t;
            t.amount = *ofxAmount(rt.amount.text);
            const std::optional<Cents> libofxAmount = lt.amountValid ? Cents::fromDouble(lt.amount)
                                                                     : std::optional<Cents>();
            if (lt.libofxAccount != ls.libofxAccount || libofxAmount != t.amount)
                return failure(path,
                               QStringLiteral("it is damaged: the OFX reader reads transaction %1, %2, "
                                              "differently.")
                                   .arg(number)
                                   .arg(lineText(rt.line)));
            t.date = ofxDate(rt.date.text);
            t.bankTransactionId = lt.bankTransactionId;
            t.checkNumber = lt.checkNumber;
            t.payee = lt.payee;
            t.memo = lt.memo;
            t.line = rt.line;
            account.transactions.append(t);
        }
        out.accounts.append(account);
    }
    return Result::success();
}

} // namespace StatementFormats
