#include "platform/logic/dates.h"

#include "platform/logic/clock.h"

#include <QList>

#include <array>
#include <cstdlib>

namespace Dates {

namespace {

enum class Field { Day, Month, Year };

// A date text cut into its numbers and the separators around them:
// separators[0] before the first number, separators[k] after number k.
struct Cut {
    QList<QString> numbers; // ASCII digits
    QList<QString> separators;
};

// What counts in a separator: not the blanks around it, nor the invisible
// direction marks some locales put beside it.
bool countsInSeparator(QChar c)
{
    return !c.isSpace() && c.category() != QChar::Other_Format;
}

Cut cut(const QString &text)
{
    Cut out;
    out.separators.append(QString());
    bool inNumber = false;
    for (QChar c : text) {
        const int value = c.digitValue(); // also the digits of Arabic and Persian dates
        if (value >= 0 && value <= 9 && c.isDigit()) {
            if (!inNumber) {
                out.numbers.append(QString());
                inNumber = true;
            }
            out.numbers.last().append(QChar(u'0' + value));
        } else {
            if (inNumber) {
                out.separators.append(QString());
                inNumber = false;
            }
            if (countsInSeparator(c))
                out.separators.last().append(c);
        }
    }
    if (inNumber)
        out.separators.append(QString());
    return out;
}

// The locale's numeric short date form: its three fields in order and the
// separators around them, as cut() gives them. False when the form has a
// field in words (a month name) or is not day, month and year once each.
bool numericForm(const QString &format, std::array<Field, 3> &fields, QList<QString> &separators)
{
    separators = {QString()};
    int count = 0;
    bool seen[3] = {false, false, false};
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // A quoted literal; '' is a quote.
            qsizetype j = i + 1;
            while (j < format.size() && format[j] != u'\'') {
                if (countsInSeparator(format[j]))
                    separators.last().append(format[j]);
                ++j;
            }
            if (j == i + 1 && j < format.size())
                separators.last().append(u'\'');
            i = j + 1;
            continue;
        }
        if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype j = i;
            while (j < format.size() && format[j] == c)
                ++j;
            const qsizetype run = j - i;
            i = j;
            Field field;
            if (c == u'd' && run <= 2)
                field = Field::Day;
            else if (c == u'M' && run <= 2)
                field = Field::Month;
            else if (c == u'y')
                field = Field::Year;
            else
                return false; // a day or month name
            const int index = int(field);
            if (seen[index] || count == 3)
                return false;
            seen[index] = true;
            fields[std::size_t(count++)] = field;
            separators.append(QString());
            continue;
        }
        if (countsInSeparator(c))
            separators.last().append(c);
        ++i;
    }
    return count == 3;
}

bool isIso(const Cut &c)
{
    return c.numbers.size() == 3 && c.numbers[0].size() == 4 && c.separators[0].isEmpty() && c.separators[1] == u"-"
        && c.separators[2] == u"-" && c.separators[3].isEmpty();
}

QDate fromFields(const QString &year, const QString &month, const QString &day, const QDate &reference)
{
    if (day.size() > 2 || month.size() > 2)
        return {};
    const int y = year.toInt();
    const int m = month.toInt();
    const int d = day.toInt();
    if (year.size() == 4)
        return QDate(y, m, d);
    if (year.size() == 2)
        return withTwoDigitYear(y, m, d, reference);
    return {};
}

} // namespace

QDate withTwoDigitYear(int year, int month, int day, const QDate &reference)
{
    if (year < 0 || year > 99)
        return {};
    const QDate near = reference.isValid() ? reference : Clock::today();
    const int century = near.year() / 100 * 100;
    QDate best;
    qint64 bestDistance = 0;
    for (int c : {century - 100, century, century + 100}) {
        const QDate candidate(c + year, month, day);
        if (!candidate.isValid())
            continue;
        const qint64 distance = std::llabs(near.daysTo(candidate));
        // Candidates come in ascending order: on a tie the earlier stays.
        if (!best.isValid() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

QDate fromRegisterText(const QString &text, const QLocale &locale, const QDate &reference)
{
    const Cut c = cut(text);
    if (c.numbers.size() != 3)
        return {};
    if (isIso(c))
        return QDate(c.numbers[0].toInt(), c.numbers[1].toInt(), c.numbers[2].toInt());
    if (locale.language() == QLocale::C)
        return {};

    std::array<Field, 3> fields{};
    QList<QString> separators;
    if (!numericForm(locale.dateFormat(QLocale::ShortFormat), fields, separators))
        return {};
    // The separators between the numbers as the locale writes them; the one
    // before and after (Hungarian "2026. 12. 13.") may be left out.
    if (c.separators[1] != separators[1] || c.separators[2] != separators[2])
        return {};
    if (!c.separators[0].isEmpty() && c.separators[0] != separators[0])
        return {};
    if (!c.separators[3].isEmpty() && c.separators[3] != separators[3])
        return {};

    QString parts[3];
    for (int k = 0; k < 3; ++k)
        parts[int(fields[std::size_t(k)])] = c.numbers[k];
    return fromFields(parts[int(Field::Year)], parts[int(Field::Month)], parts[int(Field::Day)], reference);
}

} // namespace Dates
