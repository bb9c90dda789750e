#pragma once

#include "register/registerfile.h"

#include <QByteArray>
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
namespace RegisterCsv {

QByteArray fromPage(const RegisterFile::Texts &texts);

// One field as written.
QString field(const QString &text);

} // namespace RegisterCsv
