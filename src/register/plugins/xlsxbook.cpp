#include "register/plugins/xlsxbook.h"

#include "register/plugins/xlsxparts.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <clocale>
#include <locale.h>
#include <sys/statvfs.h>

namespace {

// libxlsxwriter writes numbers and column widths with the C library's
// printf, which follows LC_NUMERIC, and Qt sets that from the user's
// locale: in German or French it would write "432,18", which no
// spreadsheet reads as a number. The C locale, for this thread alone, for
// as long as the workbook is being written.
class CNumbers
{
public:
    CNumbers()
        : m_c(::newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
        , m_before(m_c ? ::uselocale(m_c) : locale_t(nullptr))
    { }
    ~CNumbers()
    {
        if (m_c) {
            ::uselocale(m_before);
            ::freelocale(m_c);
        }
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    locale_t m_c;
    locale_t m_before;
};

// Whether the folder is as good as full: the library's own error then says
// only that a write went wrong.
bool nearlyFull(const QString &folder)
{
    struct statvfs disk { };
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return false;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) < (1 << 20);
}

} // namespace

Spreadsheet::Written XlsxBook::write(const Spreadsheet::Sheet &sheet, const QString &folder) const
{
    Spreadsheet::Written written;
    const CNumbers cNumbers;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("Workbook.xlsx")));
    QByteArray tmp = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    errno = 0;
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    if (!book) {
        written.systemError = errno != 0 ? errno : ENOMEM;
        written.failure = QStringLiteral("the workbook could not be started.");
        return written;
    }

    lxw_error error = LXW_NO_ERROR;
    const auto check = [&error](lxw_error e) {
        if (error == LXW_NO_ERROR)
            error = e;
    };
    lxw_worksheet *page = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
    lxw_format *bold = workbook_add_format(book);
    lxw_format *number = workbook_add_format(book);
    lxw_format *date = workbook_add_format(book);
    if (!page || !bold || !number || !date) {
        error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    } else {
        format_set_bold(bold);
        format_set_num_format(number, sheet.numberFormat.constData());
        format_set_num_format(date, sheet.dateFormat.constData());
        for (const Spreadsheet::Cell &cell : sheet.cells) {
            const auto row = lxw_row_t(cell.row);
            const auto column = lxw_col_t(cell.column);
            switch (cell.kind) {
            case Spreadsheet::Cell::Kind::Number:
                check(worksheet_write_number(page, row, column, cell.number, number));
                break;
            case Spreadsheet::Cell::Kind::Date: {
                lxw_datetime when{};
                when.year = cell.date.year();
                when.month = cell.date.month();
                when.day = cell.date.day();
                check(worksheet_write_datetime(page, row, column, &when, date));
                break;
            }
            case Spreadsheet::Cell::Kind::Text:
                // Always the string writer: a text is never taken for a
                // formula.
                check(worksheet_write_string(page, row, column, cell.text.toUtf8().constData(),
                                             cell.bold ? bold : nullptr));
                break;
            }
        }
        for (qsizetype c = 0; c < sheet.columnWidths.size(); ++c)
            check(worksheet_set_column(page, lxw_col_t(c), lxw_col_t(c), sheet.columnWidths[c], nullptr));
        if (sheet.frozenRows > 0)
            worksheet_freeze_panes(page, lxw_row_t(sheet.frozenRows), 0);
    }
    // Closing writes the file, and frees the workbook whatever happened.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int closeErrno = errno;
    if (error == LXW_NO_ERROR)
        error = closed;
    QByteArray bytes;
    if (error == LXW_NO_ERROR) {
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::ReadOnly)) {
            written.failure = file.errorString();
            return written;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            written.failure = file.errorString();
            return written;
        }
    }
    if (error != LXW_NO_ERROR || !XlsxParts::whole(bytes)) {
        // A write of a temporary file that failed leaves its reason behind.
        if (closeErrno == ENOSPC || closeErrno == EDQUOT)
            written.systemError = closeErrno;
        else if (nearlyFull(folder))
            written.systemError = ENOSPC;
        written.failure = error != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(error))
                                                : QStringLiteral("the workbook came out incomplete.");
        return written;
    }
    written.bytes = XlsxParts::shortestNumbers(bytes);
    return written;
}
