#include "register/logic/book.h"

#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "platform/logic/pagestore.h"
#include "platform/logic/safefile.h"
#include "register/logic/linerules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace Book {

namespace {

QString recordPath(const QString &folder)
{
    return QDir(folder).filePath(RecordName);
}

} // namespace

std::optional<Cents> amountOf(const QString &text, const QLocale &locale, int cell)
{
    if (text.trimmed().isEmpty())
        return Cents();
    return Cents::countable(LineRules::read(text, locale, cell).value);
}

std::optional<Cents> Contents::firstOpeningBalance(const QLocale &locale) const
{
    if (pages.isEmpty())
        return Cents();
    const int first = entries.isEmpty() ? 0 : entries.first().page;
    return amountOf(pages[first].texts[LineMap::OpeningBalance], locale, LineMap::OpeningBalance);
}

Record readRecord(const QString &folder)
{
    Record record;
    const QString path = recordPath(folder);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        record.result = Result::success();
        return record;
    }
    PageStore store;
    record.result = PageFile::load(path, store);
    if (!record.result)
        return record;
    const int count = store.readProperty(QStringLiteral("Count")).value_or(QString()).toInt();
    for (int n = 1; n <= count; ++n) {
        const QString at = QStringLiteral("Statement") + QString::number(n);
        const QDate date = QDate::fromString(store.readProperty(at + QStringLiteral("Date")).value_or(QString()),
                                             Qt::ISODate);
        const std::optional<Cents> ending = Cents::parse(
            store.readProperty(at + QStringLiteral("Ending")).value_or(QString()));
        if (!date.isValid() || !ending) {
            record.result = Result::failure(QStringLiteral("\"%1\" is damaged.").arg(QDir::toNativeSeparators(path)));
            record.reconciliations.clear();
            return record;
        }
        record.reconciliations.append({date, *ending});
    }
    return record;
}

Result writeRecord(const QString &folder, const QList<Reconciliation> &reconciliations)
{
    PageStore store;
    store.writeProperty(QStringLiteral("Count"), QString::number(reconciliations.size()));
    for (qsizetype n = 0; n < reconciliations.size(); ++n) {
        const QString at = QStringLiteral("Statement") + QString::number(n + 1);
        store.writeProperty(at + QStringLiteral("Date"), reconciliations[n].statementDate.toString(Qt::ISODate));
        store.writeProperty(at + QStringLiteral("Ending"), reconciliations[n].ending.toString());
    }
    return PageFile::save(recordPath(folder), store);
}

Contents read(const QString &folder, const std::optional<OnScreen> &onScreen, const QLocale &locale, const QDate &today)
{
    Contents book;
    book.folder = QDir(folder).absolutePath();
    Record record = readRecord(folder);
    if (record.result)
        book.reconciliations = std::move(record.reconciliations);
    else
        book.unreadable << record.result.error;

    const QDir dir(folder);
    const QString screenPath = onScreen ? QFileInfo(onScreen->path).absoluteFilePath() : QString();
    bool screenListed = false;
    for (const QString &name : dir.entryList({QStringLiteral("*.cbk")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString path = dir.absoluteFilePath(name);
        if (onScreen && path == screenPath) {
            book.pages.append({path, onScreen->texts, onScreen->marks, true});
            screenListed = true;
            continue;
        }
        const RegisterFile::Loaded loaded = RegisterFile::load(path);
        if (!loaded.result) {
            book.unreadable << loaded.result.error;
            continue;
        }
        book.pages.append({path, loaded.texts, loaded.marks, false});
    }
    // The page on screen belongs to the book although it was never saved.
    if (onScreen && !screenListed && QFileInfo(screenPath).absolutePath() == book.folder) {
        book.pages.append({screenPath, onScreen->texts, onScreen->marks, true});
        std::sort(book.pages.begin(), book.pages.end(), [](const Page &a, const Page &b) {
            return QFileInfo(a.path).fileName().compare(QFileInfo(b.path).fileName(), Qt::CaseInsensitive) < 0;
        });
    }

    struct Sorted {
        QDate key;
        int page, line, index;
    };
    std::vector<Sorted> order;
    for (int p = 0; p < book.pages.size(); ++p) {
        const Page &page = book.pages[p];
        QDate carried; // an undated line goes with the dated line above it
        for (int line = 1; line <= LineMap::LineCount; ++line) {
            auto text = [&](LineMap::Column c) { return page.texts[LineMap::cell(line, c)]; };
            const QString payment = text(LineMap::Payment), deposit = text(LineMap::Deposit);
            if (payment.trimmed().isEmpty() && deposit.trimmed().isEmpty())
                continue;
            Entry entry;
            entry.page = p;
            entry.line = line;
            entry.checkNumber = text(LineMap::Check).trimmed();
            entry.dateText = text(LineMap::Date).trimmed();
            entry.description = text(LineMap::Description).trimmed();
            entry.date = Dates::fromRegisterText(entry.dateText, locale, today);
            const std::optional<Cents> paid = amountOf(payment, locale, LineMap::cell(line, LineMap::Payment));
            const std::optional<Cents> deposited = amountOf(deposit, locale, LineMap::cell(line, LineMap::Deposit));
            entry.payment = paid.value_or(Cents());
            entry.deposit = deposited.value_or(Cents());
            entry.paymentTooLarge = !paid;
            entry.depositTooLarge = !deposited;
            entry.paymentText = payment.trimmed();
            entry.depositText = deposit.trimmed();
            entry.depositLine = !deposit.isEmpty();
            entry.amount = entry.depositLine ? entry.deposit : entry.payment.negated();
            entry.mark = page.marks[line];
            const bool recorded = std::any_of(
                book.reconciliations.begin(), book.reconciliations.end(),
                [&](const Reconciliation &r) { return r.statementDate == entry.mark.statement; });
            if (entry.mark.state == LineMark::State::Reconciled && !recorded) {
                entry.mark.state = LineMark::State::Cleared;
                entry.mark.statement = QDate();
            }
            if (entry.date.isValid())
                carried = entry.date;
            order.push_back({entry.date.isValid() ? entry.date : carried, p, line, int(book.entries.size())});
            book.entries.append(entry);
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Sorted &a, const Sorted &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.page != b.page)
            return a.page < b.page;
        return a.line < b.line;
    });
    QList<Entry> sorted;
    sorted.reserve(book.entries.size());
    for (const Sorted &s : order)
        sorted.append(book.entries[s.index]);
    book.entries = std::move(sorted);
    return book;
}

Result writePages(const QList<Change> &changes)
{
    std::vector<std::unique_ptr<SafeFile::Writer>> writers;
    for (const Change &change : changes) {
        auto writer = std::make_unique<SafeFile::Writer>();
        const QByteArray contents = RegisterFile::toStore(change.texts, change.marks).contents();
        if (Result opened = writer->open(change.path); !opened)
            return opened; // the writers made so far go, and their files stay as they were
        if (!writer->write(contents.constData(), contents.size()))
            return writer->commit(); // refuses, and says why
        writers.push_back(std::move(writer));
    }
    for (auto &writer : writers) {
        if (Result committed = writer->commit(); !committed)
            return committed;
    }
    return Result::success();
}

} // namespace Book
