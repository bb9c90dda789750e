#pragma once

#include "register/logic/statementcsv.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QLocale>

class CommandButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QTableView;

// The rows of a CSV reading as they will be imported: the file's line, the
// date, the check number, payee and memo, the amount and the balance.
class CsvPreviewRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Line, Date, Check, Payee, Amount, Balance, ColumnCount };

    CsvPreviewRows(const CsvReading &reading, const QLocale &locale, QObject *parent = nullptr);
    // The reading was applied again.
    void reset();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CsvReading &m_reading;
    QLocale m_locale;
};

// "Read CSV Statement" ("frmImportCsv"): how a CSV statement of a layout not
// seen before was read, for the user to look at and change before its rows
// meet the register. Shows what was found (encoding, separator, lines
// before the table, header), what each column was taken for with a box per
// column to change it ("cboColumn1", "cboColumn2", ...), the date order and
// decimal mark ("cboDateOrder", "cboDecimal"), the rows as read
// ("tblPreview"), and the rows that cannot be read with their line and
// reason ("lstRejected"; "cmdSaveRejected" writes them to a file). Every
// change reads the rows again at once.
//
// "&Continue" ("cmdContinue") accepts the dialog: the caller remembers the
// reading for the layout and imports it; "Cancel" ("cmdCancel") or Esc
// changes nothing. "chkPreviewAlways": this window is shown for the layout's
// every file, not only the first.
class CsvPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    static const QString Title; // "Read CSV Statement"

    CsvPreviewDialog(CsvReading reading, bool previewAlways, QWidget *parent = nullptr);

    const CsvReading &reading() const { return m_reading; }
    bool previewAlways() const;

    QComboBox *columnBox(int column) const { return m_columns.value(column); }
    QTableView *preview() const { return m_preview; }

    // "&Save Rejected Rows...": asks for a file and writes the rejected rows
    // into it, each with its line and reason.
    void saveRejected();

private:
    void refresh();

    CsvReading m_reading;
    CsvPreviewRows *m_rows = nullptr;
    QLabel *m_lblFound = nullptr;   // "lblFound": what the file is and what was decided
    QLabel *m_lblMissing = nullptr; // "lblMissing": what the choices lack
    QList<QComboBox *> m_columns;
    QComboBox *m_cboDateOrder = nullptr;
    QComboBox *m_cboDecimal = nullptr;
    QTableView *m_preview = nullptr;
    QLabel *m_lblRejected = nullptr;
    QListWidget *m_lstRejected = nullptr;
    CommandButton *m_cmdSaveRejected = nullptr;
    QCheckBox *m_chkPreviewAlways = nullptr;
    CommandButton *m_cmdContinue = nullptr;
    CommandButton *m_cmdCancel = nullptr;
};
