#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

// What the exports (CSV, spreadsheet) make of the texts a user typed into
// the register: an amount is written as a number and a date as a date only
// where the whole text reads as one; anything else stays the text as typed.
namespace ExportValues {

// The amount the whole text (blanks around it aside) is, if it is one: a
// plain decimal number with a period as the decimal point, as the
// register's own rules read amounts. "Overflow" and "12.50 EUR" are none.
std::optional<double> amount(const QString &text, const QLocale &locale);

// The date the text is in the locale's short date format ("12/13/26",
// "13.12.26"; "2026-12-13" where there is no locale, as the register stamps
// it). A two-digit year is taken in the century nearest to today.
std::optional<QDate> date(const QString &text, const QLocale &locale);

// The locale's short date format, as the register writes dates.
QString dateFormat(const QLocale &locale);

} // namespace ExportValues
