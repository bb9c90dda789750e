#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/result.h"
#include "register/logic/statement.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// A bank statement in CSV, as banks export them: each bank its own columns,
// separator, date order, decimal mark and encoding. Everything is found from
// the file itself; what was found is kept here, can be changed by the user
// (a column's role, the date order, the decimal mark) and applied again.
//
// Found are:
// - the encoding: a byte order mark, else UTF-8 when the bytes are valid
//   UTF-8, else Windows-1252;
// - the separator (, ; tab |) under which the most lines have the same
//   number of columns, and quoting ("a ""quoted"" text", also over line
//   ends);
// - the lines before the table (banks put the account's details above it),
//   and the header row, when there is one;
// - each column's role: from the header's words where it has them, else
//   from what the cells hold (dates, amounts, a debit/credit mark, check
//   numbers, a running balance whose steps are the amounts);
// - the date order and the decimal mark, each decided over all rows: the
//   one reading under which every row reads. When two readings fit every
//   row, the user's locale decides, and the reading says so.
//
// A row that cannot be read (a date that is no date, an amount that is no
// amount, the wrong number of columns, a quote without its end) is kept in
// rejected() with its line and the reason; none is dropped unsaid.
class CsvReading
{
    Q_DECLARE_TR_FUNCTIONS(CsvReading)

public:
    // What a column is taken for.
    enum class Role {
        Ignore,
        Date,
        Description,
        Payee,
        Memo,
        Amount,         // signed: + paid in, - paid out
        AmountReversed, // signed the other way: + paid out (card exports)
        Debit,          // paid out, in a column of its own
        Credit,         // paid in, in a column of its own
        Indicator,      // whether the amount beside it is a debit or a credit ("DR"/"CR", "S"/"H", "Af"/"Bij")
        CheckNumber,
        Reference,
        Balance, // the running balance after the row
    };
    static constexpr int kRoleCount = int(Role::Balance) + 1;
    enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };
    enum class Decimal { Period, Comma };

    // A role's, a date order's and a decimal mark's name in words, for the
    // preview ("Date", "Day/Month/Year", "Comma (1.234,56)").
    static QString roleText(Role role);
    static QString dateOrderText(DateOrder order);
    static QString decimalText(Decimal decimal);
    // Their names in a profile file ("date", "DMY", "comma"); nullopt for a
    // name that is none of them.
    static QString roleKey(Role role);
    static std::optional<Role> roleFromKey(const QString &key);
    static QString dateOrderKey(DateOrder order);
    static std::optional<DateOrder> dateOrderFromKey(const QString &key);
    static QString decimalKey(Decimal decimal);
    static std::optional<Decimal> decimalFromKey(const QString &key);

    struct Rejected {
        int line = 0;   // in the file, from 1
        QString reason; // "the date "31/02/2026" is not a date."
        QString text;   // the row as the file has it
        bool operator==(const Rejected &) const = default;
    };
    struct Row {
        int line = 0;
        StatementTransaction transaction;
        std::optional<Cents> balance; // from the balance column, when it reads
    };

    CsvReading() = default;

    // Finds everything from the file. Fails, with the one sentence that
    // names the file, when it is no CSV statement: binary data, one column
    // only, no column of dates or of amounts. `locale` decides what the rows
    // leave open; a two-digit year goes to the century nearest `reference`
    // (invalid: today).
    static Result detect(const QString &path, const QByteArray &contents, const QLocale &locale, const QDate &reference,
                         CsvReading &out);

    // What the file is.
    const QString &path() const { return m_path; }
    QString encoding() const { return m_encoding; } // "UTF-8", "UTF-16", "Windows-1252"
    QChar separator() const { return m_separator; }
    int linesBeforeTable() const { return m_preamble; }
    bool hasHeader() const { return !m_header.isEmpty(); }
    const QStringList &header() const { return m_header; }
    int columnCount() const { return m_columns; }
    // The first value of the column that is not empty, for the user to see
    // what it holds.
    QString sample(int column) const;
    // The number of rows of the table (header aside), read or not.
    int rowCount() const { return int(m_records.size()); }

    // The choices, found or made by the user.
    Role role(int column) const { return m_roles.value(column, Role::Ignore); }
    const QList<Role> &roles() const { return m_roles; }
    DateOrder dateOrder() const { return m_dateOrder; }
    Decimal decimal() const { return m_decimal; }
    // The thousands mark the amounts use, when any does.
    QChar thousands() const { return m_thousands; }
    // Both readings fitted every row: the user's locale decided.
    bool dateOrderFromLocale() const { return m_dateOrderFromLocale; }
    bool decimalFromLocale() const { return m_decimalFromLocale; }

    // Changes apply at once: rows() and rejected() are read afresh. A date
    // order or decimal mark set here stays; one not set is decided again
    // over the rows when a column's role changes.
    void setRole(int column, Role role);
    void setDateOrder(DateOrder order);
    void setDecimal(Decimal decimal);
    // All choices at once, as a remembered profile holds them; roles of
    // another number of columns are not taken.
    void choose(const QList<Role> &roles, DateOrder order, Decimal decimal);

    // What the choices lack to read a statement: "Choose the column of the
    // dates." Empty when they read.
    QString missing() const;

    // The rows that read, in the file's order, and those that do not, in
    // the order of their lines.
    const QList<Row> &rows() const { return m_rows; }
    const QList<Rejected> &rejected() const { return m_rejected; }

    // The statement: one account with the rows that read. The ledger
    // balance is the running balance after the latest row, when the balance
    // column's steps are the amounts (the file's order may be either way);
    // otherwise there is none.
    Statement statement() const;

    // The rejected rows as a file for the user: each row's line, reason and
    // text.
    QByteArray rejectedText() const;

private:
    struct Record {
        int line = 0;
        QStringList cells;
        QString text;
        QString fault; // set when the record cannot be a row at all
    };

    void decideRoles();
    void decideDateOrder();
    void decideDecimal();
    void apply();
    std::optional<Cents> amount(const QString &cell) const;

    QString m_path;
    QString m_encoding;
    QChar m_separator;
    int m_preamble = 0;
    QStringList m_preambleText;
    QStringList m_header;
    int m_columns = 0;
    QList<Record> m_records;
    QLocale m_locale;
    QDate m_reference;

    QList<Role> m_roles;
    DateOrder m_dateOrder = DateOrder::MonthDayYear;
    Decimal m_decimal = Decimal::Period;
    QChar m_thousands;
    bool m_dateOrderChosen = false, m_decimalChosen = false;
    bool m_dateOrderFromLocale = false, m_decimalFromLocale = false;

    QList<Row> m_rows;
    QList<Rejected> m_rejected;
};

// The user's choices per layout of CSV file (per header row, or per number
// of columns and separator when there is none), so that the next file of
// the same bank goes straight through. Kept in a file of their own in the
// user's settings folder, written through the safe save and read strictly:
// a damaged file is reported, and never written over unread.
class CsvProfiles
{
public:
    struct Profile {
        QChar separator;
        QStringList header; // empty when the layout has no header row
        int columns = 0;
        QList<CsvReading::Role> roles;
        CsvReading::DateOrder dateOrder = CsvReading::DateOrder::DayMonthYear;
        CsvReading::Decimal decimal = CsvReading::Decimal::Period;
        bool previewAlways = false;
    };

    // ~/.config/Vantrel/csv-profiles.json
    static QString defaultPath();
    explicit CsvProfiles(QString path = defaultPath());

    const QString &path() const { return m_path; }
    // Reads the file; a missing file holds no profile. Fails, naming the
    // file and the fault, on a damaged one.
    Result load();
    const QList<Profile> &profiles() const { return m_profiles; }

    // The profile of the reading's layout; nullptr when it was not seen.
    const Profile *find(const CsvReading &reading) const;

    // Remembers the reading's choices for its layout (with whether its
    // preview is to be shown every time), and writes the file. The file is
    // read afresh first; one that cannot be read whole is left as it is, and
    // nothing is remembered.
    Result remember(const CsvReading &reading, bool previewAlways);

    // For the import: the CSV statement just read is read again as the
    // remembered profile of its layout says. It goes straight to matching
    // when its layout is known, its preview is not wanted every time, and
    // every row reads; other kinds of statement always do. A profiles file
    // that cannot be read counts as none.
    struct Remembered {
        bool straight = true;
        bool previewAlways = false; // as the layout's profile says
    };
    static Remembered readAsRemembered(StatementReader::Read &read, const QString &path = defaultPath());

private:
    QString m_path;
    QList<Profile> m_profiles;
};
