#include "register/logic/registerxlsx.h"

#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"
#include "register/logic/exportvalues.h"
#include "register/logic/linemap.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <optional>

namespace RegisterXlsx {

namespace {

// The most one cell can hold in a spreadsheet.
constexpr qsizetype MaxCellText = 32767;
// A workbook of one page is a few kilobytes; nothing sane comes near this.
constexpr qint64 MaxWorkbookSize = 64 << 20;
// Column widths in characters, within reason for a screen.
constexpr double MinWidth = 6;
constexpr double MaxWidth = 60;

const std::array<const char16_t *, LineMap::ColumnCount> Headers = {
    u"Check No.", u"Date", u"Description", u"Payment", u"Deposit", u"Sign", u"Balance",
};

bool isAmountColumn(int column)
{
    return column == LineMap::Payment || column == LineMap::Deposit || column == LineMap::Balance;
}

// Qt's date format as a spreadsheet number format: the same letters, but
// "m" for the month ("dd.MM.yy" is "dd.mm.yy").
QByteArray spreadsheetDateFormat(const QLocale &locale)
{
    QString format = ExportValues::dateFormat(locale);
    format.replace(u'M', u'm');
    return format.toUtf8();
}

// The width a cell's shown text needs, in characters (its longest line).
double widthOf(const QString &shown)
{
    qsizetype longest = 0;
    for (const QStringView line : QStringView(shown).split(u'\n'))
        longest = std::max(longest, line.size());
    return double(longest);
}

class Writer
{
public:
    Writer(lxw_workbook *book, const QLocale &locale)
        : m_locale(locale)
    {
        m_sheet = workbook_add_worksheet(book, "Register");
        m_header = workbook_add_format(book);
        format_set_bold(m_header);
        m_amount = workbook_add_format(book);
        format_set_num_format(m_amount, "0.00");
        m_date = workbook_add_format(book);
        m_dateFormat = spreadsheetDateFormat(locale);
        format_set_num_format(m_date, m_dateFormat.constData());
        m_widths.fill(MinWidth);
    }

    bool ok() const { return m_sheet && m_header && m_amount && m_date && m_error == LXW_NO_ERROR; }
    lxw_error error() const { return m_error; }

    void header()
    {
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            text(0, c, QString::fromUtf16(Headers[c]), m_header);
        worksheet_freeze_panes(m_sheet, 1, 0);
    }

    // One cell as the page holds it (page cell `pageCell`): an amount, a
    // date or a text.
    void cell(lxw_row_t row, int column, int pageCell, const QString &typed)
    {
        if (typed.isEmpty())
            return;
        if (isAmountColumn(column)) {
            if (const std::optional<double> value = ExportValues::amount(typed, m_locale, pageCell)) {
                check(worksheet_write_number(m_sheet, row, lxw_col_t(column), *value, m_amount));
                fit(column, widthOf(QString::number(*value, 'f', 2)));
                return;
            }
        }
        if (column == LineMap::Date) {
            if (const std::optional<QDate> date = ExportValues::date(typed, m_locale)) {
                lxw_datetime when{};
                when.year = date->year();
                when.month = date->month();
                when.day = date->day();
                check(worksheet_write_datetime(m_sheet, row, lxw_col_t(column), &when, m_date));
                fit(column, widthOf(m_locale.toString(*date, ExportValues::dateFormat(m_locale))));
                return;
            }
        }
        text(row, lxw_col_t(column), typed, nullptr);
    }

    void setWidths()
    {
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), m_widths[c] + 2, nullptr));
    }

private:
    // Always the string writer: a text is never taken for a formula.
    void text(lxw_row_t row, lxw_col_t column, const QString &value, lxw_format *format)
    {
        check(worksheet_write_string(m_sheet, row, column, value.toUtf8().constData(), format));
        fit(int(column), widthOf(value));
    }

    void fit(int column, double width)
    {
        m_widths[column] = std::clamp(std::max(m_widths[column], width), MinWidth, MaxWidth);
    }

    void check(lxw_error e)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = e;
    }

    QLocale m_locale;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_header = nullptr;
    lxw_format *m_amount = nullptr;
    lxw_format *m_date = nullptr;
    QByteArray m_dateFormat;
    std::array<double, LineMap::ColumnCount> m_widths{};
    lxw_error m_error = LXW_NO_ERROR;
};

Result failure(const QString &why)
{
    return Result::failure(QStringLiteral("The workbook could not be made: %1").arg(why));
}

} // namespace

Workbook fromPage(const RegisterFile::Texts &texts, const QLocale &locale)
{
    for (int n = 1; n <= LineMap::CellCount; ++n) {
        if (texts[n].size() > MaxCellText)
            return {failure(QStringLiteral("a cell holds more than 32,767 characters, more than a "
                                           "spreadsheet cell can take.")),
                    {}};
    }
    // The library writes a file: a folder of the user's own, removed with
    // everything in it, keeps the page's figures from other users' eyes.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {failure(folder.errorString()), {}};
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("Register.xlsx")));
    QByteArray tmp = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    if (!book)
        return {failure(QStringLiteral("out of memory.")), {}};

    lxw_error error = LXW_NO_ERROR;
    {
        Writer writer(book, locale);
        if (writer.ok()) {
            writer.header();
            writer.cell(1, LineMap::Balance, LineMap::OpeningBalance, texts[LineMap::OpeningBalance]);
            lxw_row_t row = 2;
            for (int l = 1; l <= LineMap::LineCount; ++l) {
                bool any = false;
                for (int c = 0; c < LineMap::ColumnCount; ++c)
                    any = any || !texts[LineMap::cell(l, LineMap::Column(c))].isEmpty();
                if (!any)
                    continue;
                for (int c = 0; c < LineMap::ColumnCount; ++c) {
                    const int pageCell = LineMap::cell(l, LineMap::Column(c));
                    writer.cell(row, c, pageCell, texts[pageCell]);
                }
                ++row;
            }
            writer.setWidths();
        }
        error = writer.ok() ? LXW_NO_ERROR : writer.error();
        if (error == LXW_NO_ERROR && !writer.ok())
            error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    }
    // Closing writes the file, and frees the workbook whatever happened.
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR)
        return {failure(QString::fromUtf8(lxw_strerror(error))), {}};

    Workbook made;
    made.result = RegularFile::read(QFile::decodeName(path), MaxWorkbookSize, made.bytes);
    if (!made.result)
        made.bytes.clear();
    return made;
}

Result save(const QString &path, const RegisterFile::Texts &texts, const QLocale &locale)
{
    const Workbook book = fromPage(texts, locale);
    if (!book.result)
        return book.result;
    return SafeFile::write(path, book.bytes);
}

} // namespace RegisterXlsx
