/*
 * Turns a register page into the bytes of a one-sheet workbook and can save them to a file.
 * fromPage first refuses any cell text longer than a spreadsheet cell takes, then feeds the
 * header, the opening balance and each line holding text through SheetMaker, which types each cell
 * as a number, a date or text and widens its column to fit. The finished sheet goes to a
 * spreadsheet-writing plugin that works inside a private temporary folder, and the bytes it
 * returns are checked for emptiness and size. save writes the file through SafeFile only when
 * fromPage succeeded.
 */
#include "register/logic/registerxlsx.h"

#include "platform/logic/plugins.h"
#include "platform/logic/safefile.h"
#include "register/logic/exportvalues.h"
#include "register/logic/linemap.h"
#include "register/logic/spreadsheetwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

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
// A column whose longest text has 80 characters is held at 60, and sheet() then adds 2 for a final
// width of 62.
constexpr double MaxWidth = 60;

// Indexed by column number in LineMap's column order, the same headers as the CSV export.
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
    // Splits on line feeds only: "Rent\nGarage" needs 6, the longer of 4 and 6.
    for (const QStringView line : QStringView(shown).split(u'\n'))
        longest = std::max(longest, line.size());
    return double(longest);
}

// The plugin that writes the workbook.
const char PluginName[] = "vantrel_xlsx";

Result failure(const QString &why)
{
    return Result::failure(QStringLiteral("The workbook could not be made: %1").arg(why));
}

Spreadsheet::Cell cellAt(int row, int column, Spreadsheet::Cell::Kind kind)
{
    Spreadsheet::Cell cell;
    cell.row = row;
    cell.column = column;
    cell.kind = kind;
    return cell;
}

// The page's cells as the sheet holds them, and the widths they need.
class SheetMaker
{
public:
    // Fixed sheet settings: amounts shown with two decimals, the header row frozen, and every
    // column starting at MinWidth.
    explicit SheetMaker(const QLocale &locale)
        : m_locale(locale)
    {
        m_sheet.name = QStringLiteral("Register");
        m_sheet.numberFormat = "0.00";
        m_sheet.dateFormat = spreadsheetDateFormat(locale);
        m_sheet.frozenRows = 1;
        m_widths.fill(MinWidth);
    }

    void header()
    {
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            // text() appends exactly one cell, so last() is the header cell just made.
            text(0, c, QString::fromUtf16(Headers[c]));
            m_sheet.cells.last().bold = true;
        }
    }

    // One cell as the page holds it (page cell `pageCell`): an amount, a
    // date or a text.
    void cell(int row, int column, int pageCell, const QString &typed)
    {
        // An empty text adds no cell, so the sheet cell stays blank.
        if (typed.isEmpty())
            return;
        // An amount that ExportValues::amount cannot read falls through and is kept as text, as
        // typed.
        if (isAmountColumn(column)) {
            if (const std::optional<double> value = ExportValues::amount(typed, m_locale, pageCell)) {
                Spreadsheet::Cell cell = cellAt(row, column, Spreadsheet::Cell::Kind::Number);
                cell.number = *value;
                m_sheet.cells.append(cell);
                // The width comes from the value with two decimals, not from the typed text:
                // 1234.5 is measured as "1234.50", 7 characters.
                fit(column, widthOf(QString::number(*value, 'f', 2)));
                return;
            }
        }
        if (column == LineMap::Date) {
            if (const std::optional<QDate> date = ExportValues::date(typed, m_locale)) {
                Spreadsheet::Cell cell = cellAt(row, column, Spreadsheet::Cell::Kind::Date);
                cell.date = *date;
                m_sheet.cells.append(cell);
                // Measured from the date in the locale's own format, close to what the sheet shows
                // with dateFormat.
                fit(column, widthOf(m_locale.toString(*date, ExportValues::dateFormat(m_locale))));
                return;
            }
        }
        // Reached by every non-empty cell that is neither a readable amount nor a readable date.
        text(row, column, typed);
    }

    Spreadsheet::Sheet sheet()
    {
        // Cleared first so that calling sheet() again does not append a second set of widths; the
        // 2 added is a margin beyond the text.
        m_sheet.columnWidths.clear();
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            m_sheet.columnWidths.append(m_widths[c] + 2);
        return m_sheet;
    }

private:
    void text(int row, int column, const QString &value)
    {
        Spreadsheet::Cell cell = cellAt(row, column, Spreadsheet::Cell::Kind::Text);
        cell.text = value;
        m_sheet.cells.append(cell);
        fit(column, widthOf(value));
    }

    void fit(int column, double width)
    {
        // Taking the max first means a column never narrows; the clamp then caps it, so a width of
        // 80 becomes 60.
        m_widths[column] = std::clamp(std::max(m_widths[column], width), MinWidth, MaxWidth);
    }

    QLocale m_locale;
    Spreadsheet::Sheet m_sheet;
    std::array<double, LineMap::ColumnCount> m_widths{};
};

QString cannotWrite(const QString &why)
{
    return QCoreApplication::translate("RegisterXlsx", "The spreadsheet could not be written: %1").arg(why);
}

} // namespace

Workbook fromPage(const RegisterFile::Texts &texts, const QLocale &locale)
{
    // Checked over all cells before any sheet is made, so an overlong cell fails the whole
    // workbook at once.
    for (int n = 1; n <= LineMap::CellCount; ++n) {
        if (texts[n].size() > MaxCellText)
            return {failure(QStringLiteral("a cell holds more than 32,767 characters, more than a "
                                           "spreadsheet cell can take.")),
                    {}};
    }
    SheetMaker maker(locale);
    maker.header();
    // Row 0 is the header, row 1 holds only the opening balance, and lines start at row 2; lines
    // without text are skipped, so rows have no gaps.
    maker.cell(1, LineMap::Balance, LineMap::OpeningBalance, texts[LineMap::OpeningBalance]);
    int row = 2;
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        bool any = false;
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            any = any || !texts[LineMap::cell(l, LineMap::Column(c))].isEmpty();
        if (!any)
            continue;
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            const int pageCell = LineMap::cell(l, LineMap::Column(c));
            maker.cell(row, c, pageCell, texts[pageCell]);
        }
        ++row;
    }

    Result unavailable;
    // On failure `unavailable` holds the reason, which is passed on in the message.
    const auto *writer = Plugins::load<SpreadsheetWriter>(QLatin1String(PluginName), unavailable);
    if (!writer)
        return {Result::failure(cannotWrite(unavailable.error)), {}};
    // The library writes files: a folder of the user's own, removed with
    // everything in it, keeps the page's figures from other users' eyes.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantrel-xlsx-XXXXXX"));
    if (!folder.isValid())
        return {
            Result::failure(cannotWrite(QCoreApplication::translate("RegisterXlsx",
                                                                    "the temporary folder %1 could not be "
                                                                    "used: %2")
                                            .arg(QDir::toNativeSeparators(QDir::tempPath()), folder.errorString()))),
            {}};
    const Spreadsheet::Written written = writer->write(maker.sheet(), folder.path());
    // Empty bytes mean the write failed: with no system error the library's own words are used;
    // otherwise the system error is put into words and the temporary folder named.
    if (written.bytes.isEmpty()) {
        if (written.systemError == 0)
            return {Result::failure(cannotWrite(written.failure)), {}};
        // The reason in words ("the disk is full."), and where.
        return {Result::failure(cannotWrite(SafeFile::reason(written.systemError)) + u' '
                                + QCoreApplication::translate("RegisterXlsx",
                                                              "It is made in the temporary folder %1 before it is "
                                                              "saved.")
                                      .arg(QDir::toNativeSeparators(QDir::tempPath()))),
                {}};
    }
    // The limit shifted right by 20 gives the 64 in the message.
    if (written.bytes.size() > MaxWorkbookSize)
        return {failure(QStringLiteral("it would be larger than %1 MB.").arg(MaxWorkbookSize >> 20)), {}};
    return {Result::success(), written.bytes};
}

Result save(const QString &path, const RegisterFile::Texts &texts, const QLocale &locale)
{
    const Workbook book = fromPage(texts, locale);
    // A workbook that could not be made never reaches the disk.
    if (!book.result)
        return book.result;
    return SafeFile::write(path, book.bytes);
}

} // namespace RegisterXlsx
