#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QtPlugin>

// A workbook of one sheet, as the spreadsheet plugin ("vantrel_xlsx", with
// libxlsxwriter) writes it as an .xlsx file. What goes in which cell is the
// caller's (registerxlsx.h); the plugin only writes it.
namespace Spreadsheet {

struct Cell {
    enum class Kind { Text, Number, Date };
    int row = 0;
    int column = 0;
    Kind kind = Kind::Text;
    QString text;      // a Text cell's, always written as a text (never a formula)
    double number = 0; // a Number cell's
    QDate date;        // a Date cell's
    bool bold = false;
};

struct Sheet {
    QString name;
    QList<Cell> cells;
    QList<double> columnWidths; // in characters, from the first column on
    int frozenRows = 0;         // the rows at the top kept in view
    QByteArray numberFormat;    // of Number cells, such as "0.00"
    QByteArray dateFormat;      // of Date cells, such as "dd.mm.yy"
};

struct Written {
    QByteArray bytes; // the file's; empty on failure
    // On failure: the system's error number when the disk had no room (or
    // another system error stopped it), else 0 ...
    int systemError = 0;
    // ... and the library's own words.
    QString failure;
};

} // namespace Spreadsheet

// The interface of the spreadsheet plugin.
class SpreadsheetWriter
{
public:
    virtual ~SpreadsheetWriter() = default;
    // The workbook's bytes. Numbers are written in their shortest form with
    // a period, whatever the C library's locale ("567.82", never "567,82"
    // or "567.8200000000001"). The library's temporary files go into
    // `folder`, a private folder of the caller's.
    virtual Spreadsheet::Written write(const Spreadsheet::Sheet &sheet, const QString &folder) const = 0;
};

#define VANTREL_SPREADSHEETWRITER_IID "io.github.vantrel.Vantrel.SpreadsheetWriter/1"
Q_DECLARE_INTERFACE(SpreadsheetWriter, VANTREL_SPREADSHEETWRITER_IID)
