/*
 * Reads a bank statement file into a Statement. read() opens a checked regular file, refuses one
 * over kMaxFileSize and hands its bytes to fromContents(). fromContents() picks the format from
 * the leading bytes and calls the OFX, QIF, CAMT or CSV reader in StatementFormats. On every path
 * out.statement.path is set, and a failure clears the accounts, so a caller never gets half a
 * statement. The two helpers in StatementFormats give the readers a shared failure sentence that
 * names the file and a short, printable quotation of a bad value.
 */
#include "register/logic/statement.h"

#include "platform/logic/regularfile.h"
#include "register/logic/statementcsv.h"
#include "register/logic/statementformats.h"

#include <QCoreApplication>
#include <QFile>

namespace StatementFormats {

Result failure(const QString &path, const QString &why)
{
    return Result::failure(RegularFile::cannotRead(path, why));
}

// Quotes at most the first 40 bytes, decoded as UTF-8, with control characters shown as '?' so
// that a message stays one readable line. A longer value gets an ellipsis: 50 bytes give 40
// characters and '…' between double quotes.
QString quoted(QByteArrayView raw)
{
    QString text = QString::fromUtf8(raw.first(std::min<qsizetype>(raw.size(), 40)));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    if (raw.size() > 40)
        text += u'\u2026';
    return u'"' + text + u'"';
}

} // namespace StatementFormats

namespace StatementReader {

namespace {

enum class Format { Ofx, Qif, Camt, Csv };

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// Told apart by the first bytes: an OFX 1 header, an XML declaration or an
// <OFX> tag; QIF's "!Type:", "!Account" or "!Option" line. XML without OFX
// is taken for ISO 20022 (CAMT), anything else for CSV.
Format formatOf(const QByteArray &contents)
{
    QByteArrayView text(contents);
    // A UTF-8 byte order mark and leading blanks or blank lines are skipped, so they cannot hide
    // the marker that decides the format.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    while (!text.isEmpty()
           && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text = text.sliced(1);
    if (startsWithNoCase(text, "OFXHEADER") || startsWithNoCase(text, "<?OFX") || startsWithNoCase(text, "<OFX"))
        return Format::Ofx;
    // For any other XML, only the first 4096 bytes are searched for an OFX tag, in upper or lower
    // case, so a large file is not scanned whole.
    if (text.startsWith('<')) {
        const QByteArrayView head = text.first(std::min<qsizetype>(text.size(), 4096));
        const bool ofx = head.contains("<?OFX") || head.contains("<OFX>") || head.contains("<?ofx")
            || head.contains("<ofx>");
        return ofx ? Format::Ofx : Format::Camt;
    }
    for (const char *qif : {"!Type:", "!Account", "!Option:", "!Clear:"}) {
        if (startsWithNoCase(text, qif))
            return Format::Qif;
    }
    return Format::Csv;
}

} // namespace

Read fromContents(const QString &path, const QByteArray &contents, const Options &options)
{
    Read out;
    out.statement.path = path;
    switch (formatOf(contents)) {
    case Format::Ofx:
        out.result = StatementFormats::readOfx(path, contents, options, out.statement, out.cancelled);
        break;
    case Format::Qif: out.result = StatementFormats::readQif(path, contents, options.reference, out.statement); break;
    case Format::Camt: out.result = StatementFormats::readCamt(path, contents, out.statement); break;
    case Format::Csv: {
        // The CSV reading is kept in a shared_ptr only on success, so the caller can show and
        // change how the file was read.
        auto csv = std::make_shared<CsvReading>();
        out.result = CsvReading::detect(path, contents, QLocale(), options.reference, *csv);
        if (out.result) {
            out.statement = csv->statement();
            out.csv = std::move(csv);
        }
        break;
    }
    }
    // Whatever a reader filled in before it failed is dropped, which keeps Read::statement empty
    // on failure.
    if (!out.result)
        out.statement.accounts.clear();
    return out;
}

Read fromContents(const QString &path, const QByteArray &contents, const QDate &reference)
{
    Options options;
    options.reference = reference;
    return fromContents(path, contents, options);
}

Read read(const QString &path, const QDate &reference)
{
    Options options;
    options.reference = reference;
    return read(path, options);
}

Read read(const QString &path, const Options &options)
{
    Read out;
    out.statement.path = path;
    QFile file;
    out.result = RegularFile::open(path, file);
    if (!out.result)
        return out;
    const auto tooLarge = [&path] {
        return StatementFormats::failure(path,
                                         QStringLiteral("it is larger than %1 MB, far more than any bank statement.")
                                             .arg(kMaxFileSize / (1024 * 1024)));
    };
    // The size is checked before anything is read, so an oversized file is refused unread.
    if (file.size() > kMaxFileSize) {
        out.result = tooLarge();
        return out;
    }
    // No more than the limit, should the file grow meanwhile.
    const QByteArray contents = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        out.result = StatementFormats::failure(path, file.errorString());
        return out;
    }
    // More than kMaxFileSize bytes can come back only if the file grew after the size check above.
    if (contents.size() > kMaxFileSize) {
        out.result = tooLarge();
        return out;
    }
    return fromContents(path, contents, options);
}

} // namespace StatementReader
