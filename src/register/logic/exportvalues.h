#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

// What the exports (CSV, spreadsheet) make of the texts a user typed into
// the register: an amount is written as a number and a date as a date only
// where the whole text reads as one; anything else stays the text as typed.
namespace ExportValues {

// The amount the whole text (blanks around it aside) of page cell `cell` is,
// if it is one, as the register reads that cell (LineRules::read): a plain
// number, or one written in the locale's own way. "Overflow" and
// "12.50 EUR" are none.
std::optional<double> amount(const QString &text, const QLocale &locale, int cell);

// The date the text is, as the register reads its date cells back
// (Dates::fromRegisterText): the locale's short form or ISO; a two-digit
// year in the century nearest to today.
std::optional<QDate> date(const QString &text, const QLocale &locale);

// The locale's short date format, as the register writes dates.
QString dateFormat(const QLocale &locale);

} // namespace ExportValues
