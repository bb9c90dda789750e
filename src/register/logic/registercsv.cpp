#include "register/logic/registercsv.h"

#include "platform/logic/number.h"
#include "register/logic/exportvalues.h"
#include "register/logic/linemap.h"

#include <QRegularExpression>
#include <QStringList>

namespace RegisterCsv {

namespace {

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
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// How a locale's spreadsheets read a CSV file.
struct Style {
    QChar separator = u',';
    // Amounts as numbers with a decimal comma; with a period, they are
    // written as typed.
    bool decimalComma = false;
};

Style styleOf(const QLocale &locale)
{
    if (locale.decimalPoint() == u",")
        return Style{u';', true};
    return Style{};
}

bool isAmountColumn(int column)
{
    return column == LineMap::Payment || column == LineMap::Deposit || column == LineMap::Balance;
}

QString quoted(QString f, QChar separator)
{
    if (f.contains(separator) || f.contains(u'"') || f.contains(u'\r') || f.contains(u'\n')) {
        f.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        f = u'"' + f + u'"';
    }
    return f;
}

// `cell`: the page cell the field is, when it is an amount; else 0.
QString writtenField(const QString &text, int cell, const QLocale &locale, const Style &style)
{
    if (!style.decimalComma)
        return field(text);
    if (cell > 0) {
        if (const std::optional<double> value = ExportValues::amount(text, locale, cell))
            return Number::text(*value).replace(u'.', u',');
    }
    QString f = text;
    if (startsAFormula(f) && !isPlainNumber(f))
        f.prepend(u'\'');
    return quoted(f, style.separator);
}

// `cells`: the page cell of each field that is an amount, else 0.
QString row(const QStringList &fields, const QList<int> &cells, const QLocale &locale, const Style &style)
{
    QStringList written;
    written.reserve(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i)
        written << writtenField(fields[i], cells.value(i), locale, style);
    return written.join(style.separator) + QStringLiteral("\r\n");
}

} // namespace

QString field(const QString &text)
{
    QString f = text;
    if (startsAFormula(f) && !isPlainNumber(f))
        f.prepend(u'\'');
    return quoted(f, u',');
}

QByteArray fromPage(const RegisterFile::Texts &texts, const QLocale &locale)
{
    const Style style = styleOf(locale);
    // The amount cells of line l, else 0.
    auto amountCells = [](int l) {
        QList<int> cells(LineMap::ColumnCount);
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            cells[c] = isAmountColumn(c) ? LineMap::cell(l, LineMap::Column(c)) : 0;
        return cells;
    };
    QString csv = row({QStringLiteral("Check No."), QStringLiteral("Date"), QStringLiteral("Description"),
                       QStringLiteral("Payment"), QStringLiteral("Deposit"), QStringLiteral("Sign"),
                       QStringLiteral("Balance")},
                      {}, locale, style);
    QStringList opening(LineMap::ColumnCount);
    opening[LineMap::Balance] = texts[LineMap::OpeningBalance];
    QList<int> openingCells(LineMap::ColumnCount);
    openingCells[LineMap::Balance] = LineMap::OpeningBalance;
    csv += row(opening, openingCells, locale, style);
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        QStringList fields;
        bool any = false;
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            fields << texts[LineMap::cell(l, LineMap::Column(c))];
            any = any || !fields.back().isEmpty();
        }
        if (any)
            csv += row(fields, amountCells(l), locale, style);
    }
    return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
}

} // namespace RegisterCsv
