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
// libofx finds its DTDs in the folder compiled into it, which Debian's
// libofx7 package provides (/usr/share/libofx7/libofx/dtd), or in
// $OFX_DTD_PATH. It reads only from a file, so the contents, already read
// from a checked regular file, are handed to it in a private temporary
// file. It keeps global state, so one file at a time goes through it.

#include "register/logic/statementformats.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QTemporaryFile>

#include <libofx/libofx.h>

#include <memory>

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

// --- libofx --------------------------------------------------------------------

struct LibofxStatement {
    QString accountId, bankId, type, currency;
    std::optional<Cents> ledgerBalance;
    bool ledgerValid = false;
    QString libofxAccount; // libofx's key of the account
};

struct LibofxTransaction {
    QString libofxAccount;
    QString bankTransactionId, checkNumber, payee, memo;
    std::optional<Cents> amount;
};

struct LibofxRead {
    QList<LibofxStatement> statements;
    QList<LibofxTransaction> transactions;
};

// A text field of libofx's, a fixed array; not trusted to end in a NUL.
template <std::size_t N> QString libofxText(const char (&field)[N], int valid)
{
    // libofx hands over UTF-8, having converted the file's character set.
    return valid ? QString::fromUtf8(field, qsizetype(qstrnlen(field, N))).trimmed() : QString();
}

QString accountType(const OfxAccountData *account)
{
    if (!account || !account->account_type_valid)
        return {};
    switch (account->account_type) {
    case OfxAccountData::OFX_CHECKING: return QStringLiteral("Checking");
    case OfxAccountData::OFX_SAVINGS: return QStringLiteral("Savings");
    case OfxAccountData::OFX_MONEYMRKT: return QStringLiteral("Money market");
    case OfxAccountData::OFX_CREDITLINE: return QStringLiteral("Credit line");
    case OfxAccountData::OFX_CMA: return QStringLiteral("Cash management");
    case OfxAccountData::OFX_CREDITCARD: return QStringLiteral("Credit card");
    case OfxAccountData::OFX_INVESTMENT:
    case OfxAccountData::OFX_401K: return QStringLiteral("Investment");
    }
    return {};
}

bool isInvestment(const OfxAccountData *account)
{
    return account && account->account_type_valid
        && (account->account_type == OfxAccountData::OFX_INVESTMENT
            || account->account_type == OfxAccountData::OFX_401K);
}

int onStatement(const OfxStatementData data, void *user)
{
    if (isInvestment(data.account_ptr))
        return 0;
    auto *read = static_cast<LibofxRead *>(user);
    LibofxStatement s;
    s.libofxAccount = libofxText(data.account_id, data.account_id_valid);
    if (const OfxAccountData *a = data.account_ptr) {
        s.accountId = libofxText(a->account_number, a->account_number_valid);
        s.bankId = libofxText(a->bank_id, a->bank_id_valid);
        s.type = accountType(a);
        s.currency = libofxText(a->currency, a->currency_valid);
    }
    if (data.currency_valid)
        s.currency = libofxText(data.currency, data.currency_valid);
    s.ledgerValid = data.ledger_balance_valid != 0;
    if (s.ledgerValid)
        s.ledgerBalance = Cents::fromDouble(data.ledger_balance);
    read->statements.append(s);
    return 0;
}

int onTransaction(const OfxTransactionData data, void *user)
{
    if (isInvestment(data.account_ptr))
        return 0;
    auto *read = static_cast<LibofxRead *>(user);
    LibofxTransaction t;
    t.libofxAccount = libofxText(data.account_id, data.account_id_valid);
    t.bankTransactionId = libofxText(data.fi_id, data.fi_id_valid);
    t.checkNumber = libofxText(data.check_number, data.check_number_valid);
    t.payee = libofxText(data.name, data.name_valid);
    t.memo = libofxText(data.memo, data.memo_valid);
    if (data.amount_valid)
        t.amount = Cents::fromDouble(data.amount);
    read->transactions.append(t);
    return 0;
}

QMutex &libofxLock()
{
    static QMutex lock;
    return lock;
}

bool runLibofx(const QByteArray &contents, LibofxRead &read)
{
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/vantrel-statement-XXXXXX.ofx"));
    if (!copy.open() || copy.write(contents) != contents.size() || !copy.flush())
        return false;
    const QByteArray name = QFile::encodeName(copy.fileName());

    const QMutexLocker locked(&libofxLock());
    // Its messages would go to the program's standard error; what matters
    // of them is checked here.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = ofx_DEBUG4_msg = ofx_DEBUG5_msg
        = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    const std::unique_ptr<void, int (*)(LibofxContextPtr)> context(libofx_get_new_context(), libofx_free_context);
    if (!context)
        return false;
    ofx_set_statement_cb(context.get(), onStatement, &read);
    ofx_set_transaction_cb(context.get(), onTransaction, &read);
    // Its return tells of the parser's complaints, which real banks' files
    // give plenty of; the checks before and after decide instead.
    libofx_proc_file(context.get(), name.constData(), OFX);
    return true;
}

} // namespace

Result readOfx(const QString &path, const QByteArray &contents, Statement &out)
{
    const RawScan raw = scan(contents);
    if (const QString problem = scanProblem(raw); !problem.isEmpty())
        return failure(path, problem);
    if (raw.statements.isEmpty())
        return failure(path, QStringLiteral("it holds no bank or credit card statement."));

    LibofxRead read;
    if (!runLibofx(contents, read))
        return failure(path, QStringLiteral("no temporary copy could be written for the OFX reader."));

    qsizetype rawTransactions = 0;
    for (const RawStatement &s : raw.statements)
        rawTransactions += s.transactions.size();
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
        const LibofxStatement &ls = read.statements[k];
        StatementAccount account;
        account.accountId = ls.accountId;
        account.bankId = ls.bankId;
        account.type = ls.type;
        account.currency = ls.currency;
        if (rs.ledgerAmount.present) {
            account.ledgerBalance = ofxAmount(rs.ledgerAmount.text);
            if (ls.ledgerValid && ls.ledgerBalance != account.ledgerBalance)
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
            const LibofxTransaction &lt = read.transactions[next++];
            StatementTransaction t;
            t.amount = *ofxAmount(rt.amount.text);
            if (lt.libofxAccount != ls.libofxAccount || lt.amount != t.amount)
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
