/*
 * Lists the recurring occurrences that are due, lets the user change their amounts, and then
 * posts, skips or defers them. check() reads the record and fills the model. m_due holds one
 * occurrence for each model row, in the same order, and every removal keeps the two in step.
 * Posting and skipping first write the record through Recurring::update, and only then does
 * posting hand lines to m_link.postLines. The lines go with a callback that marks the rules again
 * on undo and redo. While an amount is being edited, AmountDelegate takes the Later button away as
 * the cancel button, so Esc closes only the editor.
 */
#include "register/gui/duewindow.h"

#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "platform/logic/number.h"
#include "register/logic/forecast.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using Recurring::Occurrence;
using Recurring::Rule;

// Tells the window while an amount is being edited: Esc then leaves the
// edit, not the window.
class DueWindow::AmountDelegate : public QStyledItemDelegate
{
public:
    AmountDelegate(QObject *parent, std::function<void(bool)> editing)
        : QStyledItemDelegate(parent)
        , m_editing(std::move(editing))
    { }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Opening an editor takes Later off as the cancel button, so Esc reaches the editor and
        // not the window.
        m_editing(true);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // Closing the editor, whether committed or not, makes Later the cancel button again.
        m_editing(false);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    std::function<void(bool)> m_editing;
};

namespace {

// Uses the folder of the page on screen when the link can report one with a non-empty path, and
// the documents folder otherwise.
QString folderOf(const RegisterLink &link)
{
    const QString page = link.onScreen ? link.onScreen().path : QString();
    return page.isEmpty() ? CommonDialog::documentsFolder() : QFileInfo(page).absolutePath();
}

// Identity is the rule plus its nominal date, with the amount ignored, so an amount the user
// edited can be matched to a freshly computed occurrence.
bool sameOccurrence(const Occurrence &a, const Occurrence &b)
{
    return a.ruleId == b.ruleId && a.nominal == b.nominal;
}

} // namespace

DueWindow::DueWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(tr("Due Lines"));
    const App *running = App::current();
    centreWindow(9000, 5400, running ? running->frame() : nullptr);

    m_lblDue = new QLabel(tr("These recurring lines are due. \"Post\" writes the chosen ones into the register, "
                             "\"Skip\" passes them over, \"Later\" asks again next time. To change an amount first, "
                             "double-click it or press F2."),
                          this);
    m_lblDue->setObjectName(QStringLiteral("lblDue"));
    m_lblDue->setWordWrap(true);

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lstDue"));
    m_list->setAccessibleName(tr("Due lines"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Only the amount column gets the delegate, because date and description items are made
    // read-only in fill().
    m_list->setItemDelegateForColumn(AmountColumn, new AmountDelegate(this, [this](bool on) { editing(on); }));
    m_list->installEventFilter(this);
    m_rows = new QStandardItemModel(0, 3, this);
    m_rows->setHorizontalHeaderLabels({tr("Date"), tr("Description"), tr("Amount")});
    m_list->setModel(m_rows);
    {
        const QFontMetrics metrics(m_list->font());
        QHeaderView *header = m_list->header();
        header->setStretchLastSection(false);
        // The date column is sized to a sample date written in the locale, plus 32 pixels of
        // padding.
        header->resizeSection(DateColumn,
                              metrics.horizontalAdvance(Clock::shortDateText(QDate(2026, 12, 28), m_locale)) + 32);
        header->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
        // With the last section not stretching, the description column takes whatever width the
        // date and amount columns leave.
        header->resizeSection(AmountColumn, metrics.horizontalAdvance(QStringLiteral("-000,000.00")) + 32);
    }
    // itemChanged also fires when fill() appends items and when onAmountEdited() rewrites a text;
    // m_filling filters those out, so only user edits are handled and the handler never calls
    // itself.
    connect(m_rows, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_filling && item->column() == AmountColumn)
            onAmountEdited(item->row());
    });

    auto button = [this](const QString &caption, const char *name, const QString &accessible) {
        auto *b = new CommandButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(accessible);
        return b;
    };
    m_postAll = button(tr("Post &All"), "cmdPostAll", tr("Post All"));
    m_post = button(tr("&Post"), "cmdPost", tr("Post"));
    m_skip = button(tr("&Skip"), "cmdSkip", tr("Skip"));
    m_later = button(tr("&Later"), "cmdLater", tr("Later"));
    // Esc and the close box act as Later. editing() swaps this out while an amount is being
    // edited.
    setCancelButton(m_later);

    auto *buttons = new QHBoxLayout;
    for (CommandButton *b : {m_postAll, m_post, m_skip})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_later);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblDue);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setTabOrder(m_list, m_postAll);
    setTabOrder(m_postAll, m_post);
    setTabOrder(m_post, m_skip);
    setTabOrder(m_skip, m_later);

    connect(m_postAll, &QPushButton::clicked, this, &DueWindow::postAll);
    connect(m_post, &QPushButton::clicked, this, &DueWindow::post);
    connect(m_skip, &QPushButton::clicked, this, &DueWindow::skip);
    connect(m_later, &QPushButton::clicked, this, &DueWindow::later);
}

DueWindow::~DueWindow() = default;

// A symbolic link whose target is missing still counts, because exists() is false for it; the read
// in check() then reports the problem.
bool DueWindow::worthALook(const RegisterLink &link)
{
    const QFileInfo file(Recurring::filePath(folderOf(link)));
    return file.exists() || file.isSymLink();
}

QString DueWindow::folder() const
{
    return folderOf(m_link);
}

// Messages need a parent before the window is shown, so they fall back to the active window and
// then to the main frame.
QWidget *DueWindow::dialogParent() const
{
    if (isVisible())
        return const_cast<DueWindow *>(this);
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return app().frame();
}

void DueWindow::editing(bool on)
{
    setCancelButton(on ? nullptr : m_later);
}

void DueWindow::check()
{
    const Recurring::Record record = Recurring::read(folder());
    // A read error leaves a visible window with its current rows, and unloads a window that was
    // never shown.
    if (!record.result) {
        MessageBox::show(dialogParent(), record.result.error, windowTitle(), MessageBox::Icon::Critical);
        if (!isVisible())
            app().unload(id());
        return;
    }
    // Due as of today. With nothing due, the window unloads without ever showing.
    QList<Occurrence> due = Recurring::due(record.rules, Clock::today());
    if (due.isEmpty()) {
        app().unload(id());
        return;
    }
    // Amounts already changed in the list stay changed.
    for (Occurrence &o : due) {
        const auto old = std::find_if(m_due.begin(), m_due.end(),
                                      [&](const Occurrence &d) { return sameOccurrence(d, o); });
        if (old != m_due.end())
            o.amount = old->amount;
    }
    fill(due);
    app().show(id());
    m_list->setFocus(Qt::OtherFocusReason);
    // The first row becomes current, so Post works at once on it through chosenRows().
    m_list->setCurrentIndex(m_rows->index(0, 0));
}

void DueWindow::fill(const QList<Occurrence> &due)
{
    m_filling = true;
    m_due = due;
    // The locale is refreshed here, and onAmountEdited parses with the same locale that wrote the
    // amount texts.
    m_locale = QLocale();
    m_rows->removeRows(0, m_rows->rowCount());
    for (const Occurrence &o : due) {
        auto *date = new QStandardItem(Clock::shortDateText(o.date, m_locale));
        auto *description = new QStandardItem(o.description);
        auto *amount = new QStandardItem(Forecast::amountText(o.amount, m_locale));
        date->setEditable(false);
        description->setEditable(false);
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_rows->appendRow({date, description, amount});
    }
    m_filling = false;
}

void DueWindow::onAmountEdited(int row)
{
    // Guards against a row with no matching occurrence.
    if (row < 0 || row >= m_due.size())
        return;
    Occurrence &o = m_due[row];
    QStandardItem *item = m_rows->item(row, AmountColumn);
    const QString text = item->text().trimmed();
    // The magnitude typed; a payment stays a payment.
    const Number::Reading reading = Number::read(text, m_locale);
    // The sign typed is dropped and the occurrence's own sign is kept. An old -12.50 with "20"
    // typed becomes -20.00, and so does "-20"; an old 30.00 with "-5" typed becomes 5.00.
    const std::optional<Cents> typed = Cents::fromDouble(reading.value < 0 ? -reading.value : reading.value);
    // An empty text, a text the reader does not accept as written, a value Cents cannot hold, or
    // zero all leave the amount as it was.
    const bool good = !text.isEmpty() && reading.asWritten && typed && *typed > Cents();
    if (good)
        o.amount = o.amount < Cents() ? typed->negated() : *typed;
    m_filling = true;
    // The text is always rewritten in canonical form. After a bad entry this puts the old amount
    // back; m_filling keeps the rewrite from reaching onAmountEdited again.
    item->setText(Forecast::amountText(o.amount, m_locale));
    m_filling = false;
    if (!good)
        MessageBox::show(this, tr("Type an amount greater than 0."), windowTitle(), MessageBox::Icon::Warning);
}

QList<int> DueWindow::chosenRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    // With nothing selected, the current row alone is taken. The result may still be empty.
    if (rows.isEmpty() && m_list->currentIndex().isValid())
        rows << m_list->currentIndex().row();
    // Ascending order matters, because postRows keeps the first rows that fit on the page.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DueWindow::postAll()
{
    QList<int> rows;
    for (int r = 0; r < m_due.size(); ++r)
        rows << r;
    postRows(rows);
}

void DueWindow::post()
{
    postRows(chosenRows());
}

void DueWindow::skip()
{
    skipRows(chosenRows());
}

void DueWindow::later()
{
    app().unload(id());
}

void DueWindow::postRows(const QList<int> &rows)
{
    // Nothing happens unless the link provides both callbacks.
    if (rows.isEmpty() || !m_link.freeLines || !m_link.postLines)
        return;
    const int room = m_link.freeLines();
    // Only as many rows as the page has free lines are taken. With 5 rows and room for 3, the
    // first 3 go through and the other 2 stay listed.
    const QList<int> fitting = rows.mid(0, room);
    QList<Occurrence> chosen;
    for (int r : fitting)
        chosen << m_due[r];
    // First what is done, then the lines: a record that cannot be written
    // posts nothing, and nothing posted is ever offered again.
    QList<Occurrence> posted;
    QList<int> postedRows, goneRows;
    const QString book = folder();
    if (!chosen.isEmpty()) {
        // Each chosen occurrence is checked against the rules as they are now in the file.
        // fitting[i] is the row of chosen[i].
        const Result recorded = Recurring::update(book, [&](QList<Rule> &rules) {
            for (qsizetype i = 0; i < chosen.size(); ++i) {
                const Occurrence &o = chosen[i];
                const auto rule = std::find_if(rules.begin(), rules.end(),
                                               [&](const Rule &r) { return r.id == o.ruleId; });
                // Deleted, or done meanwhile: it leaves the list unposted.
                if (rule == rules.end() || Recurring::isDone(*rule, o.nominal)) {
                    goneRows << fitting[i];
                    continue;
                }
                Recurring::markDone(*rule, o.nominal);
                posted << o;
                postedRows << fitting[i];
            }
        });
        // If the record cannot be written, no line is posted and no row is removed.
        if (!recorded) {
            MessageBox::show(dialogParent(), tr("Nothing was posted.\n\n") + recorded.error, windowTitle(),
                             MessageBox::Icon::Critical);
            return;
        }
    }
    if (!posted.isEmpty()) {
        QList<NewLine> lines;
        for (const Occurrence &o : posted) {
            NewLine line;
            line.date = o.date;
            line.description = o.description;
            line.amount = o.amount;
            line.nextCheckNumber = o.nextCheckNumber;
            lines << line;
        }
        // The undo of the lines takes them back in the record too: they are
        // due again.
        auto follow = [book, posted](bool undone) {
            const Result changed = Recurring::update(book, [&](QList<Rule> &rules) {
                for (const Occurrence &o : posted) {
                    for (Rule &rule : rules) {
                        if (rule.id != o.ruleId)
                            continue;
                        if (undone)
                            Recurring::markNotDone(rule, o.nominal);
                        else
                            Recurring::markDone(rule, o.nominal);
                    }
                }
            });
            if (changed)
                return changed;
            // The failure keeps the update's error and adds which way the record and the page now
            // disagree.
            return Result::failure(
                (undone ? QCoreApplication::translate("DueWindow",
                                                      "The lines were taken off the page, but the record of "
                                                      "recurring lines still counts them as posted.\n\n")
                        : QCoreApplication::translate("DueWindow",
                                                      "The lines are on the page again, but the record of "
                                                      "recurring lines does not count them as posted.\n\n"))
                + changed.error);
        };
        m_link.postLines(lines, follow);
    }
    const int waiting = int(rows.size() - fitting.size());
    // Posted rows and rows whose rule is gone are both removed, while rows beyond the page's room
    // stay for the next page.
    removeRows(postedRows + goneRows);
    if (waiting > 0)
        MessageBox::show(dialogParent(),
                         tr("The page on screen has no room for %1 of the lines. They wait here for the next page: "
                            "start it, then post them.")
                             .arg(waiting),
                         windowTitle(), MessageBox::Icon::Information);
}

// Occurrences whose rule no longer exists match nothing, but their rows are still removed on
// success.
void DueWindow::skipRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    const Result recorded = Recurring::update(folder(), [&](QList<Rule> &rules) {
        for (int r : rows) {
            for (Rule &rule : rules) {
                if (rule.id == m_due[r].ruleId)
                    Recurring::markDone(rule, m_due[r].nominal);
            }
        }
    });
    // On failure every row stays listed.
    if (!recorded) {
        MessageBox::show(dialogParent(), tr("Nothing was skipped.\n\n") + recorded.error, windowTitle(),
                         MessageBox::Icon::Critical);
        return;
    }
    removeRows(rows);
}

void DueWindow::removeRows(QList<int> rows)
{
    // Removing from the highest index down keeps the lower indices valid. Duplicates are dropped
    // because postRows may hand the same row in twice.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        m_due.removeAt(r);
        m_rows->removeRow(r);
    }
    if (m_due.isEmpty()) {
        app().unload(id());
        return;
    }
    // The new current row is the smallest index removed, clamped to the last row. With 4 rows and
    // rows 1 and 3 removed, the current row becomes 1, the old row 2. With row 3 of 4 removed, it
    // becomes min(3, 2) = 2.
    const int first = rows.isEmpty() ? 0 : std::min(rows.last(), int(m_due.size()) - 1);
    m_list->setCurrentIndex(m_rows->index(first, 0));
}

bool DueWindow::eventFilter(QObject *watched, QEvent *event)
{
    // F2 changes the amount, whichever column the row was chosen in (while
    // an amount is edited, its keys go to the editor).
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // F2 alone, with no modifier, opens the amount editor on the current row, and returning
        // true keeps the view from handling the key itself.
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier && m_list->currentIndex().isValid()) {
            m_list->edit(m_rows->index(m_list->currentIndex().row(), AmountColumn));
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}
