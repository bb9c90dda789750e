#pragma once

#include "register/logic/registerfile.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

// A register page as CSV (RFC 4180) for spreadsheet programs: UTF-8 with a
// byte-order mark, CRLF line ends, and the rows
//
//   Check No.,Date,Description,Payment,Deposit,Sign,Balance
//   ,,,,,,<opening balance>
//   one row for each line 1 ... 31 that holds any text, in line order
//
// Every text is written as the page holds it. A field is quoted when it
// holds a comma, a double quote (doubled inside) or a line break. A field
// that a spreadsheet would take for a formula (one beginning with "=", "+",
// "-", "@", a tab or a carriage return) gets a leading apostrophe, unless it
// is a plain number such as "-25" or "-11345.67", or the Sign column's lone
// "+" or "-".
//
// Where the locale's decimal mark is a comma (de_DE, fr_FR), spreadsheets
// there expect ";" between fields and a decimal comma: the fields are then
// separated by ";" (a field holding ";" is quoted), and every amount (the
// payments, deposits, balances and the opening balance) that reads as a
// number (ExportValues::amount) is written as that number with a decimal
// comma ("12,5"); any other amount stays the text as typed.
namespace RegisterCsv {

QByteArray fromPage(const RegisterFile::Texts &texts, const QLocale &locale = QLocale());

// One field as written.
QString field(const QString &text);

} // namespace RegisterCsv
