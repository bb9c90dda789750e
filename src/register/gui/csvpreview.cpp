/*
 * Shows how a CSV statement was read and lets the user change it before import: what each column
 * is taken for, the date order and the decimal mark. Every change is applied to the dialog's own
 * CsvReading, and then refresh() sets every box from that reading, resets the table model and
 * rewrites the labels. CsvPreviewRows keeps no rows of its own: it holds a reference to the
 * dialog's reading and reads it on each request. "Continue" is enabled only when the reading lacks
 * nothing and at least one row reads. The rejected rows can be written to a text file.
 */
#include "register/gui/csvpreview.h"

#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "platform/logic/safefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

const QString CsvPreviewDialog::Title = QStringLiteral("Read CSV Statement");

// ------------------------------------------------------------ CsvPreviewRows

CsvPreviewRows::CsvPreviewRows(const CsvReading &reading, const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_reading(reading)
    , m_locale(locale)
{ }

// Nothing happens between begin and end because the reading was already changed in place. The
// reset makes every attached view drop its cached row count and cells and ask rowCount() and
// data() again.
void CsvPreviewRows::reset()
{
    beginResetModel();
    endResetModel();
}

// A flat table: only the invisible root has children, one per row read. Rejected rows are not
// counted here.
int CsvPreviewRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_reading.rows().size());
}

int CsvPreviewRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CsvPreviewRows::data(const QModelIndex &index, int role) const
{
    // The row is checked against the reading as it is now, so an index past its end gives an empty
    // value rather than a read past the list.
    if (!index.isValid() || index.row() >= m_reading.rows().size())
        return {};
    // The line number, amount and balance are right-aligned, and the rest is left-aligned.
    // Alignment is answered before the role filter below, so it holds for every cell.
    if (role == Qt::TextAlignmentRole)
        return index.column() == Amount || index.column() == Balance || index.column() == Line
            ? int(Qt::AlignRight | Qt::AlignVCenter)
            : int(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the shown text and the text for assistive tools carry the cell's words. Every other
    // role is left to the view's defaults.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const CsvReading::Row &row = m_reading.rows()[index.row()];
    const StatementTransaction &t = row.transaction;
    switch (Column(index.column())) {
    case Line: return row.line;
    case Date: return Clock::shortDateText(t.date, m_locale);
    case Check: return t.checkNumber;
    // Payee and memo share one column. For example, "Shop" and "Card 12" give "Shop / Card 12". An
    // empty payee gives the memo alone, and an empty memo gives the payee alone.
    case Payee:
        if (t.memo.isEmpty())
            return t.payee;
        return t.payee.isEmpty() ? t.memo : t.payee + QStringLiteral(" / ") + t.memo;
    case Amount: return t.amount.toString();
    // A row without a balance shows an empty cell.
    case Balance: return row.balance ? row.balance->toString() : QString();
    // Not a real column. It is listed only so the switch names every enumerator, and it falls
    // through to the empty value.
    case ColumnCount: break;
    }
    return {};
}

QVariant CsvPreviewRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has titles. The dialog hides the vertical one.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case Line: return tr("Line");
    case Date: return tr("Date");
    case Check: return tr("Check No.");
    case Payee: return tr("Payee / Memo");
    case Amount: return tr("Amount");
    case Balance: return tr("Balance");
    case ColumnCount: break;
    }
    return {};
}

// ------------------------------------------------------------ CsvPreviewDialog

namespace {

// The four usual separators are named for the sentence in lblFound. Any other character is shown
// as itself, so ':' gives ":".
QString separatorText(QChar separator)
{
    switch (separator.unicode()) {
    case u',': return CsvPreviewDialog::tr("commas");
    case u';': return CsvPreviewDialog::tr("semicolons");
    case u'\t': return CsvPreviewDialog::tr("tabs");
    case u'|': return CsvPreviewDialog::tr("bars (|)");
    default: break;
    }
    return QString(separator);
}

// A cell's text as a label shows it: on one line, cut after 30 characters.
QString shortText(const QString &text)
{
    // simplified() turns every run of spaces, tabs and line breaks into one space and trims both
    // ends.
    QString t = text.simplified();
    // A 40-character text keeps its first 29 characters plus the ellipsis, 30 in all. A text of
    // exactly 30 stays whole.
    if (t.size() > 30)
        t = t.left(29) + u'\u2026';
    return t;
}

} // namespace

// The reading is moved into m_reading. The model and every lambda below refer to that member, so
// it must live as long as the dialog.
CsvPreviewDialog::CsvPreviewDialog(CsvReading reading, bool previewAlways, QWidget *parent)
    : QDialog(parent)
    , m_reading(std::move(reading))
{
    setObjectName(QStringLiteral("frmImportCsv"));
    setWindowTitle(tr("Read CSV Statement"));
    setModal(true);

    m_lblFound = new QLabel(this);
    m_lblFound->setObjectName(QStringLiteral("lblFound"));
    m_lblFound->setWordWrap(true);
    // Selectable, so the user can copy the file's description.
    m_lblFound->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // One box per column of the file: its title and a value, and what it is
    // taken for.
    auto *columnsBox = new QGroupBox(tr("What each column holds"), this);
    columnsBox->setObjectName(QStringLiteral("fraColumns"));
    auto *columnsArea = new QScrollArea(columnsBox);
    columnsArea->setObjectName(QStringLiteral("scrColumns"));
    columnsArea->setWidgetResizable(true);
    columnsArea->setFrameShape(QFrame::NoFrame);
    columnsArea->setFocusPolicy(Qt::NoFocus); // the boxes in it take the focus
    // With the panel resizable and no horizontal scroll bar, the panel is held to the area's
    // width. The "holds" labels below must be able to shrink for that to work.
    columnsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *columnsPanel = new QWidget(columnsArea);
    auto *columnsGrid = new QGridLayout(columnsPanel);
    columnsGrid->setContentsMargins(0, 0, 0, 0);
    // One row of label, box and description for each column of the file, numbered from 1 for the
    // user.
    for (int c = 0; c < m_reading.columnCount(); ++c) {
        // A title appears only when the file has a header. QStringList::value() gives an empty
        // string when the header is shorter than the row, so such a column has no title.
        const QString title = m_reading.hasHeader() ? shortText(m_reading.header().value(c)) : QString();
        const QString sample = shortText(m_reading.sample(c));
        auto *label = new QLabel(tr("Column %1:").arg(c + 1), columnsPanel);
        label->setObjectName(QStringLiteral("lblColumn%1").arg(c + 1));
        auto *box = new QComboBox(columnsPanel);
        box->setObjectName(QStringLiteral("cboColumn%1").arg(c + 1));
        // For example, column 2 titled "Amount" is announced as "Column 2, Amount".
        box->setAccessibleName(title.isEmpty() ? tr("Column %1").arg(c + 1)
                                               : tr("Column %1, %2").arg(c + 1).arg(title));
        // Every box offers every role, with the role's number as item data. refresh() finds the
        // item by that data, not by position.
        for (int r = 0; r < CsvReading::kRoleCount; ++r)
            box->addItem(CsvReading::roleText(CsvReading::Role(r)), r);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label->setBuddy(box);
        // What the column is called and what it holds, for the user to see.
        QStringList about;
        // For example, title "Amount" with sample "12.50" gives “Amount” as “12.50”. A sample
        // equal to its title is left out, and a column with neither gets an empty label.
        if (!title.isEmpty())
            about << QStringLiteral("\u201C%1\u201D").arg(title);
        if (!sample.isEmpty() && sample != title)
            about << tr("as %1").arg(QStringLiteral("\u201C%1\u201D").arg(sample));
        auto *holds = new QLabel(about.join(u' '), columnsPanel);
        holds->setObjectName(QStringLiteral("lblHolds%1").arg(c + 1));
        // A minimum width of 1 lets the label be narrower than its text. The long description is
        // then cut off instead of widening the panel past the scroll area.
        holds->setMinimumWidth(1);
        box->setAccessibleDescription(holds->text());
        columnsGrid->addWidget(label, c, 0);
        columnsGrid->addWidget(box, c, 1);
        columnsGrid->addWidget(holds, c, 2);
        m_columns.append(box);
        // activated is emitted only for the user's own choice, not for setCurrentIndex(), so the
        // refresh() that follows cannot call back here. The column index and box are captured by
        // value for each box.
        connect(box, &QComboBox::activated, this, [this, c, box](int index) {
            // The item data, not the row in the list, gives the role. refresh() then sets every
            // box from the reading rather than keeping the one just picked.
            m_reading.setRole(c, CsvReading::Role(box->itemData(index).toInt()));
            refresh();
        });
    }
    // The description column takes the spare width. A stretching row after the last one keeps the
    // rows at the top when the area is taller than they are.
    columnsGrid->setColumnStretch(2, 1);
    columnsGrid->setRowStretch(m_reading.columnCount(), 1);
    columnsArea->setWidget(columnsPanel);
    auto *columnsLayout = new QVBoxLayout(columnsBox);
    columnsLayout->addWidget(columnsArea);

    auto *readingBox = new QGroupBox(tr("Dates and amounts"), this);
    readingBox->setObjectName(QStringLiteral("fraReading"));
    auto *lblDateOrder = new QLabel(tr("&Date order:"), readingBox);
    m_cboDateOrder = new QComboBox(readingBox);
    m_cboDateOrder->setObjectName(QStringLiteral("cboDateOrder"));
    m_cboDateOrder->setAccessibleName(tr("Date order"));
    // The three orders, each stored with its enum value, so refresh() can find the current one
    // with findData().
    for (CsvReading::DateOrder o : {CsvReading::DateOrder::DayMonthYear, CsvReading::DateOrder::MonthDayYear,
                                    CsvReading::DateOrder::YearMonthDay})
        m_cboDateOrder->addItem(CsvReading::dateOrderText(o), int(o));
    lblDateOrder->setBuddy(m_cboDateOrder);
    auto *lblDecimal = new QLabel(tr("Decimal &mark:"), readingBox);
    m_cboDecimal = new QComboBox(readingBox);
    m_cboDecimal->setObjectName(QStringLiteral("cboDecimal"));
    m_cboDecimal->setAccessibleName(tr("Decimal mark"));
    for (CsvReading::Decimal d : {CsvReading::Decimal::Period, CsvReading::Decimal::Comma})
        m_cboDecimal->addItem(CsvReading::decimalText(d), int(d));
    lblDecimal->setBuddy(m_cboDecimal);
    auto *readingGrid = new QGridLayout(readingBox);
    readingGrid->addWidget(lblDateOrder, 0, 0);
    readingGrid->addWidget(m_cboDateOrder, 0, 1);
    readingGrid->addWidget(lblDecimal, 1, 0);
    readingGrid->addWidget(m_cboDecimal, 1, 1);
    readingGrid->setRowStretch(2, 1);
    // Same pattern as the column boxes: change the reading, then show everything again from it.
    connect(m_cboDateOrder, &QComboBox::activated, this, [this](int index) {
        m_reading.setDateOrder(CsvReading::DateOrder(m_cboDateOrder->itemData(index).toInt()));
        refresh();
    });
    connect(m_cboDecimal, &QComboBox::activated, this, [this](int index) {
        m_reading.setDecimal(CsvReading::Decimal(m_cboDecimal->itemData(index).toInt()));
        refresh();
    });

    auto *lblPreview = new QLabel(tr("&Rows as read:"), this);
    m_preview = new QTableView(this);
    m_preview->setObjectName(QStringLiteral("tblPreview"));
    m_preview->setAccessibleName(tr("Rows as read"));
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of moving from cell to cell.
    m_preview->setTabKeyNavigation(false);
    m_preview->verticalHeader()->hide();
    // The model gets a reference to m_reading, the member, and the default locale. The date
    // column's width below is measured with the same locale.
    m_rows = new CsvPreviewRows(m_reading, QLocale(), this);
    m_preview->setModel(m_rows);
    lblPreview->setBuddy(m_preview);
    {
        const QFontMetrics metrics(m_preview->font());
        // Each fixed column is as wide as a sample text in the table's font, plus 16 pixels for
        // padding and margins.
        const auto width = [&metrics](const QString &sample) { return metrics.horizontalAdvance(sample) + 16; };
        QHeaderView *header = m_preview->horizontalHeader();
        header->resizeSection(CsvPreviewRows::Line, width(QStringLiteral("00000")));
        // A date with a two-digit day and month, in the locale's short form, plus one spare
        // digit's width.
        header->resizeSection(CsvPreviewRows::Date,
                              width(Clock::shortDateText(QDate(2026, 12, 28), QLocale()) + QStringLiteral("0")));
        header->resizeSection(CsvPreviewRows::Check, width(tr("Check No.")));
        header->resizeSection(CsvPreviewRows::Amount, width(QStringLiteral("-000000.00")));
        header->resizeSection(CsvPreviewRows::Balance, width(QStringLiteral("-000000.00")));
        // Payee and memo take whatever width the fixed columns leave.
        header->setSectionResizeMode(CsvPreviewRows::Payee, QHeaderView::Stretch);
        m_preview->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    }

    m_lblRejected = new QLabel(this);
    m_lblRejected->setObjectName(QStringLiteral("lblRejected"));
    m_lstRejected = new QListWidget(this);
    m_lstRejected->setObjectName(QStringLiteral("lstRejected"));
    m_lstRejected->setAccessibleName(tr("Rows that cannot be read"));
    m_lblRejected->setBuddy(m_lstRejected);
    m_cmdSaveRejected = new CommandButton(tr("&Save Rejected Rows..."), this);
    m_cmdSaveRejected->setObjectName(QStringLiteral("cmdSaveRejected"));
    connect(m_cmdSaveRejected, &QPushButton::clicked, this, &CsvPreviewDialog::saveRejected);

    m_lblMissing = new QLabel(this);
    m_lblMissing->setObjectName(QStringLiteral("lblMissing"));
    m_lblMissing->setWordWrap(true);

    m_chkPreviewAlways = new QCheckBox(tr("Show this window for &every file of this layout"), this);
    m_chkPreviewAlways->setObjectName(QStringLiteral("chkPreviewAlways"));
    m_chkPreviewAlways->setChecked(previewAlways);

    m_cmdContinue = new CommandButton(tr("&Continue"), this);
    m_cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    // Enter accepts the dialog, but only while refresh() leaves Continue enabled.
    m_cmdContinue->setDefault(true);
    m_cmdCancel = new CommandButton(tr("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_cmdContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    // The columns box gets three parts of the width and the date and decimal box one. Vertically,
    // the top row and the preview get three parts each and the rejected list one.
    top->addWidget(columnsBox, 3);
    top->addWidget(readingBox, 1);
    auto *rejectedRow = new QHBoxLayout;
    rejectedRow->addWidget(m_lblRejected, 1);
    rejectedRow->addWidget(m_cmdSaveRejected);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chkPreviewAlways);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdContinue);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblFound);
    layout->addLayout(top, 3);
    layout->addWidget(lblPreview);
    layout->addWidget(m_preview, 3);
    layout->addLayout(rejectedRow);
    layout->addWidget(m_lstRejected, 1);
    layout->addWidget(m_lblMissing);
    layout->addLayout(buttons);

    // Tab goes through the column boxes in file order. The last one is chained to the date order
    // box, and from there to the rest top to bottom. With no columns, the chain starts at the date
    // order box.
    QWidget *previous = nullptr;
    for (QComboBox *box : std::as_const(m_columns)) {
        if (previous)
            setTabOrder(previous, box);
        previous = box;
    }
    for (QWidget *w : {static_cast<QWidget *>(m_cboDateOrder), static_cast<QWidget *>(m_cboDecimal),
                       static_cast<QWidget *>(m_preview), static_cast<QWidget *>(m_lstRejected),
                       static_cast<QWidget *>(m_cmdSaveRejected), static_cast<QWidget *>(m_chkPreviewAlways),
                       static_cast<QWidget *>(m_cmdContinue), static_cast<QWidget *>(m_cmdCancel)}) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }

    const QFontMetrics metrics(font());
    // At least 900 by 640 pixels, and larger with larger fonts. For example, an average character
    // width of 8 gives 1040 pixels.
    resize(std::max(900, metrics.averageCharWidth() * 130), std::max(640, metrics.height() * 42));
    // Filling everything before the first show makes the boxes, labels and Continue match the
    // reading from the start.
    refresh();
    if (!m_columns.isEmpty())
        m_columns.first()->setFocus(Qt::OtherFocusReason);
}

// Reads the tick as it is now. The dialog still exists after exec() returns, so this can be asked
// then.
bool CsvPreviewDialog::previewAlways() const
{
    return m_chkPreviewAlways->isChecked();
}

void CsvPreviewDialog::refresh()
{
    // The blockers keep setCurrentIndex() from emitting signals while the boxes are set from the
    // reading. If a value is not among the items, findData() gives -1 and the box shows nothing.
    for (int c = 0; c < m_columns.size(); ++c) {
        const QSignalBlocker blocker(m_columns[c]);
        m_columns[c]->setCurrentIndex(m_columns[c]->findData(int(m_reading.role(c))));
    }
    {
        const QSignalBlocker a(m_cboDateOrder), b(m_cboDecimal);
        m_cboDateOrder->setCurrentIndex(m_cboDateOrder->findData(int(m_reading.dateOrder())));
        m_cboDecimal->setCurrentIndex(m_cboDecimal->findData(int(m_reading.decimal())));
    }
    // Only after the boxes are set: the table then shows the rows of the reading as it is now.
    m_rows->reset();

    // What the file is, then what was left to the locale.
    QStringList found;
    // For example: "bank.csv: UTF-8, columns separated by semicolons, 2 lines above the table,
    // with a header row."
    QString about = tr("%1: %2, columns separated by %3")
                        .arg(QFileInfo(m_reading.path()).fileName(), m_reading.encoding(),
                             separatorText(m_reading.separator()));
    // Nothing is said when there are no lines above the table. One line uses the singular.
    const int above = m_reading.linesBeforeTable();
    if (above > 0)
        about += QStringLiteral(", ")
            + (above == 1 ? tr("1 line above the table") : tr("%1 lines above the table").arg(above));
    about += QStringLiteral(", ") + (m_reading.hasHeader() ? tr("with a header row.") : tr("without a header row."));
    found << about;
    const int read = int(m_reading.rows().size());
    const int rejected = int(m_reading.rejected().size());
    // For example, 12 rows read and 1 rejected gives "12 rows read, 1 cannot be read."
    found << (read == 1 ? tr("1 row read,") : tr("%1 rows read,").arg(read)) + u' '
            + (rejected == 1 ? tr("1 cannot be read.") : tr("%1 cannot be read.").arg(rejected));
    // These sentences appear only when the reading says it fell back on the locale.
    if (m_reading.dateOrderFromLocale())
        found << tr("Every date reads in more than one order: %1 was taken, as your locale writes dates.")
                     .arg(CsvReading::dateOrderText(m_reading.dateOrder()));
    if (m_reading.decimalFromLocale())
        found << tr("Every amount reads with either decimal mark: the %1 was taken, as your locale writes numbers.")
                     .arg(CsvReading::decimalText(m_reading.decimal()));
    m_lblFound->setText(found.join(u' '));

    // The list is rebuilt from scratch on every refresh, in the reading's order.
    m_lstRejected->clear();
    for (const CsvReading::Rejected &r : m_reading.rejected())
        m_lstRejected->addItem(tr("Line %1: %2").arg(r.line).arg(r.reason));
    m_lblRejected->setText(m_reading.rejected().isEmpty() ? tr("Rows that cannot be read: none.")
                                                          : tr("Rows that cannot be read:"));
    m_cmdSaveRejected->setEnabled(!m_reading.rejected().isEmpty());

    QString missing = m_reading.missing();
    // When nothing is missing but no row reads, this message keeps Continue disabled and tells the
    // user what to change. A non-empty missing() is shown as it is.
    if (missing.isEmpty() && m_reading.rows().isEmpty())
        missing = tr("No row reads as it is: change what the columns are taken for, the date order or the decimal "
                     "mark.");
    m_lblMissing->setText(missing);
    m_lblMissing->setVisible(!missing.isEmpty());
    // Continue requires an empty message, so it stays off whenever either case above applies.
    m_cmdContinue->setEnabled(missing.isEmpty());
}

void CsvPreviewDialog::saveRejected()
{
    // The button is disabled when there is nothing to save. This guard covers direct calls to this
    // public method.
    if (m_reading.rejected().isEmpty())
        return;
    const QFileInfo statement(m_reading.path());
    CommonDialog dialog;
    dialog.title = tr("Save Rejected Rows");
    dialog.filter = tr("Text files (*.txt)|*.txt|All files(*.*)|*.*");
    // The suggested file goes beside the statement, named after it. "march.csv" gives "march -
    // rejected rows.txt", and completeBaseName() keeps "a.b" from "a.b.csv".
    dialog.initialFolder = statement.absolutePath();
    dialog.fileName = statement.completeBaseName() + tr(" - rejected rows.txt");
    // A cancelled file dialog writes nothing.
    if (!dialog.showSave(this))
        return;
    // A failed write is reported with its error, and the dialog stays open with the reading
    // unchanged.
    const Result saved = SafeFile::write(dialog.fileName, m_reading.rejectedText());
    if (!saved)
        MessageBox::show(this, tr("The rejected rows were not saved. %1").arg(saved.error), windowTitle(),
                         MessageBox::Icon::Critical);
}
