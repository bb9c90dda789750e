#include "register/gui/reconcilewindow.h"

#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "shell/gui/app.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>
#include <utility>

ReconcileWindow::ReconcileWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(QStringLiteral("Reconcile Statement"));
    build();
    resize(760, 560);
}

ReconcileWindow::~ReconcileWindow() = default;

void ReconcileWindow::build()
{
    auto named = [](auto *widget, const char *name, const char *accessible) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setAccessibleName(QString::fromLatin1(accessible));
        return widget;
    };
    m_statementDate = named(new QLineEdit(this), "txtStatementDate", "Statement date");
    m_ending = named(new QLineEdit(this), "txtEndingBalance", "Statement ending balance");
    m_starting = named(new QLabel(this), "lblStartingBalance", "Starting balance");
    m_starting->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Statement &date:"), m_statementDate);
    form->addRow(QStringLiteral("Statement &ending balance:"), m_ending);
    form->addRow(QStringLiteral("Starting balance:"), m_starting);

    m_list = named(new QTreeView(this), "lstLines", "Lines not yet reconciled");
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->installEventFilter(this);
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const int entry = m_lines ? m_lines->entryAt(index.row()) : -1;
        if (entry < 0 || !m_link.showLine)
            return;
        const Book::Entry &e = m_reconciling->book().entries[entry];
        m_link.showLine(m_reconciling->book().pages[e.page].path, e.line);
    });

    m_payments = named(new QLabel(this), "lblClearedPayments", "Cleared payments");
    m_deposits = named(new QLabel(this), "lblClearedDeposits", "Cleared deposits");
    m_balance = named(new QLabel(this), "lblClearedBalance", "Cleared balance");
    m_difference = named(new QLabel(this), "lblDifference", "Difference");
    QFont bold = m_difference->font();
    bold.setBold(true);
    m_difference->setFont(bold);
    auto *totals = new QHBoxLayout;
    for (QLabel *label : {m_payments, m_deposits, m_balance, m_difference})
        totals->addWidget(label);

    m_finish = named(new QPushButton(QStringLiteral("&Finish"), this), "cmdFinish", "Finish");
    m_postpone = named(new QPushButton(QStringLiteral("&Postpone"), this), "cmdPostpone", "Postpone");
    m_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel", "Cancel");
    m_undoLast = named(new QPushButton(QStringLiteral("&Undo Last Reconciliation"), this), "cmdUndoLast",
                       "Undo Last Reconciliation");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_undoLast);
    buttons->addStretch();
    for (QPushButton *button : {m_finish, m_postpone, m_cancel})
        buttons->addWidget(button);
    setCancelButton(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_list, 1);
    layout->addLayout(totals);
    layout->addLayout(buttons);

    connect(m_statementDate, &QLineEdit::textEdited, this, &ReconcileWindow::onDateEdited);
    connect(m_ending, &QLineEdit::textEdited, this, &ReconcileWindow::onEndingEdited);
    connect(m_finish, &QPushButton::clicked, this, &ReconcileWindow::finish);
    connect(m_postpone, &QPushButton::clicked, this, &ReconcileWindow::postpone);
    connect(m_cancel, &QPushButton::clicked, this, &ReconcileWindow::cancel);
    connect(m_undoLast, &QPushButton::clicked, this, &ReconcileWindow::undoLastReconciliation);
}

QString ReconcileWindow::money(Cents amount) const
{
    return amount.toString();
}

void ReconcileWindow::readBook()
{
    const Book::OnScreen onScreen = m_link.onScreen ? m_link.onScreen() : Book::OnScreen{};
    const QString folder = QFileInfo(onScreen.path).absolutePath();
    auto next = std::make_unique<Reconciling>(Book::read(folder, onScreen, m_locale, Clock::today()), m_locale,
                                              Clock::today());
    if (m_reconciling) {
        next->setStatementDate(m_reconciling->statementDate());
        next->setEnding(m_reconciling->ending());
        std::swap(m_reconciling, next);
        carryTicks(*next);
    } else {
        m_reconciling = std::move(next);
    }
    auto lines = std::make_unique<ReconcileLines>(*m_reconciling);
    connect(lines.get(), &ReconcileLines::totalsChanged, this, &ReconcileWindow::showTotals);
    QItemSelectionModel *oldSelection = m_list->selectionModel();
    m_list->setModel(lines.get());
    delete oldSelection; // the view makes a new one for each model and keeps the old
    m_lines = std::move(lines);
    m_list->header()->setSectionResizeMode(ReconcileLines::Description, QHeaderView::Stretch);
    if (!m_reconciling->book().unreadable.isEmpty())
        MessageBox::show(this,
                         QStringLiteral("These files of the book could not be read and are left out:\n\n")
                             + m_reconciling->book().unreadable.join(u'\n'),
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
}

void ReconcileWindow::carryTicks(const Reconciling &from)
{
    std::map<std::pair<QString, int>, bool> ticks;
    const Book::Contents &old = from.book();
    for (int entry : from.listed())
        ticks[{old.pages[old.entries[entry].page].path, old.entries[entry].line}] = from.isTicked(entry);
    const Book::Contents &book = m_reconciling->book();
    for (qsizetype i = 0; i < book.entries.size(); ++i) {
        const auto it = ticks.find({book.pages[book.entries[i].page].path, book.entries[i].line});
        if (it != ticks.end())
            m_reconciling->setTicked(int(i), it->second);
    }
}

void ReconcileWindow::start()
{
    m_reconciling.reset();
    m_locale = QLocale();
    readBook();
    m_statementDate->setText(Clock::shortDateText(m_reconciling->statementDate(), m_locale));
    m_ending->clear();
    m_starting->setText(money(m_reconciling->startingBalance()));
    m_undoLast->setEnabled(m_reconciling->book().lastReconciliation() != nullptr);
    showTotals();
    if (m_lines->rowCount() > 0)
        m_list->setCurrentIndex(m_lines->index(0, 0));
    // The statement's ending balance is what the user types first.
    m_ending->setFocus();
}

void ReconcileWindow::startWith(const QDate &statementDate, std::optional<Cents> ending)
{
    start();
    if (statementDate.isValid()) {
        m_statementDate->setText(Clock::shortDateText(statementDate, m_locale));
        onDateEdited();
    }
    if (ending) {
        m_ending->setText(ending->toString());
        onEndingEdited();
        // Filled in from the statement: what is left is ticking.
        m_list->setFocus();
    }
}

void ReconcileWindow::onDateEdited()
{
    const QDate date = Dates::fromRegisterText(m_statementDate->text(), m_locale, Clock::today());
    if (!date.isValid() || !m_reconciling || date == m_reconciling->statementDate())
        return;
    m_reconciling->setStatementDate(date);
    m_lines->relist();
}

void ReconcileWindow::onEndingEdited()
{
    if (!m_reconciling)
        return;
    const QString text = m_ending->text();
    const Number::Reading reading = Number::read(text, m_locale);
    std::optional<Cents> ending;
    if (!text.trimmed().isEmpty() && reading.asWritten)
        ending = Cents::fromDouble(reading.value);
    m_reconciling->setEnding(ending);
    showTotals();
}

void ReconcileWindow::showTotals()
{
    if (!m_reconciling)
        return;
    const Reconciling::Totals &t = m_reconciling->totals();
    m_payments->setText(QStringLiteral("Cleared payments: ") + money(t.payments));
    m_deposits->setText(QStringLiteral("Cleared deposits: ") + money(t.deposits));
    m_balance->setText(QStringLiteral("Cleared balance: ") + money(t.balance));
    m_difference->setText(QStringLiteral("Difference: ") + (t.difference ? money(*t.difference) : QStringLiteral("-")));
    m_finish->setEnabled(m_reconciling->canFinish());
}

bool ReconcileWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Space ticks every selected line (Ctrl+A, Space: all of them).
    if (watched == m_list && event->type() == QEvent::KeyPress && m_lines) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            QList<int> rows;
            for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
                rows << index.row();
            if (rows.isEmpty() && m_list->currentIndex().isValid())
                rows << m_list->currentIndex().row();
            m_lines->toggle(rows);
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

bool ReconcileWindow::write(const QList<Book::Change> &changes, const QString &step, bool finishing)
{
    const Book::OnScreen onScreen = m_link.onScreen ? m_link.onScreen() : Book::OnScreen{};
    const QFileInfo screenFile(onScreen.path);
    std::optional<LineMarks> screenMarks;
    QList<Book::Change> files;
    for (const Book::Change &change : changes) {
        if (QFileInfo(change.path) == screenFile) {
            screenMarks = change.marks;
            // A finish records the page as it is on screen; a postpone
            // leaves it to be saved as the user's other changes are.
            if (finishing)
                files.append({change.path, onScreen.texts, change.marks});
        } else {
            files.append(change);
        }
    }
    if (Result written = Book::writePages(files); !written) {
        MessageBox::show(this,
                         (finishing ? QStringLiteral("The reconciliation was not finished; no page was changed.\n\n")
                                    : QStringLiteral("The cleared marks were not kept; no page was changed.\n\n"))
                             + written.error,
                         MessageBox::appTitle(), MessageBox::Icon::Critical);
        return false;
    }
    if (screenMarks && m_link.setMarks)
        m_link.setMarks(*screenMarks, step, finishing);
    return true;
}

void ReconcileWindow::finish()
{
    if (!m_reconciling)
        return;
    // The book may have changed since it was read (the register is open
    // beside this window): what is finished is the book as it is now.
    readBook();
    showTotals();
    if (!m_reconciling->canFinish()) {
        MessageBox::show(this,
                         QStringLiteral("The book has changed while you reconciled. Check the lines and the "
                                        "difference, then finish again."),
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
        return;
    }
    if (!write(m_reconciling->finished(), QStringLiteral("Reconcile"), true))
        return;
    // Last: the record is what makes the reconciliation count.
    if (Result recorded = Book::writeRecord(m_reconciling->book().folder, m_reconciling->recordAfterFinish());
        !recorded) {
        MessageBox::show(this,
                         QStringLiteral("The reconciliation was not finished: it could not be recorded. The lines "
                                        "stay cleared.\n\n")
                             + recorded.error,
                         MessageBox::appTitle(), MessageBox::Icon::Critical);
        return;
    }
    app().unload(id());
}

void ReconcileWindow::postpone()
{
    if (!m_reconciling)
        return;
    readBook();
    if (write(m_reconciling->postponed(), QStringLiteral("Cleared Marks"), false))
        app().unload(id());
}

void ReconcileWindow::cancel()
{
    app().unload(id());
}

void ReconcileWindow::undoLastReconciliation()
{
    if (!m_reconciling)
        return;
    readBook();
    const Book::Reconciliation *last = m_reconciling->book().lastReconciliation();
    if (!last)
        return;
    const QString question = QStringLiteral("Undo the reconciliation of the statement of %1? Its lines will be "
                                            "cleared but no longer reconciled.")
                                 .arg(Clock::shortDateText(last->statementDate, m_locale));
    if (MessageBox::show(this, question, MessageBox::appTitle(), MessageBox::Icon::Question, MessageBox::Buttons::YesNo)
        != MessageBox::Answer::Yes)
        return;
    QList<Book::Reconciliation> record = m_reconciling->book().reconciliations;
    record.removeLast();
    // The record first: without it, the statement's lines count as cleared
    // whatever their pages still say.
    if (Result recorded = Book::writeRecord(m_reconciling->book().folder, record); !recorded) {
        MessageBox::show(this, QStringLiteral("The reconciliation was not undone.\n\n") + recorded.error,
                         MessageBox::appTitle(), MessageBox::Icon::Critical);
        return;
    }
    write(Reconciling::undoLast(m_reconciling->book()), QStringLiteral("Undo Reconciliation"), true);
    start();
}
