/*
 * A modal window lists the differences between two versions of a register page, row by row, and
 * lets the user choose which version of each goes into a merged page. start() compares the
 * versions into m_rows, and fill() makes one model row for each compared row. showRow() writes a
 * row's kind, outcome and bold marks, and showSummary() recounts differences and merges again
 * after every choice. The take buttons set Row::take for the chosen rows. apply() passes the
 * merged page to m_applyMerged and unloads the window only when that succeeds.
 */
#include "register/gui/comparewindow.h"

#include "platform/gui/messagebox.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

using namespace PageCompare;

CompareWindow::CompareWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(tr("Compare Pages"));
    setWindowModality(Qt::ApplicationModal);
    build();
    // Over the register, as wide as a page's two versions need, and whole
    // on the screen however large its text.
    const App *running = App::current();
    centreWindow(16500, 8400, running ? running->frame() : nullptr);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The size is capped at nine tenths of the available area, then the window is moved to lie
        // wholly inside it: in an area 1000 wide, a window 1200 wide becomes 900.
        QRect place(pos(), size().boundedTo(area.size() * 9 / 10));
        place.moveCenter(geometry().center());
        // std::clamp needs the low bound to stay below the high one, which holds because the
        // window is at most nine tenths of the area.
        place.moveLeft(std::clamp(place.left(), area.left(), area.right() - place.width()));
        place.moveTop(std::clamp(place.top(), area.top(), area.bottom() - place.height()));
        resize(place.size());
        move(place.topLeft());
    }
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::build()
{
    // Sets the object name and the accessible name, and returns the widget with its own type, so
    // each creation below fits in one statement.
    auto named = [](auto *widget, const char *name, const QString &accessible) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setAccessibleName(accessible);
        return widget;
    };
    m_versionsLabel = named(new QLabel(this), "lblVersions", tr("The versions compared"));
    m_versionsLabel->setWordWrap(true);
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({tr("Difference"), tr("Mine"), tr("Theirs"), tr("Merged page")});
    m_list = named(new QTreeView(this), "lstCompare", tr("Differences"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAllColumnsShowFocus(true);
    QHeaderView *header = m_list->header();
    header->setStretchLastSection(false);
    // Only the two version columns stretch; the difference and result columns get a fixed width
    // just below.
    header->setSectionResizeMode(MineColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(TheirsColumn, QHeaderView::Stretch);
    const QFontMetrics metrics = m_list->fontMetrics();
    // Each fixed column is as wide as its header or the widest of three sample words it shows,
    // plus four average characters of room.
    for (int c : {int(DifferenceColumn), int(ResultColumn)}) {
        int width = metrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString());
        for (const QString &sample : {tr("Only theirs"), tr("Left out"), tr("Changed")})
            width = std::max(width, metrics.horizontalAdvance(sample));
        header->resizeSection(c, width + 4 * metrics.averageCharWidth());
    }
    auto *listLabel = new QLabel(tr("Lines that &differ:"), this);
    listLabel->setBuddy(m_list);

    m_showSame = named(new QCheckBox(tr("&Show lines that are the same"), this), "chkShowSame",
                       tr("Show lines that are the same"));
    m_summary = named(new QLabel(this), "lblSummary", tr("Summary"));
    m_takeMine = named(new QPushButton(tr("Take &Mine"), this), "cmdTakeMine", tr("Take Mine"));
    m_takeTheirs = named(new QPushButton(tr("Take &Theirs"), this), "cmdTakeTheirs", tr("Take Theirs"));
    m_takeAll = named(new QPushButton(tr("Take A&ll Theirs"), this), "cmdTakeAllTheirs", tr("Take All Theirs"));
    m_apply = named(new QPushButton(tr("&Apply"), this), "cmdApply", tr("Apply"));
    m_cancel = named(new QPushButton(tr("Cancel"), this), "cmdCancel", tr("Cancel"));
    setCancelButton(m_cancel);

    auto *takes = new QHBoxLayout;
    takes->addWidget(m_takeMine);
    takes->addWidget(m_takeTheirs);
    takes->addWidget(m_takeAll);
    takes->addStretch(1);
    takes->addWidget(m_showSame);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(m_apply);
    bottom->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_versionsLabel);
    layout->addWidget(listLabel);
    layout->addWidget(m_list, 1);
    layout->addLayout(takes);
    layout->addLayout(bottom);
    setTabOrder(m_list, m_takeMine);
    setTabOrder(m_takeMine, m_takeTheirs);
    setTabOrder(m_takeTheirs, m_takeAll);
    setTabOrder(m_takeAll, m_showSame);
    setTabOrder(m_showSame, m_apply);
    setTabOrder(m_apply, m_cancel);

    connect(m_takeMine, &QPushButton::clicked, this, &CompareWindow::takeMine);
    connect(m_takeTheirs, &QPushButton::clicked, this, &CompareWindow::takeTheirs);
    connect(m_takeAll, &QPushButton::clicked, this, &CompareWindow::takeAllTheirs);
    connect(m_apply, &QPushButton::clicked, this, &CompareWindow::apply);
    // Cancel unloads the window without merging anything.
    connect(m_cancel, &QPushButton::clicked, this, [this] { app().unload(id()); });
    connect(m_showSame, &QCheckBox::toggled, this, &CompareWindow::showSame);
}

void CompareWindow::start(const Versions &versions, const QLocale &locale)
{
    // Sets the versions and the locale that merged() and the row texts rely on, then compares the
    // versions and fills the list.
    m_versions = versions;
    m_locale = locale;
    m_rows = compare(versions.mine, versions.theirs, locale);
    m_versionsLabel->setText(tr("Mine: %1.\nTheirs: %2.").arg(versions.mine.name, versions.theirs.name));
    fill();
    m_list->setFocus();
}

QString CompareWindow::lineText(const Side &side, const Row &row, bool mine) const
{
    const auto cell = [&](int n) { return side.texts[n]; };
    // Opening-balance and header rows read fixed cells of the side. A line row reads that side's
    // line number, where 0 means the line is missing on that side and gives an empty cell.
    switch (row.part) {
    case Part::OpeningBalance: return tr("Opening balance: %1").arg(cell(LineMap::OpeningBalance));
    case Part::Headers: {
        QStringList headers;
        for (int n : LineMap::HeaderTabOrder)
            headers << cell(n).simplified();
        return tr("Column headers: %1").arg(headers.join(QStringLiteral(" | ")));
    }
    case Part::Line: break;
    }
    const int line = mine ? row.mine : row.theirs;
    if (line == 0)
        return QString();
    // Each column is simplified, so runs of blanks and line breaks read as one space.
    const auto text = [&](LineMap::Column c) { return cell(LineMap::cell(line, c)).simplified(); };
    QStringList parts;
    for (LineMap::Column c : {LineMap::Check, LineMap::Date, LineMap::Description}) {
        if (!text(c).isEmpty())
            parts << text(c);
    }
    if (!text(LineMap::Payment).isEmpty())
        parts << tr("payment %1").arg(text(LineMap::Payment));
    if (!text(LineMap::Deposit).isEmpty())
        parts << tr("deposit %1").arg(text(LineMap::Deposit));
    // marks is indexed directly by line number.
    const LineMark &mark = side.marks[std::size_t(line)];
    if (mark.state == LineMark::State::Cleared)
        parts << tr("cleared");
    else if (mark.state == LineMark::State::Reconciled)
        parts << tr("reconciled");
    // A line whose columns are all blank and which has no mark shows "(empty)", unlike an absent
    // line, which shows nothing.
    if (parts.isEmpty())
        parts << tr("(empty)");
    return tr("Line %1: %2").arg(line).arg(parts.join(QStringLiteral(", ")));
}

void CompareWindow::fill()
{
    // The model is rebuilt from m_rows, so model row r always stands for m_rows[r]; showRow(),
    // showSame() and take() rely on that.
    m_model->removeRows(0, m_model->rowCount());
    for (const Row &row : std::as_const(m_rows)) {
        QList<QStandardItem *> items;
        for (int c = 0; c < ColumnCount; ++c)
            items << new QStandardItem;
        items[MineColumn]->setText(lineText(m_versions.mine, row, true));
        items[TheirsColumn]->setText(lineText(m_versions.theirs, row, false));
        for (QStandardItem *item : items)
            item->setToolTip(items[MineColumn]->text() + u'\n' + items[TheirsColumn]->text());
        m_model->appendRow(items);
    }
    for (int r = 0; r < m_rows.size(); ++r)
        showRow(r);
    showSame();
    // The first difference is the current row.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].isDifference()) {
            // When no row differs, no row is made current.
            m_list->selectionModel()->setCurrentIndex(m_model->index(r, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
    }
    showSummary();
}

void CompareWindow::showRow(int r)
{
    const Row &row = m_rows[r];
    // Any take other than Theirs counts as mine.
    const bool theirs = row.take == Take::Theirs;
    QString kind, result;
    switch (row.kind) {
    // A row that is the same has no result text.
    case PageCompare::Kind::Same: kind = tr("Same"); break;
    case PageCompare::Kind::OnlyMine:
        kind = tr("Only mine");
        result = theirs ? tr("Left out") : tr("Kept");
        break;
    case PageCompare::Kind::OnlyTheirs:
        kind = tr("Only theirs");
        result = theirs ? tr("Added") : tr("Left out");
        break;
    case PageCompare::Kind::Changed:
        kind = tr("Changed");
        result = theirs ? tr("Theirs") : tr("Mine");
        break;
    }
    m_model->item(r, DifferenceColumn)->setText(kind);
    m_model->item(r, ResultColumn)->setText(result);
    // The version that goes into the merged page, in bold.
    const bool mineTaken = row.kind == PageCompare::Kind::Same || (row.kind == PageCompare::Kind::OnlyMine && !theirs)
        || (row.kind == PageCompare::Kind::Changed && !theirs);
    const bool theirsTaken = (row.kind == PageCompare::Kind::OnlyTheirs || row.kind == PageCompare::Kind::Changed)
        && theirs;
    // The mine column is bold only for a difference, so rows that are the same stay plain although
    // they come from mine.
    for (auto [column, taken] :
         {std::pair{int(MineColumn), mineTaken && row.isDifference()}, std::pair{int(TheirsColumn), theirsTaken}}) {
        QFont font = m_list->font();
        font.setBold(taken);
        m_model->item(r, column)->setFont(font);
    }
}

void CompareWindow::showSame()
{
    // Differences are always shown; rows that are the same follow the check box.
    for (int r = 0; r < m_rows.size(); ++r)
        m_list->setRowHidden(r, QModelIndex(), !m_rows[r].isDifference() && !m_showSame->isChecked());
}

Merged CompareWindow::merged() const
{
    return merge(m_versions.mine, m_versions.theirs, m_rows, m_locale);
}

void CompareWindow::showSummary()
{
    // The count and the merge are redone on every call, so the summary and Apply follow every
    // take.
    const qsizetype differences = std::count_if(m_rows.begin(), m_rows.end(),
                                                [](const Row &r) { return r.isDifference(); });
    const Merged page = merged();
    QString text = differences == 0 ? tr("The two versions are the same.")
        : differences == 1          ? tr("1 difference.")
                                    : tr("%1 differences.").arg(m_locale.toString(differences));
    // While the merged page has more lines than LineMap::LineCount, Apply stays disabled until
    // some rows are left out.
    if (!page.fits())
        text += u' '
            + tr("The merged page needs %1 lines, more than the %2 a page holds: leave some out.")
                  .arg(m_locale.toString(page.lines), m_locale.toString(LineMap::LineCount));
    else
        text += u' ' + tr("The merged page has %1 lines.").arg(m_locale.toString(page.lines));
    m_summary->setText(text);
    m_apply->setEnabled(page.fits());
}

QList<int> CompareWindow::chosenRows() const
{
    // The selected rows, or the current row alone when nothing is selected; empty when there is
    // neither.
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && m_list->currentIndex().isValid())
        rows << m_list->currentIndex().row();
    return rows;
}

void CompareWindow::take(const QList<int> &rows, Take take)
{
    for (int r : rows) {
        // Indices out of range and rows that are the same are skipped, so Take All Theirs changes
        // only differences.
        if (r < 0 || r >= m_rows.size() || !m_rows[r].isDifference())
            continue;
        m_rows[r].take = take;
        showRow(r);
    }
    showSummary();
}

void CompareWindow::takeMine()
{
    take(chosenRows(), Take::Mine);
}

void CompareWindow::takeTheirs()
{
    take(chosenRows(), Take::Theirs);
}

void CompareWindow::takeAllTheirs()
{
    // Every index from 0 to the row count less one; take() passes over the rows that are the same.
    QList<int> all(m_rows.size());
    std::iota(all.begin(), all.end(), 0);
    take(all, Take::Theirs);
}

void CompareWindow::apply()
{
    const Merged page = merged();
    // Nothing is applied while the merged page does not fit.
    if (!page.fits())
        return;
    // With no callback set, the result is a failure without a message, so the window stays open
    // and shows nothing. A failure with a message shows it in a warning box.
    const Result applied = m_applyMerged ? m_applyMerged(m_versions, page) : Result::failure(QString());
    if (!applied) {
        if (!applied.error.isEmpty())
            MessageBox::show(this, applied.error, MessageBox::appTitle(), MessageBox::Icon::Warning);
        return;
    }
    // Only a successful apply unloads the window.
    app().unload(id());
}
