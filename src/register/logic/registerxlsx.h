#pragma once

#include "platform/logic/result.h"
#include "register/logic/registerfile.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

// A register page as a spreadsheet workbook (.xlsx, written by the plugin
// "vantrel_xlsx" with libxlsxwriter, loaded on the first export), with the
// rows and columns of the CSV export:
//
//   Check No. | Date | Description | Payment | Deposit | Sign | Balance
//   the opening balance alone, in the Balance column
//   one row for each line 1 ... 31 that holds any text, in line order
//
// Amounts (payments, deposits, balances, the opening balance) that read as a
// number (ExportValues::amount) are number cells shown with two decimals,
// dates that read as a date in the locale's short format are date cells
// shown in that format, and everything else is a text cell holding the text
// exactly as typed. No formula is ever written: a text beginning with "="
// stays a text. The header row is bold and frozen, and each column is as
// wide as its longest entry.
namespace RegisterXlsx {

// The workbook's bytes. Numbers are written in their shortest form with a
// period ("567.82"), whatever the locale. Fails on a cell of more than
// 32,767 characters, which no spreadsheet cell holds, when the plugin is
// missing, and when its temporary files find no room ("The spreadsheet
// could not be written: the disk is full. ...").
struct Workbook {
    Result result;
    QByteArray bytes;
};
Workbook fromPage(const RegisterFile::Texts &texts, const QLocale &locale = QLocale());

// fromPage() saved to `path` through the one safe save.
Result save(const QString &path, const RegisterFile::Texts &texts, const QLocale &locale = QLocale());

} // namespace RegisterXlsx
