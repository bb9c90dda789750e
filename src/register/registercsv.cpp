/*
 * Turns the texts of a register page into CSV bytes. fromPage builds the header row, the
 * opening-balance row and one row per line with text, and passes each list of texts to row. row
 * sends every text through field and joins the results with commas. field first guards
 * formula-like text with an apostrophe and only then quotes, so the apostrophe ends up inside the
 * quotes.
 */
#include "register/registercsv.h"

#include "register/linemap.h"

#include <QRegularExpression>
#include <QStringList>

namespace RegisterCsv {

namespace {

// Accepts an optionally signed decimal with an optional fraction and exponent: "-25", ".5" and
// "1e3" match, while "1.", "--2" and the empty text do not. Text that matches keeps its leading
// sign without an apostrophe.
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

bool startsAFormula(const QString &text)
{
    // The Sign column's own markers, "+" and "-", stay as they are: nothing
    // follows them that could be a formula.
    if (text.isEmpty() || text == u"+" || text == u"-")
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
        || first == u'\r';
}

QString row(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &f : fields)
        written << field(f);
    return written.join(u',') + QStringLiteral("\r\n");
}

} // namespace

QString field(const QString &text)
{
    QString f = text;
    // Example: "=SUM(A1)" becomes "'=SUM(A1)", "-x" becomes "'-x", and "-25" stays as it is
    // because it is a plain number.
    if (startsAFormula(f) && !isPlainNumber(f))
        f.prepend(u'\'');
    if (f.contains(u',') || f.contains(u'"') || f.contains(u'\r') || f.contains(u'\n')) {
        // Quotes are doubled before the field is wrapped, so a"b is written as "a""b".
        f.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        f = u'"' + f + u'"';
    }
    return f;
}

QByteArray fromPage(const RegisterFile::Texts &texts)
{
    QString csv = row({QStringLiteral("Check No."), QStringLiteral("Date"), QStringLiteral("Description"),
                       QStringLiteral("Payment"), QStringLiteral("Deposit"), QStringLiteral("Sign"),
                       QStringLiteral("Balance")});
    // Every field is empty except the balance, so this row carries only the opening balance, in
    // the Balance column.
    QStringList opening(LineMap::ColumnCount);
    opening[LineMap::Balance] = texts[LineMap::OpeningBalance];
    csv += row(opening);
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        QStringList fields;
        // A line whose texts are all empty gives no row, so blank lines between entries disappear
        // from the CSV.
        bool any = false;
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            fields << texts[LineMap::cell(l, LineMap::Column(c))];
            any = any || !fields.back().isEmpty();
        }
        if (any)
            csv += row(fields);
    }
    return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
}

} // namespace RegisterCsv
