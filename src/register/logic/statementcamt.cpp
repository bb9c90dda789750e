// ISO 20022 cash management statements, the format that replaces the old
// bank formats in Europe: camt.053 (the statement of account), and camt.052
// (an account report) and camt.054 (debit and credit notifications) when
// they hold booked entries. Versions .001.02 to .001.13 differ in where a
// few things are kept (the entry's status as text or in <Cd>, the related
// party's name directly or in <Pty>), and each place is looked in.
//
// Read with QXmlStreamReader: a document type declaration is refused before
// anything in it could be used, so no entity is declared or expanded and no
// external reference is followed.
//
// Read are, per statement (<Stmt>, <Rpt>, <Ntfctn>): the account (IBAN or
// other id, currency, the bank's BIC, its type), the period, the closing
// booked balance (CLBD) with its date, and every booked entry (status BOOK)
// with its booking date, amount and direction; the description from the
// related party's name and the unstructured remittance text, else the
// entry's additional information; the bank's id from AcctSvcrRef, else
// NtryRef. A batch whose details add up to the entry becomes one line per
// detail; otherwise the entry is one line.
#include "register/logic/statementformats.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <vector>

namespace StatementFormats {

namespace {

// The texts' context for translation.
class Camt
{
    Q_DECLARE_TR_FUNCTIONS(StatementCamt)
};

// The document as a small tree: element names without their namespace.
struct Node {
    // The element's local name. The namespace differs between versions and is left out, so one
    // lookup by name serves all of them.
    QString name;
    // Character data is gathered only while the element has no child yet, so a container's text
    // between its children is not kept.
    QString text;
    QString currency; // the Ccy attribute of an amount
    // Where the element starts, for messages that say "on line N".
    int line = 0;
    std::vector<Node> children;

    // Returns the first direct child of that name, or null. Later children of the same name are
    // reached only through all().
    const Node *child(QStringView wanted) const
    {
        for (const Node &c : children) {
            if (c.name == wanted)
                return &c;
        }
        return nullptr;
    }
    // The first node down a path of names.
    const Node *at(std::initializer_list<QStringView> path) const
    {
        // Walks child() one name at a time and returns null at the first missing step; {Id, IBAN}
        // on <Acct> finds Acct/Id/IBAN.
        const Node *n = this;
        for (QStringView step : path) {
            n = n->child(step);
            if (!n)
                return nullptr;
        }
        return n;
    }
    QString textAt(std::initializer_list<QStringView> path) const
    {
        const Node *n = at(path);
        // A missing node gives an empty text, which callers treat as not given.
        return n ? n->text.trimmed() : QString();
    }
    std::vector<const Node *> all(QStringView wanted) const
    {
        std::vector<const Node *> out;
        for (const Node &c : children) {
            if (c.name == wanted)
                out.push_back(&c);
        }
        return out;
    }
};

// Deeper nesting is refused as damage, which bounds the depth of the tree that parse() builds.
constexpr int kMaxDepth = 64;

QString onLine(int line)
{
    return Camt::tr("on line %1").arg(line);
}

// Builds the tree in one pass. Each start tag pushes a node onto a stack, and each end tag pops it
// into its parent; the node popped last, with the stack left empty, becomes root. A document type
// declaration or an entity reference ends the read at once with a failure.
Result parse(const QString &path, const QByteArray &contents, Node &root)
{
    QXmlStreamReader xml(contents);
    std::vector<Node> stack;
    bool seenRoot = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return failure(path,
                           Camt::tr("it is not a bank statement: it holds a document type declaration, which no "
                                    "ISO 20022 statement has."));
        case QXmlStreamReader::EntityReference:
            return failure(path,
                           Camt::tr("it is damaged: it refers to an entity %1.").arg(onLine(int(xml.lineNumber()))));
        case QXmlStreamReader::StartElement: {
            // With 64 elements already open, the next start tag fails before it is pushed, so no
            // element sits deeper than 64.
            if (stack.size() >= kMaxDepth)
                return failure(path,
                               Camt::tr("it is damaged: its elements are nested too deeply %1.")
                                   .arg(onLine(int(xml.lineNumber()))));
            // An empty stack after the root has closed means a second top-level element.
            if (stack.empty() && seenRoot)
                return failure(path, Camt::tr("it is damaged: it has more than one root element."));
            seenRoot = true;
            Node n;
            n.name = xml.name().toString();
            n.line = int(xml.lineNumber());
            n.currency = xml.attributes().value(QStringLiteral("Ccy")).toString();
            stack.push_back(std::move(n));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty() && stack.back().children.empty())
                stack.back().text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            // Each end tag closes the node on top of the stack. It becomes a child of the node
            // below, or the root when no node is left.
            Node done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().children.push_back(std::move(done));
            break;
        }
        default: break;
        }
    }
    // The reader's own message loses its final period, so the sentence reads "it is damaged:
    // <message> on line N."
    if (xml.hasError()) {
        return failure(path,
                       Camt::tr("it is damaged: %1 %2.")
                           .arg(xml.errorString().trimmed().remove(QRegularExpression(QStringLiteral("\\.$"))),
                                onLine(int(xml.lineNumber()))));
    }
    return Result::success();
}

// The reports and what they are called in each message kind.
const Node *findMessage(const Node &node, int depth = 0)
{
    // Checked at the root and up to five levels below it, depth first, returning the first match
    // in document order; wrapper elements are passed through.
    if (node.name == u"BkToCstmrStmt" || node.name == u"BkToCstmrAcctRpt" || node.name == u"BkToCstmrDbtCdtNtfctn")
        return &node;
    if (depth > 4)
        return nullptr;
    for (const Node &c : node.children) {
        if (const Node *found = findMessage(c, depth + 1))
            return found;
    }
    return nullptr;
}

// Checks the amounts, directions and dates of one file and keeps the first failure in fault.
// Callers read several fields, then test fault once and return it if any of them failed.
struct Reader {
    const QString &path;
    Result fault = Result::success();

    bool fail(const QString &why)
    {
        // Only the first failure is kept, so the message names the first bad field of the group.
        if (fault)
            fault = failure(path, why);
        return false;
    }

    // An ISO amount: digits, a period and at most five decimals, no sign.
    std::optional<Cents> amount(const Node *n, const QString &what)
    {
        // Up to 18 whole digits and up to five decimals, with no sign or exponent: "12.50" passes,
        // while "-12.50" or "1e3" fails before Cents::parse sees it.
        static const QRegularExpression form(QStringLiteral("^\\d{1,18}(\\.\\d{1,5})?$"));
        const QString text = n ? n->text.trimmed() : QString();
        const std::optional<Cents> cents = form.match(text).hasMatch() ? Cents::parse(text) : std::nullopt;
        if (!cents) {
            if (!n)
                fail(Camt::tr("%1 has no amount.").arg(what));
            else
                fail(Camt::tr("the amount %1 of %2 is not a number.").arg(quoted(text.toUtf8()), what));
        }
        return cents;
    }

    // CRDT +1, DBIT -1.
    int direction(const Node *n, const QString &what)
    {
        // Any other value, a missing indicator included, is a failure and gives 0. Callers return
        // fault before they use the sign.
        const QString text = n ? n->text.trimmed() : QString();
        if (text == u"CRDT")
            return 1;
        if (text == u"DBIT")
            return -1;
        fail(Camt::tr("%1 is neither a credit nor a debit (CdtDbtInd %2).").arg(what, quoted(text.toUtf8())));
        return 0;
    }

    // <Dt> or <DtTm> inside the node: the day as the bank wrote it.
    QDate date(const Node *holder, const QString &what)
    {
        const Node *n = holder ? holder->child(u"Dt") : nullptr;
        const Node *time = holder ? holder->child(u"DtTm") : nullptr;
        // When both <Dt> and <DtTm> are present, <Dt> is used and matched against the date form; a
        // <DtTm> alone is matched against the date-time form.
        const QString text = n ? n->text.trimmed() : time ? time->text.trimmed() : QString();
        if (!n && !time) {
            fail(Camt::tr("%1 has no date.").arg(what));
            return {};
        }
        // A time and a zone are accepted but dropped: only the calendar day in the first group is
        // kept, so no zone conversion moves the day the bank wrote.
        static const QRegularExpression dateForm(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(Z|[+-]\\d{2}:\\d{2})?$"));
        static const QRegularExpression timeForm(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})?$"));
        const QRegularExpressionMatch m = (n ? dateForm : timeForm).match(text);
        // fromString also refuses an impossible day such as month 13, which the pattern alone lets
        // through.
        const QDate d = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (!d.isValid())
            fail(Camt::tr("the date %1 of %2 is not a date.").arg(quoted(text.toUtf8()), what));
        return d;
    }
};

// Joins every non-empty child of that name with single spaces, each with its inner whitespace
// folded, so two <Ustrd> lines become one memo.
QString joinedTexts(const Node *holder, QStringView name)
{
    if (!holder)
        return {};
    QStringList parts;
    for (const Node *n : holder->all(name)) {
        const QString t = n->text.simplified();
        if (!t.isEmpty())
            parts.append(t);
    }
    return parts.join(u' ');
}

// The other party of a payment: the creditor of a debit, the debtor of a
// credit (their name directly, or in <Pty> from version 8 on).
QString partyName(const Node *details, int sign)
{
    if (!details)
        return {};
    const Node *parties = details->child(u"RltdPties");
    if (!parties)
        return {};
    // A debit's other party is the creditor and a credit's the debtor. The immediate party is
    // tried before the ultimate one, and the first non-empty name wins.
    const QStringView roles[2] = {sign < 0 ? QStringView(u"Cdtr") : QStringView(u"Dbtr"),
                                  sign < 0 ? QStringView(u"UltmtCdtr") : QStringView(u"UltmtDbtr")};
    for (QStringView role : roles) {
        if (const Node *party = parties->child(role)) {
            QString name = party->textAt({u"Nm"});
            if (name.isEmpty())
                name = party->textAt({u"Pty", u"Nm"});
            if (!name.isEmpty())
                return name.simplified();
        }
    }
    return {};
}

// Only these account type codes get a type; any other code, or none, leaves the type empty.
QString accountType(const QString &code)
{
    if (code == u"CACC" || code == u"TRAN" || code == u"SLRY")
        return Camt::tr("Checking");
    if (code == u"SVGS" || code == u"LLSV")
        return Camt::tr("Savings");
    if (code == u"CARD")
        return Camt::tr("Credit card");
    return {};
}

} // namespace

Result readCamt(const QString &path, const QByteArray &contents, Statement &out)
{
    const QString notAStatement = Camt::tr(
        "it is not a bank statement. Vantrel reads OFX, QFX, QIF, CSV and CAMT.053 files.");
    Node root;
    if (Result parsed = parse(path, contents, root); !parsed)
        return parsed;
    const Node *message = findMessage(root);
    if (!message)
        return failure(path, notAStatement);
    // The report elements are named after the message: Stmt in a statement, Rpt in an account
    // report, Ntfctn in a notification.
    const bool isStatement = message->name == u"BkToCstmrStmt";
    const QStringView reportName = isStatement ? QStringView(u"Stmt")
        : message->name == u"BkToCstmrAcctRpt" ? QStringView(u"Rpt")
                                               : QStringView(u"Ntfctn");
    const std::vector<const Node *> reports = message->all(reportName);
    if (reports.empty())
        return failure(path, Camt::tr("it holds no statement of an account."));

    Reader read{path};
    QHash<QString, qsizetype> accountOf; // account id and currency -> index in out.accounts
    // Counts booked entries across all reports, for the check at the end that a report or
    // notification holds at least one.
    int booked = 0;
    for (const Node *report : reports) {
        StatementAccount account;
        const Node *acct = report->child(u"Acct");
        if (acct) {
            account.accountId = acct->textAt({u"Id", u"IBAN"});
            if (account.accountId.isEmpty())
                account.accountId = acct->textAt({u"Id", u"Othr", u"Id"});
            account.currency = acct->textAt({u"Ccy"});
            account.bankId = acct->textAt({u"Svcr", u"FinInstnId", u"BICFI"});
            if (account.bankId.isEmpty())
                account.bankId = acct->textAt({u"Svcr", u"FinInstnId", u"BIC"});
            account.type = accountType(acct->textAt({u"Tp", u"Cd"}));
        }
        // FrDtTm and ToDtTm are date-times. Each is copied under a holder and renamed DtTm, so
        // that date() reads it with the date-time form.
        if (const Node *period = report->child(u"FrToDt")) {
            const QString what = Camt::tr("the period %1").arg(onLine(period->line));
            for (const auto &[name, date] :
                 {std::pair{QStringView(u"FrDtTm"), &account.start}, std::pair{QStringView(u"ToDtTm"), &account.end}}) {
                if (const Node *n = period->child(name)) {
                    Node holder;
                    holder.children.push_back(*n);
                    holder.children.back().name = QStringLiteral("DtTm");
                    *date = read.date(&holder, what);
                    // A bad period date stops the whole file, with fault naming it.
                    if (!read.fault)
                        return read.fault;
                }
            }
        }
        // The closing booked balance: the reconciliation's ending balance.
        for (const Node *balance : report->all(u"Bal")) {
            // Only the closing booked balance is used; opening and interim balances are skipped.
            const QString code = balance->textAt({u"Tp", u"CdOrPrtry", u"Cd"});
            if (code != u"CLBD")
                continue;
            const QString what = Camt::tr("the closing balance %1").arg(onLine(balance->line));
            const std::optional<Cents> amount = read.amount(balance->child(u"Amt"), what);
            const int sign = read.direction(balance->child(u"CdtDbtInd"), what);
            const QDate date = read.date(balance->child(u"Dt"), what);
            if (!read.fault)
                return read.fault;
            // Of several closing balances, the one with the latest date wins, and a later one with
            // the same date replaces an earlier one.
            if (!account.ledgerDate.isValid() || date >= account.ledgerDate) {
                account.ledgerBalance = sign < 0 ? amount->negated() : *amount;
                account.ledgerDate = date;
            }
        }
        // Without a ToDtTm, the period ends on the closing balance's date; that date stays invalid
        // when no CLBD balance was found.
        if (!account.end.isValid())
            account.end = account.ledgerDate;

        for (const Node *entry : report->all(u"Ntry")) {
            const Node *status = entry->child(u"Sts");
            // The status is plain text in some versions and a <Cd> child in others. An entry
            // without a status is skipped like any other entry that is not booked.
            const QString state = status ? (status->children.empty() ? status->text.trimmed() : status->textAt({u"Cd"}))
                                         : QString();
            if (state != u"BOOK")
                continue; // pending or for information: not on the account yet
            ++booked;
            const QString what = Camt::tr("the entry %1").arg(onLine(entry->line));
            const std::optional<Cents> amount = read.amount(entry->child(u"Amt"), what);
            const int sign = read.direction(entry->child(u"CdtDbtInd"), what);
            // The booking date is preferred, and the value date stands in when there is none. When
            // neither is given, date() fails.
            const Node *when = entry->child(u"BookgDt");
            if (!when)
                when = entry->child(u"ValDt");
            const QDate date = read.date(when, what);
            if (!read.fault)
                return read.fault;
            // amount holds a value here: a missing or malformed amount set fault, and the function
            // returned above.
            const Cents signedAmount = sign < 0 ? amount->negated() : *amount;
            QString entryId = entry->textAt({u"AcctSvcrRef"});
            if (entryId.isEmpty())
                entryId = entry->textAt({u"NtryRef"});
            const QString entryInfo = entry->textAt({u"AddtlNtryInf"}).simplified();
            // Amt exists here, because a missing one failed in amount(). Its Ccy is compared with
            // each detail's currency below.
            const QString entryCurrency = entry->child(u"Amt")->currency;

            std::vector<const Node *> details;
            // Details from all NtryDtls groups are gathered in file order.
            for (const Node *group : entry->all(u"NtryDtls")) {
                for (const Node *d : group->all(u"TxDtls"))
                    details.push_back(d);
            }
            // Fills one line's payee, memo and check number from a detail. The memo comes from the
            // unstructured remittance text, else the detail's additional information, else the
            // entry's. d may be null.
            const auto fromDetail = [&](const Node *d, int detailSign, StatementTransaction &t) {
                t.payee = partyName(d, detailSign);
                t.memo = joinedTexts(d ? d->child(u"RmtInf") : nullptr, u"Ustrd");
                if (t.memo.isEmpty() && d)
                    t.memo = d->textAt({u"AddtlTxInf"}).simplified();
                if (t.memo.isEmpty())
                    t.memo = entryInfo;
                if (d)
                    t.checkNumber = d->textAt({u"Refs", u"ChqNb"});
            };

            // A batch: one line per detail when the details add up to the
            // entry, in its currency.
            QList<StatementTransaction> lines;
            // With several details, each detail becomes a line only if every one of them reads
            // cleanly and they add up to the entry.
            if (details.size() > 1) {
                Cents sum;
                bool adds = true;
                for (const Node *d : details) {
                    const Node *detailAmount = d->child(u"Amt");
                    // The amount is looked for directly under the detail, then under
                    // AmtDtls/TxAmt.
                    if (!detailAmount)
                        detailAmount = d->at({u"AmtDtls", u"TxAmt", u"Amt"});
                    // Unlike amount(), a bad detail amount is not a failure: it only keeps the
                    // batch as one line.
                    static const QRegularExpression form(QStringLiteral("^\\d{1,18}(\\.\\d{1,5})?$"));
                    const QString text = detailAmount ? detailAmount->text.trimmed() : QString();
                    const std::optional<Cents> value = form.match(text).hasMatch() ? Cents::parse(text)
                                                                                   : std::optional<Cents>();
                    const QString detailDirection = d->textAt({u"CdtDbtInd"});
                    // A detail without its own indicator takes the entry's direction. Any value
                    // other than DBIT or CRDT gives 0, which ends the split.
                    const int detailSign = detailDirection.isEmpty() ? sign
                        : detailDirection == u"DBIT"                 ? -1
                        : detailDirection == u"CRDT"                 ? 1
                                                                     : 0;
                    if (!value || detailSign == 0
                        || (!detailAmount->currency.isEmpty() && !entryCurrency.isEmpty()
                            && detailAmount->currency != entryCurrency)) {
                        adds = false;
                        break;
                    }
                    StatementTransaction t;
                    t.line = d->line;
                    t.date = date;
                    t.amount = detailSign < 0 ? value->negated() : *value;
                    fromDetail(d, detailSign, t);
                    t.bankTransactionId = d->textAt({u"Refs", u"AcctSvcrRef"});
                    // Without the bank's own reference, each detail gets the entry's id and its
                    // one-based place, such as "REF/1" and "REF/2", so the ids stay distinct.
                    if (t.bankTransactionId.isEmpty() && !entryId.isEmpty())
                        t.bankTransactionId = entryId + u'/' + QString::number(lines.size() + 1);
                    // plus() returns nothing on overflow, which also ends the split.
                    const std::optional<Cents> next = sum.plus(t.amount);
                    if (!next) {
                        adds = false;
                        break;
                    }
                    sum = *next;
                    lines.append(t);
                }
                // The split holds only when the signed details sum exactly to the signed entry,
                // such as -30.00 and -20.00 for a -50.00 debit. Otherwise the lines are discarded.
                if (!adds || sum != signedAmount)
                    lines.clear();
            }
            // A single detail, a batch that does not add up, or no details at all give one line
            // with the entry's amount and id. A batch without entry text gets a count as its memo,
            // such as "Batch of 3 transactions".
            if (lines.isEmpty()) {
                StatementTransaction t;
                t.line = entry->line;
                t.date = date;
                t.amount = signedAmount;
                if (details.size() == 1) {
                    fromDetail(details.front(), sign, t);
                } else {
                    t.memo = entryInfo;
                    if (t.memo.isEmpty() && details.size() > 1)
                        t.memo = Camt::tr("Batch of %1 transactions").arg(details.size());
                }
                t.bankTransactionId = entryId;
                lines.append(t);
            }
            account.transactions.append(lines);
        }

        // Several statements of one account (a file of days) are one account.
        const QString key = account.accountId + u'\n' + account.currency;
        // Reports with the same account id and currency are merged: transactions are appended, the
        // later closing balance is kept and the period is widened. Reports with an empty account
        // id are never merged.
        if (const auto it = accountOf.constFind(key); it != accountOf.cend() && !account.accountId.isEmpty()) {
            StatementAccount &known = out.accounts[*it];
            known.transactions.append(account.transactions);
            if (account.ledgerBalance && (!known.ledgerBalance || account.ledgerDate >= known.ledgerDate)) {
                known.ledgerBalance = account.ledgerBalance;
                known.ledgerDate = account.ledgerDate;
            }
            if (account.start.isValid() && (!known.start.isValid() || account.start < known.start))
                known.start = account.start;
            if (account.end.isValid() && (!known.end.isValid() || account.end > known.end))
                known.end = account.end;
        } else {
            accountOf.insert(key, out.accounts.size());
            out.accounts.append(account);
        }
    }
    // A statement (camt.053) passes with no booked entries, but a report or a notification without
    // any is refused.
    if (!isStatement && booked == 0)
        return failure(path, Camt::tr("it holds no booked entries, only pending ones or none."));
    return Result::success();
}

} // namespace StatementFormats
