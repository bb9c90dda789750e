#pragma once

#include <QByteArray>

// The workbook libxlsxwriter wrote, looked over and mended.
//
// libxlsxwriter writes every number with 16 significant digits ("%.16G"),
// so 567.82, whose nearest binary number is a hair above it, comes out as
// 567.8200000000001. This rewrites the number of every cell of the
// workbook's sheets in its shortest form that reads back as the same
// number ("567.82"), and gives the workbook's bytes again. A workbook it
// does not understand comes back as it was.
namespace XlsxParts {

QByteArray shortestNumbers(const QByteArray &workbook);

// The same for the XML of one sheet.
QByteArray shortestNumbersInSheet(const QByteArray &xml);

// Whether every XML part of the workbook is whole and well-formed.
// libxlsxwriter does not check the writes of its temporary files: on a full
// disk it zips what made it to the disk and calls the workbook written.
bool whole(const QByteArray &workbook);

} // namespace XlsxParts
