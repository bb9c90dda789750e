// Bank statements in CSV: the layout found from the file itself, the rows
// read under it, and the user's choices remembered per layout.
#include "register/logic/statementcsv.h"

#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "register/logic/statementformats.h"
#include "register/logic/statementmatch.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using Role = CsvReading::Role;
using DateOrder = CsvReading::DateOrder;
using Decimal = CsvReading::Decimal;

// The position in kOrders is used as an index: decideDateOrder's fitting[] counts by it, and
// wherever all three orders are tried, day-month-year is tried first.
constexpr std::array<DateOrder, 3> kOrders{DateOrder::DayMonthYear, DateOrder::MonthDayYear, DateOrder::YearMonthDay};
// Index 0 is the period and 1 the comma; decideDecimal's fitting[] and groups[] use the same
// indices.
constexpr std::array<Decimal, 2> kDecimals{Decimal::Period, Decimal::Comma};

// No bank writes more columns than this; a table of more is no statement.
constexpr int kMaxColumns = 200;
// Columns of numbers looked at in pairs (debits and credits, amount and
// balance): the first ones of a table are enough.
constexpr qsizetype kMaxPairedColumns = 12;

// ------------------------------------------------------------ the text

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves out read as the
// replacement character.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                           0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Maps byte for byte into a string of the same length. Bytes 0x80 to 0x9F go through the table,
// and every other byte becomes the code point of the same value, so no byte is dropped and
// decoding cannot fail.
QString windows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = u >= 0x80 && u < 0xA0 ? QChar(kWindows1252High[u - 0x80]) : QChar(u);
    }
    return text;
}

// The text, and the name of the encoding it was read in, which detect keeps in m_encoding.
struct Decoded {
    QString text;
    QString encoding;
};

// A byte-order mark decides first and is dropped. Without one, the whole file is tried as UTF-8,
// and one invalid sequence anywhere switches the whole file to Windows-1252. That never fails, so
// decode always returns text.
Decoded decode(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return {QString::fromUtf8(view.sliced(3)), QStringLiteral("UTF-8")};
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        // The two UTF-16 marks choose little- or big-endian; both report the same encoding name.
        QStringDecoder utf16(view.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return {utf16(view.sliced(2)), QStringLiteral("UTF-16")};
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(view);
    if (!utf8.hasError())
        return {text, QStringLiteral("UTF-8")};
    return {windows1252(view), QStringLiteral("Windows-1252")};
}

// A text file: no control characters but tab, line ends, form feed and an
// old end-of-file mark. Returns the line of the first other one, or 0.
int binaryLine(const QString &text)
{
    // Lines are counted at each line feed only. E.g. a NUL on the third line returns 3, and detect
    // rejects the file for any result above 0.
    int line = 1;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            ++line;
        else if (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\f' && u != 0x1A)
            return line;
    }
    return 0;
}

// line is where the record starts (a quoted field may span several lines). text is the record's
// source without its line end, and fault is set when a quote never closes.
struct RawRecord {
    int line = 0;
    QStringList cells;
    QString text;
    QString fault;
};

// The records of the text with this separator: quoted fields may hold the
// separator, line ends and doubled quotes. Blank lines are passed over.
// At most `limit` records when it is positive.
QList<RawRecord> parseRecords(const QString &text, QChar separator, int limit = 0)
{
    QList<RawRecord> records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    // The limit counts kept records, so blank lines passed over do not use it up.
    while (i < n && (limit <= 0 || records.size() < limit)) {
        RawRecord r;
        r.line = line;
        const qsizetype start = i;
        QString field;
        bool quoted = false; // the field began with a quote
        bool anyQuote = false;
        bool ended = false;
        while (i < n) {
            const QChar c = text[i];
            // A quote opens a field only when nothing but blanks came before it in that field. In
            // x"y the quote is an ordinary character.
            if (c == u'"' && !quoted && field.trimmed().isEmpty()) {
                // A quoted field; blanks before its quote do not count.
                field.clear();
                quoted = true;
                anyQuote = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar q = text[i];
                    if (q == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field.append(u'"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (q == u'\n')
                        ++line;
                    // Inside quotes a CR LF pair is kept as the LF alone, while a lone CR is kept
                    // as it is.
                    if (q == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                        ++i;
                        continue;
                    }
                    field.append(q);
                    ++i;
                }
                // An unclosed quote has consumed the rest of the text, so this faulty record is
                // the last one and the outer loop ends with it.
                if (!closed) {
                    r.fault = CsvReading::tr("a quoted text begins here and has no end.");
                    break;
                }
                // Text after the closing quote and before the next separator is appended to the
                // field, and since quoted stays true it is not trimmed: "ab"cd, reads as abcd.
                continue;
            }
            if (c == separator) {
                // A quoted field keeps its blanks; an unquoted one is trimmed.
                r.cells.append(quoted ? field : field.trimmed());
                field.clear();
                quoted = false;
                ++i;
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                ended = true;
                break;
            }
            field.append(c);
            ++i;
        }
        // The last field is always appended, even when empty, so "a,b," gives three cells, the
        // last one empty.
        r.cells.append(quoted ? field : field.trimmed());
        r.text = text.mid(start, i - start);
        if (ended) {
            // A CR LF pair ends the record as one line end; a CR or LF alone ends it too.
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++i;
            ++line;
        }
        // Only a line with no separator and no text is skipped. A line of separators alone (",,")
        // is kept with its empty cells, and later checks judge it.
        if (r.cells.size() == 1 && r.cells.first().isEmpty() && !anyQuote && r.fault.isEmpty())
            continue; // a blank line
        if (r.text.trimmed() == QStringLiteral("\x1A"))
            continue; // the end-of-file mark of old exports
        records.append(std::move(r));
    }
    return records;
}

// ------------------------------------------------------------ dates

using MonthNames = QHash<QString, int>;

// English (United States) names go in first and win any clash, since a name already present is
// never replaced; the locale's names follow. Periods are removed because parseDate cuts words at
// every character that is not a letter or digit, so a period never reaches the lookup.
MonthNames monthNames(const QLocale &locale)
{
    MonthNames names;
    const auto add = [&names](const QLocale &l) {
        for (int m = 1; m <= 12; ++m) {
            for (const QLocale::FormatType f : {QLocale::LongFormat, QLocale::ShortFormat}) {
                QString name = l.monthName(m, f).toLower();
                name.remove(u'.');
                if (!name.isEmpty() && !names.contains(name))
                    names.insert(name, m);
                name = l.standaloneMonthName(m, f).toLower();
                name.remove(u'.');
                if (!name.isEmpty() && !names.contains(name))
                    names.insert(name, m);
            }
        }
    };
    add(QLocale(QLocale::English, QLocale::UnitedStates));
    add(locale);
    names.insert(QStringLiteral("sept"), 9);
    return names;
}

// Only ASCII digits count. An empty view is false, so an empty part is never a number.
bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Two-digit years go to Dates::withTwoDigitYear with the reference date; any other count of year
// digits gives an invalid date, and QDate itself rejects impossible days.
QDate makeDate(int year, int yearDigits, int month, int day, const QDate &reference)
{
    if (yearDigits == 4)
        return QDate(year, month, day);
    if (yearDigits == 2)
        return Dates::withTwoDigitYear(year, month, day, reference);
    return {};
}

// The date part of a cell: a time after it ("2026-12-13 10:22",
// "2026-12-13T10:22:00") is not part of the day.
QStringView datePart(QStringView cell)
{
    cell = cell.trimmed();
    if (!cell.contains(u':'))
        return cell;
    static const QRegularExpression time(
        QStringLiteral("[T ]\\d{1,2}:\\d{2}(:\\d{2}([.,]\\d+)?)?\\s*([AaPp][Mm])?\\s*(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = time.match(cell);
    // A match must start after the first character. A cell that begins with the time part stays
    // whole and then fails as a date.
    if (m.hasMatch() && m.capturedStart() > 0)
        cell = cell.first(m.capturedStart()).trimmed();
    return cell;
}

// A cell as a date under the order: numbers with / . or - between them
// ("13.12.2026", "12/13/26", "2026-12-13"), eight digits (20261213, year
// first), or a month in words ("13 Dec 2026", "Dec 13, 2026", "13-Dec-26").
// A four-digit year shows where the year is. Invalid when it does not read.
QDate parseDate(QStringView cell, DateOrder order, const QDate &reference, const MonthNames &months)
{
    const QStringView text = datePart(cell);
    // The length cap keeps long text cells from being split and looked up as dates.
    if (text.isEmpty() || text.size() > 40)
        return {};
    // 20261213 reads only under year-month-day. Under the other orders it is invalid, which lets
    // decideDateOrder see that only one order fits.
    if (text.size() == 8 && allDigits(text)) {
        if (order != DateOrder::YearMonthDay)
            return {};
        return QDate(text.first(4).toInt(), text.sliced(4, 2).toInt(), text.sliced(6, 2).toInt());
    }
    // Cut into words and numbers.
    QList<QStringView> parts;
    QChar numericSeparator;
    bool mixed = false;
    qsizetype k = 0;
    // Splits the cell into runs of letters and digits. A single / . or - between runs is the
    // numeric separator and must be the same every time. A comma, ".," or blanks are allowed, and
    // anything else marks the cell as mixed. E.g. "13.12/2026" is mixed; "Dec 13, 2026" is not.
    while (k < text.size()) {
        qsizetype e = k;
        if (text[k].isLetterOrNumber()) {
            while (e < text.size() && text[e].isLetterOrNumber())
                ++e;
            parts.append(text.sliced(k, e - k));
        } else {
            while (e < text.size() && !text[e].isLetterOrNumber())
                ++e;
            const QStringView sep = text.sliced(k, e - k).trimmed();
            if (sep.size() == 1 && (sep[0] == u'/' || sep[0] == u'.' || sep[0] == u'-')) {
                if (!numericSeparator.isNull() && numericSeparator != sep[0])
                    mixed = true;
                numericSeparator = sep[0];
            } else if (!sep.isEmpty() && sep != u"," && sep != u".,") {
                mixed = true;
            }
        }
        k = e;
    }
    // "13. Dezember 2026" ends the day with a period.
    if (parts.size() != 3)
        return {};
    // Exactly one part may be a word, which is then looked up as a month. It may come first or
    // second but not last, and the year is always the third part: "13 Dec 2026" and "Dec 13, 2026"
    // read, while "2026 Dec 13" fails on its four-digit day.
    int monthWord = -1;
    for (int p = 0; p < 3; ++p) {
        if (!allDigits(parts[p])) {
            if (monthWord >= 0)
                return {};
            monthWord = p;
        }
    }
    if (monthWord >= 0) {
        // An unknown word gives month 0 and an invalid date.
        const int month = months.value(parts[monthWord].toString().toLower(), 0);
        if (month == 0 || monthWord == 2)
            return {};
        const QStringView dayText = monthWord == 0 ? parts[1] : parts[0];
        const QStringView yearText = parts[2];
        // With a month in words the day needs one or two digits and the year two or four; the date
        // order plays no part, so such a date reads the same under every order.
        if (dayText.size() > 2 || (yearText.size() != 2 && yearText.size() != 4))
            return {};
        return makeDate(yearText.toInt(), int(yearText.size()), month, dayText.toInt(), reference);
    }
    // A numeric date needs one consistent separator. "13 12 2026", with blanks only, has none and
    // fails.
    if (mixed || numericSeparator.isNull())
        return {};
    const int sizes[3] = {int(parts[0].size()), int(parts[1].size()), int(parts[2].size())};
    const int values[3] = {parts[0].toInt(), parts[1].toInt(), parts[2].toInt()};
    // The order fixes where the year is. E.g. for "12/13/26", day-month-year gives month 13 and
    // QDate rejects it. Month-day-year reads 13 December, with the century taken from the
    // reference date. Year-month-day takes 12 as a two-digit year and again fails on month 13.
    switch (order) {
    case DateOrder::YearMonthDay:
        if ((sizes[0] != 4 && sizes[0] != 2) || sizes[1] > 2 || sizes[2] > 2)
            return {};
        return makeDate(values[0], sizes[0], values[1], values[2], reference);
    case DateOrder::DayMonthYear:
    case DateOrder::MonthDayYear: {
        if ((sizes[2] != 4 && sizes[2] != 2) || sizes[0] > 2 || sizes[1] > 2)
            return {};
        const bool dayFirst = order == DateOrder::DayMonthYear;
        return makeDate(values[2], sizes[2], dayFirst ? values[1] : values[0], dayFirst ? values[0] : values[1],
                        reference);
    }
    }
    return {};
}

// The locale's own order of day, month and year.
DateOrder localeDateOrder(const QLocale &locale)
{
    // Compares where d, M and y first occur in the short date format. Year before both gives
    // year-month-day, and day before month gives day-month-year. Anything else, including a format
    // lacking d or M, gives month-day-year.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = format.indexOf(u'd'), m = format.indexOf(u'M'), y = format.indexOf(u'y');
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return DateOrder::YearMonthDay;
    if (d >= 0 && m >= 0 && d < m)
        return DateOrder::DayMonthYear;
    if (d >= 0 && m >= 0)
        return DateOrder::MonthDayYear;
    return DateOrder::MonthDayYear;
}

// ------------------------------------------------------------ amounts

bool isGroupBlank(QChar c)
{
    // These blanks are accepted as thousands marks, and parseAmount treats any two of them as the
    // same mark.
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool isCurrencySymbol(QChar c)
{
    return c.category() == QChar::Symbol_Currency;
}

// An amount as banks write them: a sign before or after it ("-12.50",
// "12.50-"), in parentheses ("(12.50)"), with "DR"/"CR" after it, with a
// currency sign or code ("$1,234.56", "1.234,56 EUR"), with thousands marks
// in groups of three. At most two digits after the decimal mark: the
// amounts are whole cents. `group` gets the thousands mark used, if any.
std::optional<Cents> parseAmount(QStringView cell, Decimal mark, QChar *group = nullptr)
{
    // The length cap rejects long text cells before any work is done.
    QStringView text = cell.trimmed();
    if (text.isEmpty() || text.size() > 60)
        return std::nullopt;
    bool negative = false;
    bool signSeen = false;
    // Only one sign is allowed from any source: parentheses, DR/CR, or a sign at either end. A
    // second sign rejects the cell, so "(-12.50)" and "-12.50-" are not amounts. Any sign but '+'
    // makes the amount negative.
    const auto takeSign = [&](QChar c) {
        if (signSeen)
            return false;
        signSeen = true;
        negative = c != u'+';
        return true;
    };
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        signSeen = true;
        text = text.sliced(1, text.size() - 2).trimmed();
    }
    // Trailing DR / CR.
    if (text.size() > 2) {
        // Checked only when more than the two letters is left, so a cell holding just "CR" is not
        // a sign. "12.50DR" gives -12.50, and "12.50 CR" gives 12.50.
        const QStringView tail = text.last(2);
        if (tail.compare(u"DR", Qt::CaseInsensitive) == 0 || tail.compare(u"CR", Qt::CaseInsensitive) == 0) {
            if (signSeen)
                return std::nullopt;
            negative = tail.compare(u"DR", Qt::CaseInsensitive) == 0;
            signSeen = true;
            text = text.chopped(2).trimmed();
        }
    }
    // Signs and currency around the number, in any order.
    for (int round = 0; round < 4; ++round) {
        if (text.isEmpty())
            return std::nullopt;
        const QChar first = text.front();
        const QChar last = text.back();
        if (first == u'-' || first == u'+' || first == QChar(0x2212)) {
            if (!takeSign(first == QChar(0x2212) ? QChar(u'-') : first))
                return std::nullopt;
            text = text.sliced(1).trimmed();
        } else if (last == u'-' || last == u'+' || last == QChar(0x2212)) {
            if (!takeSign(last == QChar(0x2212) ? QChar(u'-') : last))
                return std::nullopt;
            text = text.chopped(1).trimmed();
        } else if (isCurrencySymbol(first)) {
            text = text.sliced(1).trimmed();
        } else if (isCurrencySymbol(last)) {
            text = text.chopped(1).trimmed();
        } else if (text.size() > 3 && first.isLetter() && text[1].isLetter() && text[2].isLetter()
                   && !text[3].isLetter()) {
            text = text.sliced(3).trimmed(); // "EUR 12.00"
        } else if (text.size() > 3 && last.isLetter() && text[text.size() - 2].isLetter()
                   && text[text.size() - 3].isLetter() && !text[text.size() - 4].isLetter()) {
            text = text.chopped(3).trimmed(); // "12.00 EUR"
        } else {
            break;
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    // The mark not used as the decimal mark may group thousands, as may the blanks and an
    // apostrophe.
    const QChar decimal = mark == Decimal::Period ? QChar(u'.') : QChar(u',');
    const QChar otherMark = mark == Decimal::Period ? QChar(u',') : QChar(u'.');
    QString digits;
    digits.reserve(text.size() + 1);
    QChar groupSeen;
    qsizetype point = -1;
    int inGroup = 0; // digits since the last thousands mark or the start
    int groups = 0;  // thousands marks seen
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c >= u'0' && c <= u'9') {
            // Counts every character after the decimal mark, so a third digit rejects the cell.
            // "1.234" fails under a period mark, while under a comma the period groups it and it
            // reads as 1234.
            if (point >= 0 && text.size() - point - 1 > 2)
                return std::nullopt;
            digits.append(c);
            ++inGroup;
            continue;
        }
        // After thousands marks, the digits just before the decimal mark must be a full group of
        // three: "1,234.56" reads and "1,23.45" does not.
        if (c == decimal && point < 0) {
            if (groups > 0 && inGroup != 3)
                return std::nullopt;
            if (inGroup == 0 && groups > 0)
                return std::nullopt;
            point = k;
            digits.append(u'.');
            inGroup = 0;
            continue;
        }
        // Thousands marks are taken only before the decimal mark and must all be one character.
        // The first needs one to three digits before it, and every later one needs exactly three.
        // E.g. "12,34,567" fails at its second comma.
        if ((c == otherMark || isGroupBlank(c) || c == u'\'') && point < 0) {
            if (!groupSeen.isNull() && groupSeen != c && !(isGroupBlank(groupSeen) && isGroupBlank(c)))
                return std::nullopt;
            if (inGroup == 0 || inGroup > 3 || (groups > 0 && inGroup != 3))
                return std::nullopt;
            groupSeen = c;
            ++groups;
            inGroup = 0;
            continue;
        }
        return std::nullopt;
    }
    // Without a decimal mark the last group must also be three digits, so "1,2345" fails under a
    // period mark.
    if (point < 0 && groups > 0 && inGroup != 3)
        return std::nullopt;
    if (point >= 0 && point == text.size() - 1)
        digits.chop(1); // "12." is 12
    // A cell of a lone mark, such as ".", has no digits and is not an amount.
    if (digits.isEmpty() || digits == u".")
        return std::nullopt;
    if (negative)
        digits.prepend(u'-');
    // Cents::parse gets a normalized string such as "-1234.56": digits, at most one period and an
    // optional leading minus. When it fails there is no value and no group is reported.
    std::optional<Cents> value = Cents::parse(digits);
    if (value && group && !groupSeen.isNull())
        *group = groupSeen;
    return value;
}

// Up to twelve digits, optionally after a '#', as in "#1042". decideRoles counts these to find a
// column of check numbers.
bool plainInteger(QStringView cell)
{
    QStringView t = cell.trimmed();
    if (t.startsWith(u'#'))
        t = t.sliced(1).trimmed();
    return allDigits(t) && t.size() <= 12;
}

// ------------------------------------------------------------ the header's words

struct HeaderWord {
    const char *word;
    Role role;
};

// Collapses runs of blanks, lowers the case and drops trailing colons and periods, so "Posting
// Date:" becomes "posting date".
QString normalizedHeader(const QString &cell)
{
    QString h = cell.simplified().toLower();
    while (h.endsWith(u':') || h.endsWith(u'.'))
        h.chop(1);
    return h;
}

// Header texts as banks write them, whole: looked up first.
// clang-format off
const HeaderWord kExactWords[] = {
    {"date", Role::Date}, {"datum", Role::Date}, {"fecha", Role::Date}, {"data", Role::Date},
    {"posted", Role::Date}, {"posting date", Role::Date}, {"post date", Role::Date},
    {"booking date", Role::Date}, {"transaction date", Role::Date}, {"trans. date", Role::Date},
    {"buchungstag", Role::Date}, {"buchungsdatum", Role::Date}, {"boekdatum", Role::Date},
    {"date d'opération", Role::Date}, {"date opération", Role::Date}, {"date de l'opération", Role::Date},
    {"value date", Role::Ignore}, {"valuta", Role::Ignore}, {"valutadatum", Role::Ignore},
    {"wertstellung", Role::Ignore}, {"rentedatum", Role::Ignore}, {"date de valeur", Role::Ignore},
    {"fecha valor", Role::Ignore}, {"valeur", Role::Ignore},
    {"af bij", Role::Indicator}, {"af/bij", Role::Indicator}, {"s/h", Role::Indicator},
    {"soll/haben", Role::Indicator}, {"dr/cr", Role::Indicator}, {"cr/dr", Role::Indicator},
    {"debit/credit", Role::Indicator}, {"credit/debit", Role::Indicator}, {"d/c", Role::Indicator},
    {"c/d", Role::Indicator}, {"debet/credit", Role::Indicator}, {"cd", Role::Indicator},
    {"credit debit indicator", Role::Indicator}, {"debit credit indicator", Role::Indicator},
    {"af", Role::Debit}, {"bij", Role::Credit}, {"soll", Role::Debit}, {"haben", Role::Credit},
    {"debit", Role::Debit}, {"debits", Role::Debit}, {"debet", Role::Debit}, {"withdrawal", Role::Debit},
    {"withdrawals", Role::Debit}, {"paid out", Role::Debit}, {"money out", Role::Debit}, {"outflow", Role::Debit},
    {"débit", Role::Debit}, {"cargo", Role::Debit}, {"uscite", Role::Debit}, {"ausgang", Role::Debit},
    {"credit", Role::Credit}, {"credits", Role::Credit}, {"deposit", Role::Credit}, {"deposits", Role::Credit},
    {"paid in", Role::Credit}, {"money in", Role::Credit}, {"inflow", Role::Credit}, {"crédit", Role::Credit},
    {"abono", Role::Credit}, {"entrate", Role::Credit}, {"eingang", Role::Credit},
    {"payee", Role::Payee}, {"name", Role::Payee}, {"naam", Role::Payee}, {"counterparty", Role::Payee},
    {"beneficiary", Role::Payee}, {"merchant", Role::Payee}, {"auftraggeber", Role::Payee},
    {"empfänger", Role::Payee}, {"zahlungsempfänger", Role::Payee}, {"begünstigter", Role::Payee},
    {"auftraggeber/empfänger", Role::Payee}, {"auftraggeber / begünstigter", Role::Payee},
    {"beguenstigter/zahlungspflichtiger", Role::Payee}, {"begünstigter/zahlungspflichtiger", Role::Payee},
    {"naam / omschrijving", Role::Payee}, {"tegenpartij", Role::Payee}, {"bénéficiaire", Role::Payee},
    {"memo", Role::Memo}, {"notes", Role::Memo}, {"note", Role::Memo}, {"purpose", Role::Memo},
    {"verwendungszweck", Role::Memo}, {"mededelingen", Role::Memo}, {"communication", Role::Memo},
    {"description", Role::Description}, {"details", Role::Description}, {"transaction details", Role::Description},
    {"narrative", Role::Description}, {"particulars", Role::Description}, {"buchungstext", Role::Description},
    {"omschrijving", Role::Description}, {"libellé", Role::Description}, {"libelle", Role::Description},
    {"concepto", Role::Description}, {"descrizione", Role::Description}, {"text", Role::Description},
    {"umsatztext", Role::Description}, {"transaction", Role::Description}, {"transaction description", Role::Description},
    {"amount", Role::Amount}, {"betrag", Role::Amount}, {"bedrag", Role::Amount}, {"montant", Role::Amount},
    {"importe", Role::Amount}, {"importo", Role::Amount}, {"umsatz", Role::Amount}, {"value", Role::Amount},
    {"check", Role::CheckNumber}, {"check number", Role::CheckNumber}, {"check no", Role::CheckNumber},
    {"check #", Role::CheckNumber}, {"check num", Role::CheckNumber}, {"checknum", Role::CheckNumber},
    {"cheque", Role::CheckNumber}, {"cheque number", Role::CheckNumber}, {"cheque no", Role::CheckNumber},
    {"chk", Role::CheckNumber}, {"chk #", Role::CheckNumber}, {"num", Role::CheckNumber},
    {"schecknummer", Role::CheckNumber}, {"scheck", Role::CheckNumber}, {"numéro de chèque", Role::CheckNumber},
    {"chèque", Role::CheckNumber},
    {"reference", Role::Reference}, {"ref", Role::Reference}, {"transaction id", Role::Reference},
    {"transaction reference", Role::Reference}, {"fitid", Role::Reference}, {"id", Role::Reference},
    {"referenz", Role::Reference}, {"kundenreferenz", Role::Reference}, {"kenmerk", Role::Reference},
    {"référence", Role::Reference}, {"referencia", Role::Reference}, {"riferimento", Role::Reference},
    {"balance", Role::Balance}, {"running balance", Role::Balance}, {"saldo", Role::Balance},
    {"solde", Role::Balance}, {"kontostand", Role::Balance}, {"saldo na mutatie", Role::Balance},
    {"running bal", Role::Balance},
};
// Words inside a longer header text ("Amount (EUR)", "Betrag in €"): in
// this order, so "value date" is not a date and "debit/credit" not a debit.
const HeaderWord kPartWords[] = {
    {"value date", Role::Ignore}, {"valuta", Role::Ignore}, {"wertstellung", Role::Ignore},
    {"currency", Role::Ignore}, {"währung", Role::Ignore}, {"waehrung", Role::Ignore}, {"devise", Role::Ignore},
    {"debit/credit", Role::Indicator}, {"credit/debit", Role::Indicator}, {"dr/cr", Role::Indicator},
    {"soll/haben", Role::Indicator}, {"af/bij", Role::Indicator},
    {"balance", Role::Balance}, {"saldo", Role::Balance}, {"solde", Role::Balance}, {"kontostand", Role::Balance},
    {"date", Role::Date}, {"datum", Role::Date}, {"buchungstag", Role::Date},
    {"check", Role::CheckNumber}, {"cheque", Role::CheckNumber}, {"scheck", Role::CheckNumber},
    {"amount", Role::Amount}, {"betrag", Role::Amount}, {"bedrag", Role::Amount}, {"montant", Role::Amount},
    {"importe", Role::Amount}, {"importo", Role::Amount},
    {"debit", Role::Debit}, {"withdraw", Role::Debit}, {"paid out", Role::Debit}, {"ausgabe", Role::Debit},
    {"credit", Role::Credit}, {"deposit", Role::Credit}, {"paid in", Role::Credit}, {"einnahme", Role::Credit},
    {"payee", Role::Payee}, {"auftraggeber", Role::Payee}, {"empfänger", Role::Payee}, {"name", Role::Payee},
    {"memo", Role::Memo}, {"verwendungszweck", Role::Memo}, {"purpose", Role::Memo},
    {"description", Role::Description}, {"omschrijving", Role::Description}, {"libell", Role::Description},
    {"reference", Role::Reference}, {"referenz", Role::Reference},
};
// clang-format on

std::optional<Role> headerRole(const QString &cell)
{
    // Whole-text matches are tried before any partial one. Among partial matches the first entry
    // contained in the header wins: "amount (eur)" finds "amount", and "balance date" finds
    // "balance" before "date". The words are read as UTF-8, so accented headers compare as Unicode
    // text.
    const QString h = normalizedHeader(cell);
    if (h.isEmpty())
        return std::nullopt;
    for (const HeaderWord &w : kExactWords) {
        if (h == QString::fromUtf8(w.word))
            return w.role;
    }
    for (const HeaderWord &w : kPartWords) {
        if (h.contains(QString::fromUtf8(w.word)))
            return w.role;
    }
    return std::nullopt;
}

// The marks of a debit/credit indicator column: each pair's debit word
// first.
// clang-format off
const char *const kIndicatorPairs[][2] = {
    {"dr", "cr"}, {"d", "c"}, {"debit", "credit"}, {"debet", "credit"}, {"s", "h"}, {"soll", "haben"},
    {"af", "bij"}, {"-", "+"}, {"db", "cr"}, {"lastschrift", "gutschrift"}, {"dbit", "crdt"},
};
// clang-format on

// Whether a mark says debit (-1), credit (+1), or neither (0).
int indicatorSign(const QString &cell)
{
    // Compared whole, after trimming and lowering the case. "dr" gives -1, "CR" gives +1 and
    // "debit card" gives 0.
    const QString v = cell.trimmed().toLower();
    for (const auto &pair : kIndicatorPairs) {
        if (v == QLatin1String(pair[0]))
            return -1;
        if (v == QLatin1String(pair[1]))
            return 1;
    }
    return 0;
}

// Whether the marks (lower case, without empties) all come from one pair.
bool isIndicatorSet(const QSet<QString> &values)
{
    // All marks must come from one pair. {"s", "h"} is a set, but {"d", "cr"} is not, even though
    // each word belongs to some pair.
    if (values.isEmpty())
        return false;
    for (const auto &pair : kIndicatorPairs) {
        const bool fits = std::all_of(values.begin(), values.end(), [&pair](const QString &v) {
            return v == QLatin1String(pair[0]) || v == QLatin1String(pair[1]);
        });
        if (fits)
            return true;
    }
    return false;
}

// These are the roles whose cells decideDecimal reads as amounts.
bool isNumericRole(Role role)
{
    return role == Role::Amount || role == Role::AmountReversed || role == Role::Debit || role == Role::Credit
        || role == Role::Balance;
}

// Which way the balance column runs with the amounts: +1 each balance is
// the one above plus its row's amount (oldest first), -1 the one below plus
// it (newest first), 0 neither (or too few rows to tell).
int balanceChain(const QList<std::optional<Cents>> &amounts, const QList<std::optional<Cents>> &balances)
{
    // A check needs the row's amount and both balances; rows lacking any of them are skipped. One
    // mismatch, or a sum Cents cannot form, fails that direction, and at least one check must
    // pass. E.g. amounts (5, 10, -3) with balances (100, 110, 107) give +1: 100 + 10 = 110 and 110
    // - 3 = 107. Oldest-first is tried first, so a table that fits both ways counts as +1.
    const auto holds = [&](int direction) {
        int checked = 0;
        for (qsizetype i = 1; i < amounts.size(); ++i) {
            const qsizetype now = direction > 0 ? i : i - 1;
            const qsizetype before = direction > 0 ? i - 1 : i;
            if (!amounts[now] || !balances[now] || !balances[before])
                continue;
            const std::optional<Cents> expected = balances[before]->plus(*amounts[now]);
            if (!expected || *expected != *balances[now])
                return false;
            ++checked;
        }
        return checked > 0;
    };
    if (holds(1))
        return 1;
    if (holds(-1))
        return -1;
    return 0;
}

// The quoted form of a cell, as rejection messages show it.
QString quotedCell(const QString &cell)
{
    return StatementFormats::quoted(cell.toUtf8());
}

} // namespace

// ------------------------------------------------------------ CsvReading

QString CsvReading::roleText(Role role)
{
    // The labels of the roles; every enumerator has a case, so the empty fallback is reached only
    // by a value outside the enum.
    switch (role) {
    case Role::Ignore: return tr("Not used");
    case Role::Date: return tr("Date");
    case Role::Description: return tr("Description");
    case Role::Payee: return tr("Payee");
    case Role::Memo: return tr("Memo");
    case Role::Amount: return tr("Amount");
    case Role::AmountReversed: return tr("Amount, paid out as +");
    case Role::Debit: return tr("Debit (paid out)");
    case Role::Credit: return tr("Credit (paid in)");
    case Role::Indicator: return tr("Debit/credit mark");
    case Role::CheckNumber: return tr("Check number");
    case Role::Reference: return tr("Reference");
    case Role::Balance: return tr("Balance");
    }
    return {};
}

QString CsvReading::dateOrderText(DateOrder order)
{
    switch (order) {
    case DateOrder::DayMonthYear: return tr("Day/Month/Year");
    case DateOrder::MonthDayYear: return tr("Month/Day/Year");
    case DateOrder::YearMonthDay: return tr("Year/Month/Day");
    }
    return {};
}

QString CsvReading::decimalText(Decimal decimal)
{
    return decimal == Decimal::Period ? tr("Period (1,234.56)") : tr("Comma (1.234,56)");
}

namespace {
// clang-format off
const char *const kRoleKeys[CsvReading::kRoleCount] = {
    "ignore", "date", "description", "payee", "memo", "amount", "amount-reversed", "debit", "credit",
    "indicator", "check", "reference", "balance"};
// clang-format on
} // namespace

QString CsvReading::roleKey(Role role)
{
    // kRoleKeys is indexed by the Role's value, so its entries must stay in the enum's order for
    // this and roleFromKey to agree.
    return QLatin1String(kRoleKeys[int(role)]);
}

std::optional<CsvReading::Role> CsvReading::roleFromKey(const QString &key)
{
    // An unknown key gives nullopt rather than falling back to Ignore.
    for (int r = 0; r < kRoleCount; ++r) {
        if (key == QLatin1String(kRoleKeys[r]))
            return Role(r);
    }
    return std::nullopt;
}

QString CsvReading::dateOrderKey(DateOrder order)
{
    switch (order) {
    case DateOrder::DayMonthYear: return QStringLiteral("DMY");
    case DateOrder::MonthDayYear: return QStringLiteral("MDY");
    case DateOrder::YearMonthDay: return QStringLiteral("YMD");
    }
    return {};
}

// Round-trips dateOrderKey over the three orders; any other text gives nullopt.
std::optional<CsvReading::DateOrder> CsvReading::dateOrderFromKey(const QString &key)
{
    for (DateOrder o : kOrders) {
        if (key == dateOrderKey(o))
            return o;
    }
    return std::nullopt;
}

QString CsvReading::decimalKey(Decimal decimal)
{
    return decimal == Decimal::Period ? QStringLiteral("period") : QStringLiteral("comma");
}

// Round-trips decimalKey; any other text gives nullopt.
std::optional<CsvReading::Decimal> CsvReading::decimalFromKey(const QString &key)
{
    for (Decimal d : kDecimals) {
        if (key == decimalKey(d))
            return d;
    }
    return std::nullopt;
}

Result CsvReading::detect(const QString &path, const QByteArray &contents, const QLocale &locale,
                          const QDate &reference, CsvReading &out)
{
    const auto notAStatement = [&path](const QString &why) { return StatementFormats::failure(path, why); };
    const QString unknown = tr("it is not a bank statement. Vantrel reads OFX, QFX, QIF, CSV and CAMT.053 files.");

    // Every field is reset, so a CsvReading used for another file keeps no earlier layout or
    // choice. The reference date falls back to today and then settles two-digit years everywhere.
    out = CsvReading();
    out.m_path = path;
    out.m_locale = locale;
    out.m_reference = reference.isValid() ? reference : Clock::today();
    if (contents.isEmpty())
        return notAStatement(unknown);
    Decoded decoded = decode(contents);
    out.m_encoding = decoded.encoding;
    if (binaryLine(decoded.text) > 0)
        return notAStatement(unknown);
    const MonthNames months = monthNames(locale);
    // A cell counts as a date when any of the three orders reads it.
    const auto dateish = [&](const QString &cell) {
        for (DateOrder o : kOrders) {
            if (parseDate(cell, o, out.m_reference, months).isValid())
                return true;
        }
        return false;
    };
    // A cell counts as a number when it reads under either decimal mark.
    const auto numeric = [](const QString &cell) {
        return parseAmount(cell, Decimal::Period).has_value() || parseAmount(cell, Decimal::Comma).has_value();
    };

    // The separator: of the first few hundred lines, the most that have the
    // same number of columns (two at least), counted by their cells; of
    // equals, the one that makes more columns. A decimal comma in a file of
    // semicolons makes two "columns" of every amount, but never as many
    // cells as the semicolons do.
    struct Candidate {
        QChar separator;
        int support = 0, columns = 0;
        qint64 score() const { return qint64(support) * columns; }
    };
    Candidate best;
    // For each separator, up to 400 records are parsed. Records with at least two filled cells
    // vote for their cell count; the count with most votes, or on a tie the wider one, becomes the
    // candidate. Candidates then compete on votes × columns, with ties again to the wider. E.g.
    // 100 lines of "13.12.2026;Shop;1.234,56" score 300 for ';' but only 200 for ','.
    for (const QChar separator : {QChar(u','), QChar(u';'), QChar(u'\t'), QChar(u'|')}) {
        const QList<RawRecord> sample = parseRecords(decoded.text, separator, 400);
        QHash<int, int> counts;
        for (const RawRecord &r : sample) {
            const auto filled = std::count_if(r.cells.begin(), r.cells.end(),
                                              [](const QString &c) { return !c.isEmpty(); });
            if (filled >= 2)
                ++counts[int(r.cells.size())];
        }
        Candidate c{separator, 0, 0};
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > c.support || (it.value() == c.support && it.key() > c.columns)) {
                c.support = it.value();
                c.columns = it.key();
            }
        }
        if (c.score() > best.score() || (c.score() == best.score() && c.columns > best.columns))
            best = c;
    }
    // No separator gave any line two filled cells.
    if (best.support == 0) {
        // Lines of one column: a list of dates and amounts, or plain text.
        const QList<RawRecord> lines = parseRecords(decoded.text, u'\t', 400);
        const bool values = std::any_of(lines.begin(), lines.end(), [&](const RawRecord &r) {
            return std::any_of(r.cells.begin(), r.cells.end(), dateish);
        });
        if (!values)
            return notAStatement(unknown);
        return notAStatement(tr("it is not a bank statement: its lines have one column only, and a CSV statement "
                                "has the date, the description and the amount in columns of their own."));
    }
    // A table wider than kMaxColumns is rejected before it is fully parsed.
    if (best.columns > kMaxColumns)
        return notAStatement(CsvReading::tr("it is not a bank statement: its table has %1 columns, far more than any "
                                            "bank writes.")
                                 .arg(best.columns));
    out.m_separator = best.separator;
    out.m_columns = best.columns;
    QList<RawRecord> records = parseRecords(decoded.text, best.separator);
    // Every record keeps its own text, so the whole decoded text can be freed.
    decoded.text.clear();

    // A record of the table's width: one more empty cell at the end (a
    // separator after the last column) or one less (none after an empty last
    // column) counts as the same.
    const int width = out.m_columns;
    // Changes the record it is given. Trailing empty cells beyond the width are dropped, and one
    // missing last cell is added. With width 4, "a,b,c,d," and "a,b,c" both fit, while "a,b" does
    // not. A record with a quote fault never fits.
    const auto fits = [width](RawRecord &r) {
        if (!r.fault.isEmpty())
            return false;
        while (r.cells.size() > width && r.cells.last().isEmpty())
            r.cells.removeLast();
        if (r.cells.size() == width - 1)
            r.cells.append(QString());
        return r.cells.size() == width;
    };

    // The table begins at its first row of data (a date and a number in
    // columns of their own); the line above it, if it holds only words, is
    // the header; everything before is the account's details.
    qsizetype first = -1;
    bool anyDate = false;
    // Works on copies, so the records keep their cells as parsed. The first data row has a cell
    // that reads as a date and another filled cell that reads as a number but not as a date. A
    // cell like 20261213, which reads as both, cannot be the amount.
    for (qsizetype i = 0; i < records.size() && first < 0; ++i) {
        RawRecord r = records[i];
        if (!fits(r))
            continue;
        for (int c = 0; c < width && first < 0; ++c) {
            if (!dateish(r.cells[c]))
                continue;
            anyDate = true;
            for (int k = 0; k < width; ++k) {
                if (k != c && !r.cells[k].isEmpty() && numeric(r.cells[k]) && !dateish(r.cells[k])) {
                    first = i;
                    break;
                }
            }
        }
    }
    // anyDate tells which of the two is missing, so the message names the column the file lacks.
    if (first < 0) {
        if (!anyDate)
            return notAStatement(tr("it is not a bank statement: no column holds dates, and a CSV statement needs the "
                                    "date of each transaction."));
        return notAStatement(tr("it is not a bank statement: no column holds amounts."));
    }
    // The header: the nearest line above of the table's width that holds
    // only words; rows between it and the first row of data (a date that
    // does not read, say) belong to the table.
    qsizetype tableStart = first;
    qsizetype rowsStart = first;
    // Looks at most four lines up and stops at the first that does not fit the width. A header has
    // no cell that reads as a date or a number, and at least two filled cells. Lines between the
    // header and the first data row become rows, rejected later if they do not read.
    for (qsizetype k = first - 1; k >= 0 && k >= first - 4; --k) {
        RawRecord above = records[k];
        if (!fits(above))
            break;
        const bool words = std::none_of(above.cells.begin(), above.cells.end(), [&](const QString &cell) {
            return !cell.isEmpty() && (dateish(cell) || numeric(cell));
        });
        const bool named = std::count_if(above.cells.begin(), above.cells.end(),
                                         [](const QString &cell) { return !cell.isEmpty(); })
            >= 2;
        if (words && named) {
            out.m_header = above.cells;
            tableStart = k;
            rowsStart = k + 1;
            break;
        }
    }
    for (qsizetype i = 0; i < tableStart; ++i)
        out.m_preambleText.append(records[i].text);
    out.m_preamble = records[tableStart].line - 1;
    // Every record from here on becomes a Record. A quote fault or a width mismatch is stored as
    // its fault, which the later passes skip and apply() gives as the reason for rejecting the
    // row.
    for (qsizetype i = rowsStart; i < records.size(); ++i) {
        RawRecord &r = records[i];
        Record kept;
        kept.line = r.line;
        kept.text = r.text;
        if (!r.fault.isEmpty()) {
            kept.fault = r.fault;
        } else if (!fits(r)) {
            kept.fault = tr("it has %1 columns where the table has %2.").arg(r.cells.size()).arg(width);
        }
        kept.cells = std::move(r.cells);
        out.m_records.append(std::move(kept));
    }
    // decideRoles needs m_roles sized to the width, and it decides a mark on the way. The final
    // mark, date order and rows then follow from the roles it chose. decideDecimal reads only
    // columns with numeric roles, and decideDateOrder needs the date column, so the roles must
    // come first.
    out.m_roles = QList<Role>(width, Role::Ignore);
    out.decideRoles();
    out.decideDecimal();
    out.decideDateOrder();
    out.apply();
    return Result::success();
}

// Returns the first filled cell of the column among rows without a fault, or an empty string when
// there is none.
QString CsvReading::sample(int column) const
{
    for (const Record &r : m_records) {
        if (r.fault.isEmpty() && column < r.cells.size() && !r.cells[column].isEmpty())
            return r.cells[column];
    }
    return {};
}

// The roles: from the header's words where they fit what the column holds,
// then from what the cells hold.
void CsvReading::decideRoles()
{
    const MonthNames months = monthNames(m_locale);
    const int width = m_columns;
    // Counted per column over rows without a fault; one cell may count as a date, a number and an
    // integer at once. marks collects distinct values until it holds three, when manyMarks ends
    // the collection.
    struct Stats {
        int nonEmpty = 0, dates = 0, numbers = 0, integers = 0, negatives = 0;
        qint64 length = 0;
        QSet<QString> marks; // lower case, at most a few
        bool manyMarks = false;
    };
    QList<Stats> stats(width);
    int rows = 0;
    for (const Record &r : std::as_const(m_records)) {
        if (!r.fault.isEmpty())
            continue;
        ++rows;
        for (int c = 0; c < width; ++c) {
            const QString &cell = r.cells[c];
            if (cell.isEmpty())
                continue;
            Stats &s = stats[c];
            ++s.nonEmpty;
            s.length += cell.size();
            for (DateOrder o : kOrders) {
                if (parseDate(cell, o, m_reference, months).isValid()) {
                    ++s.dates;
                    break;
                }
            }
            const std::optional<Cents> p = parseAmount(cell, Decimal::Period);
            const std::optional<Cents> k = parseAmount(cell, Decimal::Comma);
            if (p || k) {
                ++s.numbers;
                if ((p && *p < Cents()) || (k && *k < Cents()))
                    ++s.negatives;
            }
            if (plainInteger(cell))
                ++s.integers;
            if (!s.manyMarks) {
                s.marks.insert(cell.trimmed().toLower());
                if (s.marks.size() > 2)
                    s.manyMarks = true;
            }
        }
    }
    // Dates fill at least half the rows: with 10 rows, 5 date cells will do.
    const auto isDates = [&](int c) { return stats[c].dates > 0 && stats[c].dates * 2 >= rows; };
    // At least four in five filled cells read as numbers, and fewer read as dates than as numbers.
    // E.g. 8 numbers in 10 filled cells pass, but a column of eight-digit dates, each both a date
    // and a number, fails.
    const auto isNumbers = [&](int c) {
        return stats[c].numbers > 0 && stats[c].numbers * 5 >= stats[c].nonEmpty * 4
            && stats[c].dates < stats[c].numbers;
    };
    const auto isMarks = [&](int c) { return !stats[c].manyMarks && isIndicatorSet(stats[c].marks); };
    // Where the header names amounts, half of the cells reading as numbers
    // will do: the others are rejected with their reason.
    const auto mostlyNumbers = [&](int c) { return stats[c].numbers > 0 && stats[c].numbers * 2 >= stats[c].nonEmpty; };

    QList<std::optional<Role>> roles(width);
    // 1. The header's words, where the cells agree.
    for (int c = 0; c < width && !m_header.isEmpty(); ++c) {
        const std::optional<Role> r = headerRole(m_header.value(c));
        if (!r)
            continue;
        bool agrees = true;
        switch (*r) {
        case Role::Date: agrees = isDates(c); break;
        case Role::Amount:
        case Role::Balance: agrees = mostlyNumbers(c); break;
        case Role::Debit:
        case Role::Credit: agrees = stats[c].nonEmpty == 0 || mostlyNumbers(c); break;
        case Role::Indicator: agrees = isMarks(c); break;
        default: break;
        }
        if (agrees)
            roles[c] = *r;
    }
    const auto has = [&roles](std::initializer_list<Role> wanted) {
        return std::any_of(roles.begin(), roles.end(), [&wanted](const std::optional<Role> &r) {
            return r && std::find(wanted.begin(), wanted.end(), *r) != wanted.end();
        });
    };
    // One column of each kind: of the header's dates the first.
    bool dateTaken = false;
    for (std::optional<Role> &r : roles) {
        if (r == Role::Date) {
            if (dateTaken)
                r = Role::Ignore;
            dateTaken = true;
        }
    }
    // 2. The dates: the first column of them.
    if (!dateTaken) {
        // Among the date columns without a role, the one with most date cells wins; a tie keeps
        // the leftmost, since only a larger count replaces it.
        int bestColumn = -1;
        for (int c = 0; c < width; ++c) {
            if (!roles[c] && isDates(c) && (bestColumn < 0 || stats[c].dates > stats[bestColumn].dates))
                bestColumn = c;
        }
        if (bestColumn >= 0)
            roles[bestColumn] = Role::Date;
    }
    // Later steps look only at columns with no role, so these dates can never become amounts or
    // the description.
    for (int c = 0; c < width; ++c) {
        if (!roles[c] && isDates(c))
            roles[c] = Role::Ignore; // another date: the value date
    }
    // 3. A debit/credit mark.
    if (!has({Role::Indicator})) {
        for (int c = 0; c < width; ++c) {
            // The leftmost unclaimed column whose values all come from one indicator pair and
            // which does not read as numbers.
            if (!roles[c] && isMarks(c) && !isNumbers(c)) {
                roles[c] = Role::Indicator;
                break;
            }
        }
    }
    // 4. Check numbers: whole numbers, not on every row.
    if (!has({Role::CheckNumber})) {
        // Only whole numbers, filled on some rows but not all, e.g. 3 of 40 rows. A full column of
        // integers is left to the amount steps.
        for (int c = 0; c < width; ++c) {
            if (!roles[c] && stats[c].integers > 0 && stats[c].integers == stats[c].nonEmpty
                && stats[c].nonEmpty < rows) {
                roles[c] = Role::CheckNumber;
                break;
            }
        }
    }
    // The numbers left, under the decimal mark that fits them best.
    m_roles = QList<Role>(width, Role::Ignore);
    for (int c = 0; c < width; ++c) {
        if (roles[c])
            m_roles[c] = *roles[c];
    }
    QList<int> numbers;
    for (int c = 0; c < width; ++c) {
        if (!roles[c] && isNumbers(c))
            numbers.append(c);
    }
    {
        // Decide the decimal mark over the numbers known and unknown alike.
        QList<Role> saved = m_roles;
        // decideDecimal reads only columns with a numeric role. The candidates are marked Balance
        // for one call and then restored, so the mark is chosen over every number column and
        // values() reads them with it. A mark the user chose is left as it is.
        for (int c : std::as_const(numbers))
            m_roles[c] = Role::Balance;
        decideDecimal();
        m_roles = saved;
    }
    // One entry per record, so indices line up with m_records; a record with a fault gives
    // nullopt, and values are read under the current m_decimal.
    const auto values = [this](int column) {
        QList<std::optional<Cents>> out;
        out.reserve(m_records.size());
        for (const Record &r : std::as_const(m_records))
            out.append(r.fault.isEmpty() ? amount(r.cells[column]) : std::nullopt);
        return out;
    };
    // Filled on every row without a fault.
    const auto full = [&](int c) { return stats[c].nonEmpty == rows; };
    const auto signedAmounts = [](const QList<std::optional<Cents>> &v, bool negate) {
        QList<std::optional<Cents>> out = v;
        if (negate) {
            for (std::optional<Cents> &a : out) {
                if (a)
                    a = a->negated();
            }
        }
        return out;
    };
    // 5. The amounts, when the header did not name them.
    QList<std::optional<Cents>> amounts; // as the rows would read, for the balance
    if (!has({Role::Amount, Role::AmountReversed, Role::Debit, Role::Credit})) {
        bool done = false;
        const bool marked = has({Role::Indicator});
        // With an indicator, the mark gives the sign. The amount is therefore the first full
        // number column with no negative value.
        if (marked) {
            for (int c : std::as_const(numbers)) {
                if (full(c) && stats[c].negatives == 0) {
                    m_roles[c] = Role::Amount;
                    numbers.removeOne(c);
                    done = true;
                    break;
                }
            }
        }
        // Two columns of which each row fills one: debits, then credits.
        const qsizetype paired = std::min(numbers.size(), kMaxPairedColumns);
        for (qsizetype a = 0; !done && a < paired; ++a) {
            for (qsizetype b = a + 1; !done && b < paired; ++b) {
                const QList<std::optional<Cents>> va = values(numbers[a]), vb = values(numbers[b]);
                bool exclusive = true;
                int rowsSeen = 0;
                for (qsizetype i = 0; i < m_records.size() && exclusive; ++i) {
                    if (!m_records[i].fault.isEmpty())
                        continue;
                    ++rowsSeen;
                    const bool hasA = va[i] && !va[i]->isZero();
                    const bool hasB = vb[i] && !vb[i]->isZero();
                    exclusive = hasA != hasB;
                }
                if (exclusive && rowsSeen > 0) {
                    m_roles[numbers[a]] = Role::Debit;
                    m_roles[numbers[b]] = Role::Credit;
                    const int ca = numbers[a], cb = numbers[b];
                    numbers.removeOne(ca);
                    numbers.removeOne(cb);
                    done = true;
                }
            }
        }
        // One signed column; with a balance beside it, the pair whose steps
        // agree.
        if (!done) {
            QList<int> fullColumns;
            for (int c : std::as_const(numbers)) {
                if (full(c) && fullColumns.size() < kMaxPairedColumns)
                    fullColumns.append(c);
            }
            // Tries every ordered pair (amount, balance) of full columns, each amount both as
            // written and negated. The first pair that forms a balance chain wins, and a negated
            // match makes the column AmountReversed. E.g. amounts 20, 10, 5 against balances 100,
            // 90, 85 chain only when negated: 100 - 10 = 90 and 90 - 5 = 85.
            for (qsizetype a = 0; !done && a < fullColumns.size(); ++a) {
                for (qsizetype b = 0; !done && b < fullColumns.size(); ++b) {
                    if (a == b)
                        continue;
                    const QList<std::optional<Cents>> amountValues = values(fullColumns[a]);
                    const QList<std::optional<Cents>> balanceValues = values(fullColumns[b]);
                    for (const bool negate : {false, true}) {
                        if (balanceChain(signedAmounts(amountValues, negate), balanceValues) != 0) {
                            m_roles[fullColumns[a]] = negate ? Role::AmountReversed : Role::Amount;
                            m_roles[fullColumns[b]] = Role::Balance;
                            numbers.removeOne(fullColumns[a]);
                            numbers.removeOne(fullColumns[b]);
                            done = true;
                            break;
                        }
                    }
                }
            }
            // Without a balance to confirm it, the first full number column is the amount.
            if (!done && !fullColumns.isEmpty()) {
                m_roles[fullColumns.first()] = Role::Amount;
                numbers.removeOne(fullColumns.first());
                done = true;
            }
            // Failing that, the first number column, even one with empty cells.
            if (!done && !numbers.isEmpty()) {
                m_roles[numbers.first()] = Role::Amount;
                numbers.removeFirst();
            }
        }
    }
    // 6. A running balance among the numbers left.
    if (!numbers.isEmpty() && !m_roles.contains(Role::Balance)) {
        // Unlike step 5, this uses the amounts as apply() reads them under the roles chosen so
        // far, so tables of debits and credits or of indicator marks are checked too. m_rows holds
        // only accepted rows, so the balances are matched to them by line number.
        decideDecimal();
        decideDateOrder();
        apply();
        for (int c : numbers.first(std::min(numbers.size(), kMaxPairedColumns))) {
            if (stats[c].nonEmpty == 0)
                continue;
            QList<std::optional<Cents>> rowAmounts;
            const QList<std::optional<Cents>> all = values(c);
            QList<std::optional<Cents>> balances;
            qsizetype k = 0;
            for (qsizetype i = 0; i < m_records.size(); ++i) {
                if (k < m_rows.size() && m_rows[k].line == m_records[i].line) {
                    rowAmounts.append(m_rows[k].transaction.amount);
                    balances.append(all[i]);
                    ++k;
                }
            }
            if (balanceChain(rowAmounts, balances) != 0) {
                m_roles[c] = Role::Balance;
                break;
            }
        }
    }
    // 7. The description: of the columns of words left, the one with the
    // longest texts, when the header named none.
    if (!std::any_of(m_roles.begin(), m_roles.end(),
                     [](Role r) { return r == Role::Description || r == Role::Payee || r == Role::Memo; })) {
        // Columns given any role by earlier steps are left out, Ignore included, as are number and
        // date columns. The highest average length of the filled cells wins, and a tie keeps the
        // leftmost.
        int bestColumn = -1;
        double bestLength = 0;
        for (int c = 0; c < width; ++c) {
            if (roles[c] || m_roles[c] != Role::Ignore || stats[c].nonEmpty == 0 || isNumbers(c) || isDates(c))
                continue;
            const double length = double(stats[c].length) / stats[c].nonEmpty;
            if (length > bestLength) {
                bestLength = length;
                bestColumn = c;
            }
        }
        if (bestColumn >= 0)
            m_roles[bestColumn] = Role::Description;
    }
}

void CsvReading::decideDateOrder()
{
    // An order the user chose is never replaced, not even after a role changes.
    if (m_dateOrderChosen)
        return;
    m_dateOrderFromLocale = false;
    // Without a date column there is nothing to read, so the locale's order is used.
    const qsizetype column = m_roles.indexOf(Role::Date);
    const DateOrder preferred = localeDateOrder(m_locale);
    if (column < 0) {
        m_dateOrder = preferred;
        return;
    }
    const MonthNames months = monthNames(m_locale);
    int fitting[3] = {0, 0, 0};
    int cells = 0;
    bool differ = false;
    // Counts, for every filled date cell, the orders it reads under. differ notes a cell whose
    // readings give different days: "03/04/2026" is 3 April or 4 March.
    for (const Record &r : std::as_const(m_records)) {
        if (!r.fault.isEmpty() || r.cells[column].isEmpty())
            continue;
        QDate seen;
        bool any = false;
        for (int o = 0; o < 3; ++o) {
            const QDate d = parseDate(r.cells[column], kOrders[o], m_reference, months);
            if (!d.isValid())
                continue;
            any = true;
            ++fitting[o];
            if (seen.isValid() && seen != d)
                differ = true;
            seen = d;
        }
        cells += any ? 1 : 0; // a row that reads under no order is rejected under any
    }
    // Every row reads under one order only: that one. Under several: the
    // locale's, when it is one of them. Under none: the one most rows read
    // under, and the others are rejected.
    QList<DateOrder> all;
    // These orders read every cell that any order reads.
    for (int o = 0; o < 3; ++o) {
        if (fitting[o] == cells && cells > 0)
            all.append(kOrders[o]);
    }
    if (all.size() == 1) {
        m_dateOrder = all.first();
        return;
    }
    // Several orders fit every cell. m_dateOrderFromLocale is set only when they gave different
    // days somewhere. Dates such as "13 Dec 2026" read the same under every order, so then the
    // choice makes no difference.
    if (all.size() > 1) {
        if (all.contains(preferred)) {
            m_dateOrder = preferred;
        } else {
            // Of day or month first, the one the locale puts first.
            const bool dayFirst = preferred == DateOrder::DayMonthYear;
            m_dateOrder = all.contains(dayFirst ? DateOrder::DayMonthYear : DateOrder::MonthDayYear)
                ? (dayFirst ? DateOrder::DayMonthYear : DateOrder::MonthDayYear)
                : all.first();
        }
        m_dateOrderFromLocale = differ;
        return;
    }
    // No order fits every cell, so the search starts from the locale's order and only a strictly
    // higher count replaces it. E.g. of 30 readable cells, if 28 read day-first and 20
    // month-first, day-month-year wins and apply() rejects the other two.
    int bestOrder = int(std::find(kOrders.begin(), kOrders.end(), preferred) - kOrders.begin());
    for (int o = 0; o < 3; ++o) {
        if (fitting[o] > fitting[bestOrder])
            bestOrder = o;
    }
    m_dateOrder = kOrders[bestOrder];
}

void CsvReading::decideDecimal()
{
    if (m_decimalChosen)
        return;
    m_decimalFromLocale = false;
    const Decimal preferred = m_locale.decimalPoint() == QStringLiteral(",") ? Decimal::Comma : Decimal::Period;
    int fitting[2] = {0, 0};
    int cells = 0;
    bool differ = false;
    QChar groups[2];
    // Each filled cell of a numeric role is tried under both marks. cells counts those that read
    // under at least one. The first thousands mark seen under each mark is kept, and differ notes
    // two readings that disagree.
    for (const Record &r : std::as_const(m_records)) {
        if (!r.fault.isEmpty())
            continue;
        for (int c = 0; c < m_columns; ++c) {
            if (!isNumericRole(m_roles[c]) || r.cells[c].isEmpty())
                continue;
            std::optional<Cents> seen;
            for (int d = 0; d < 2; ++d) {
                QChar group;
                const std::optional<Cents> v = parseAmount(r.cells[c], kDecimals[d], &group);
                if (!v)
                    continue;
                if (!seen)
                    ++cells; // a cell that reads under neither is rejected under either
                ++fitting[d];
                if (!group.isNull() && groups[d].isNull())
                    groups[d] = group;
                if (seen && *seen != *v)
                    differ = true;
                seen = v;
            }
        }
    }
    int chosen;
    // E.g. "1,234.56" and "12.50" read only under the period, giving fitting {2, 0} of 2 cells, so
    // the period is taken. Cells like "100" and "250" read under both, and then the locale
    // decides.
    if (fitting[0] == cells && fitting[1] == cells) {
        chosen = preferred == Decimal::Period ? 0 : 1;
        m_decimalFromLocale = differ;
    } else if (fitting[0] == cells) {
        chosen = 0;
    } else if (fitting[1] == cells) {
        chosen = 1;
    } else {
        // Neither mark fits every cell, so the one that reads more cells wins, and a tie goes to
        // the locale's mark.
        chosen = fitting[0] > fitting[1] ? 0 : fitting[1] > fitting[0] ? 1 : (preferred == Decimal::Period ? 0 : 1);
    }
    m_decimal = kDecimals[chosen];
    // The thousands mark kept is the first one seen under the chosen mark, or none.
    m_thousands = groups[chosen];
}

std::optional<Cents> CsvReading::amount(const QString &cell) const
{
    return parseAmount(cell, m_decimal);
}

// Rebuilds m_rows and m_rejected from m_records under the current roles, date order and mark. With
// no date or amount column both stay empty, and missing() says what to choose.
void CsvReading::apply()
{
    m_rows.clear();
    m_rejected.clear();
    const MonthNames months = monthNames(m_locale);
    const qsizetype dateColumn = m_roles.indexOf(Role::Date);
    QList<int> amountColumns, debitColumns, creditColumns, payees, memos, descriptions, references;
    int indicator = -1, check = -1, balance = -1;
    // Text roles may span several columns and are joined. For an indicator, a check number or a
    // balance, the rightmost column with that role is used.
    for (int c = 0; c < m_roles.size(); ++c) {
        switch (m_roles[c]) {
        case Role::Amount:
        case Role::AmountReversed: amountColumns.append(c); break;
        case Role::Debit: debitColumns.append(c); break;
        case Role::Credit: creditColumns.append(c); break;
        case Role::Payee: payees.append(c); break;
        case Role::Memo: memos.append(c); break;
        case Role::Description: descriptions.append(c); break;
        case Role::Reference: references.append(c); break;
        case Role::Indicator: indicator = c; break;
        case Role::CheckNumber: check = c; break;
        case Role::Balance: balance = c; break;
        case Role::Date:
        case Role::Ignore: break;
        }
    }
    if (!missing().isEmpty())
        return;
    // Simplified cells joined by a space, skipping empty cells and exact repeats, so a name
    // written in two columns appears once.
    const auto joined = [](const QStringList &cells, const QList<int> &columns) {
        QStringList parts;
        for (int c : columns) {
            const QString part = cells[c].simplified();
            if (!part.isEmpty() && !parts.contains(part))
                parts.append(part);
        }
        return parts.join(u' ');
    };
    for (const Record &r : std::as_const(m_records)) {
        const auto reject = [&](const QString &why) { m_rejected.append({r.line, why, r.text}); };
        if (!r.fault.isEmpty()) {
            reject(r.fault);
            continue;
        }
        const QString &dateCell = r.cells[dateColumn];
        if (dateCell.isEmpty()) {
            reject(tr("it has no date."));
            continue;
        }
        const QDate date = parseDate(dateCell, m_dateOrder, m_reference, months);
        if (!date.isValid()) {
            reject(tr("the date %1 is not a date (%2).").arg(quotedCell(dateCell), dateOrderText(m_dateOrder)));
            continue;
        }
        std::optional<Cents> value;
        QString fault;
        const auto read = [&](int column) -> std::optional<Cents> {
            const std::optional<Cents> v = amount(r.cells[column]);
            if (!v && fault.isEmpty())
                fault = tr("the amount %1 is not a number.").arg(quotedCell(r.cells[column]));
            return v;
        };
        // The first filled amount column gives the value. A cell that does not read ends the
        // search with its fault rather than trying the next column, and AmountReversed flips the
        // sign.
        if (!amountColumns.isEmpty()) {
            for (int c : std::as_const(amountColumns)) {
                if (r.cells[c].isEmpty())
                    continue;
                value = read(c);
                if (value && m_roles[c] == Role::AmountReversed)
                    value = value->negated();
                break;
            }
            // The mark decides the sign whatever the cell's own sign. "D" with 12.50 gives -12.50,
            // and "C" with -12.50 gives 12.50.
            if (value && indicator >= 0) {
                const int sign = indicatorSign(r.cells[indicator]);
                if (sign == 0) {
                    fault = tr("the mark %1 says neither debit nor credit.").arg(quotedCell(r.cells[indicator]));
                    value.reset();
                } else if ((sign < 0) != (*value < Cents())) {
                    value = value->negated();
                }
            }
        } else {
            // Debits are subtracted and credits added by their size, so a debit written as -12.50
            // or as 12.50 lowers the total by 12.50, and a row with both gives their difference.
            // An unreadable debit stops the debits with its fault, and the credits are then
            // skipped.
            Cents total;
            bool any = false;
            for (int c : std::as_const(debitColumns)) {
                if (r.cells[c].isEmpty())
                    continue;
                const std::optional<Cents> v = read(c);
                if (!v)
                    break;
                any = true;
                const std::optional<Cents> t = total.minus(*v < Cents() ? v->negated() : *v);
                if (!t) {
                    fault = tr("the amount %1 is not a number.").arg(quotedCell(r.cells[c]));
                    break;
                }
                total = *t;
            }
            for (int c : std::as_const(creditColumns)) {
                if (!fault.isEmpty() || r.cells[c].isEmpty())
                    continue;
                const std::optional<Cents> v = read(c);
                if (!v)
                    break;
                any = true;
                const std::optional<Cents> t = total.plus(*v < Cents() ? v->negated() : *v);
                if (!t) {
                    fault = tr("the amount %1 is not a number.").arg(quotedCell(r.cells[c]));
                    break;
                }
                total = *t;
            }
            // A row whose debit and credit cells are all empty gets no value and is rejected as
            // having no amount.
            if (any && fault.isEmpty())
                value = total;
        }
        if (!value) {
            reject(fault.isEmpty() ? tr("it has no amount.") : fault);
            continue;
        }
        Row row;
        row.line = r.line;
        StatementTransaction &t = row.transaction;
        t.line = r.line;
        t.date = date;
        t.amount = *value;
        if (check >= 0)
            t.checkNumber = r.cells[check].trimmed();
        const QString description = joined(r.cells, descriptions);
        const QString memo = joined(r.cells, memos);
        // With payee columns, the description and the memo both go into the memo; without, the
        // description stands as the payee. An empty payee takes the memo's text, so no row keeps a
        // memo without a payee.
        if (!payees.isEmpty()) {
            t.payee = joined(r.cells, payees);
            t.memo = QStringList({description, memo}).join(u' ').simplified();
        } else {
            t.payee = description;
            t.memo = memo;
        }
        if (t.payee.isEmpty()) {
            t.payee = t.memo;
            t.memo.clear();
        }
        // The reference alone may repeat (a standing order's), so it only
        // tells apart transactions of the same day, amount and check.
        if (const QString reference = joined(r.cells, references); !reference.isEmpty())
            t.bankTransactionId = StatementMatch::syntheticBankId(t.date, t.amount, t.checkNumber) + u' ' + reference;
        // A balance cell that does not read leaves the row's balance empty without rejecting the
        // row.
        if (balance >= 0 && !r.cells[balance].isEmpty())
            row.balance = amount(r.cells[balance]);
        m_rows.append(std::move(row));
    }
}

// The date column is asked for first, then the amounts; an empty result means apply() can read
// rows.
QString CsvReading::missing() const
{
    if (!m_roles.contains(Role::Date))
        return tr("Choose the column of the dates.");
    if (!m_roles.contains(Role::Amount) && !m_roles.contains(Role::AmountReversed) && !m_roles.contains(Role::Debit)
        && !m_roles.contains(Role::Credit))
        return tr("Choose the column of the amounts, or those of the debits and the credits.");
    return {};
}

void CsvReading::setRole(int column, Role role)
{
    // A column outside the table changes nothing.
    if (column < 0 || column >= m_roles.size())
        return;
    // One column of each kind but the texts, and either one amount or
    // debits and credits.
    const bool many = role == Role::Ignore || role == Role::Description || role == Role::Payee || role == Role::Memo
        || role == Role::Reference;
    const bool signedAmount = role == Role::Amount || role == Role::AmountReversed;
    // Choosing a role takes it from every other column, unless it is a text role or Ignore. A
    // signed amount also clears debits and credits, and a debit or credit clears signed amounts,
    // while a debit and a credit can stand together. E.g. making column 3 the Amount while 5 is
    // Debit and 6 Credit turns both to Ignore.
    for (int c = 0; c < m_roles.size(); ++c) {
        if (c == column)
            continue;
        const Role other = m_roles[c];
        const bool otherSigned = other == Role::Amount || other == Role::AmountReversed;
        if ((!many && other == role) || (signedAmount && (otherSigned || other == Role::Debit || other == Role::Credit))
            || ((role == Role::Debit || role == Role::Credit) && otherSigned))
            m_roles[c] = Role::Ignore;
    }
    m_roles[column] = role;
    // The mark and date order are decided again for the new roles, unless the user fixed them,
    // before the rows are rebuilt.
    decideDecimal();
    decideDateOrder();
    apply();
}

void CsvReading::setDateOrder(DateOrder order)
{
    m_dateOrder = order;
    // From here on, decideDateOrder leaves the order alone, even after roles change.
    m_dateOrderChosen = true;
    m_dateOrderFromLocale = false;
    apply();
}

void CsvReading::setDecimal(Decimal decimal)
{
    m_decimal = decimal;
    // From here on, decideDecimal leaves the mark alone, even after roles change.
    m_decimalChosen = true;
    m_decimalFromLocale = false;
    apply();
}

void CsvReading::choose(const QList<Role> &roles, DateOrder order, Decimal decimal)
{
    // Roles of another width are not taken, but the order and the mark are still set and fixed.
    if (roles.size() == m_columns)
        m_roles = roles;
    m_dateOrder = order;
    m_decimal = decimal;
    m_dateOrderChosen = m_decimalChosen = true;
    m_dateOrderFromLocale = m_decimalFromLocale = false;
    apply();
}

Statement CsvReading::statement() const
{
    Statement s;
    s.path = m_path;
    StatementAccount account;
    // An IBAN among the lines above the table names the account.
    static const QRegularExpression iban(
        QStringLiteral("\\b([A-Z]{2}\\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,4})?)\\b"));
    // Only the first match across the lines above the table is used, with its blanks removed:
    // "AB12 3456 7890" becomes "AB1234567890".
    for (const QString &line : m_preambleText) {
        const QRegularExpressionMatch m = iban.match(line);
        if (m.hasMatch()) {
            account.accountId = m.captured(1).remove(u' ');
            break;
        }
    }
    QList<std::optional<Cents>> amounts, balances;
    for (const Row &row : m_rows) {
        account.transactions.append(row.transaction);
        amounts.append(row.transaction.amount);
        balances.append(row.balance);
    }
    // The ledger balance is the newest row's balance: the last row when balances run oldest first,
    // the first row when newest first. Without a chain, none is set.
    const int direction = balanceChain(amounts, balances);
    if (direction != 0) {
        const Row &last = direction > 0 ? m_rows.last() : m_rows.first();
        if (last.balance) {
            account.ledgerBalance = last.balance;
            account.ledgerDate = last.transaction.date;
        }
    }
    s.accounts.append(account);
    return s;
}

// One entry per rejected row, "Line N: reason" followed by the row's source text, each ending in a
// line feed, encoded as UTF-8.
QByteArray CsvReading::rejectedText() const
{
    QString text;
    for (const Rejected &r : m_rejected)
        text += tr("Line %1: %2").arg(r.line).arg(r.reason) + u'\n' + r.text + u'\n';
    return text.toUtf8();
}
