#include "register/gui/reconcilewindow.h"

#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "register/logic/bookreader.h"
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
    setWindowTitle(tr("Reconcile Statement"));
    m_reader = new BookReader(this);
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
        const BookLine &e = m_reconciling->book().lines[entry];
        m_link.showLine(e.pageFile, e.line);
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

void ReconcileWindow::readBook(std::function<void()> then)
{
    const Book::OnScreen onScreen = m_link.onScreen ? m_link.onScreen() : Book::OnScreen{};
    const QString folder = QFileInfo(onScreen.path).absolutePath();
    setReading(true);
    m_reader->read({folder, onScreen, m_locale, Clock::today()}, [this, then = std::move(then)](Book::Contents book) {
        setReading(false);
        adopt(std::move(book));
        if (then)
            then();
    });
}

void ReconcileWindow::adopt(Book::Contents book)
{
    auto next = std::make_unique<Reconciling>(std::move(book), Clock::today());
    if (m_reconciling) {
        next->setStatementDate(m_reconciling->listedUpTo());
        next->setStatementDate(m_reconciling->statementDate()); // still refused when it was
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
                         tr("These files of the book could not be read and are left out:\n\n")
                             + m_reconciling->book().unreadable.join(u'\n'),
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
}

void ReconcileWindow::setReading(bool reading)
{
    m_reading = reading;
    for (QWidget *w : std::initializer_list<QWidget *>{m_finish, m_postpone, m_list})
        w->setEnabled(!reading);
    m_undoLast->setEnabled(!reading && m_reconciling && m_reconciling->book().lastReconciliation());
    if (reading)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    if (!reading)
        showTotals();
}

void ReconcileWindow::waitForBook()
{
    m_reader->waitForDone();
}

void ReconcileWindow::carryTicks(const Reconciling &from)
{
    std::map<std::pair<QString, int>, bool> ticks;
    const Book::Contents &old = from.book();
    for (int entry : from.listed())
        ticks[{old.lines[entry].pageFile, old.lines[entry].line}] = from.isTicked(entry);
    const Book::Contents &book = m_reconciling->book();
    for (int i : book.transactions) {
        const auto it = ticks.find({book.lines[i].pageFile, book.lines[i].line});
        if (it != ticks.end())
            m_reconciling->setTicked(i, it->second);
    }
}

void ReconcileWindow::start()
{
    startWith({}, std::nullopt);
}

void ReconcileWindow::startWith(const QDate &statementDate, std::optional<Cents> ending)
{
    // Afresh: the list lets go of the lines it showed first.
    QItemSelectionModel *oldSelection = m_list->selectionModel();
    m_list->setModel(nullptr);
    delete oldSelection;
    m_lines.reset();
    m_reconciling.reset();
    m_locale = QLocale();
    m_starting->setText(tr("Reading the book..."));
    readBook([this, statementDate, ending] {
        m_statementDate->setText(Clock::shortDateText(m_reconciling->statementDate(), m_locale));
        showDateRefused();
        m_ending->clear();
        const std::optional<Cents> starting = m_reconciling->startingBalance();
        m_starting->setText(starting ? money(*starting) : tr("Too large to count"));
        m_undoLast->setEnabled(m_reconciling->book().lastReconciliation() != nullptr);
        showTotals();
        if (m_lines->rowCount() > 0)
            m_list->setCurrentIndex(m_lines->index(0, 0));
        // The statement's ending balance is what the user types first.
        m_ending->setFocus();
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
    });
}

void ReconcileWindow::onDateEdited()
{
    const QDate date = Dates::fromRegisterText(m_statementDate->text(), m_locale, Clock::today());
    if (!m_reconciling || date == m_reconciling->statementDate())
        return;
    m_reconciling->setStatementDate(date);
    showDateRefused();
    if (date.isValid())
        m_lines->relist();
    else
        showTotals();
}

void ReconcileWindow::showDateRefused()
{
    // A text that is not a whole date is refused, not read in part.
    const bool refused = m_reconciling && !m_reconciling->statementDate().isValid();
    const QString note = refused ? tr("Not a date. The lines are listed up to %1.")
                                       .arg(Clock::shortDateText(m_reconciling->listedUpTo(), m_locale))
                                 : QString();
    m_statementDate->setToolTip(note);
    m_statementDate->setAccessibleDescription(note);
    QPalette palette;
    if (refused) {
        // As the register marks an amount it did not read as typed, the
        // text dark on it whatever the desktop's theme.
        palette = m_statementDate->palette();
        palette.setColor(QPalette::Base, QColor(0xFF, 0xE0, 0x8A));
        palette.setColor(QPalette::Text, Qt::black);
    }
    m_statementDate->setPalette(palette);
}

void ReconcileWindow::onEndingEdited()
{
    if (!m_reconciling)
        return;
    const QString text = m_ending->text();
    const Number::Reading reading = Number::read(text, m_locale, Number::Origin::Typed);
    std::optional<Cents> ending;
    if (!text.trimmed().isEmpty() && reading.asWritten)
        ending = Cents::countable(reading.value);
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
    if (t.tooLarge > 0)
        m_difference->setText(tr("Difference: - (a listed line is too large to count)"));
    else
        m_difference->setText(QStringLiteral("Difference: ")
                              + (t.difference ? money(*t.difference) : QStringLiteral("-")));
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
                         (finishing ? tr("The reconciliation was not finished; no page was changed.\n\n")
                                    : tr("The cleared marks were not kept; no page was changed.\n\n"))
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
    // A statement date that is no date is never finished (showDateRefused).
    if (!m_reconciling || m_reading || !m_reconciling->statementDate().isValid())
        return;
    // The book may have changed since it was read (the register is open
    // beside this window): what is finished is the book as it is now.
    readBook([this] {
        if (!m_reconciling->canFinish()) {
            MessageBox::show(this,
                             tr("The book has changed while you reconciled. Check the lines and the "
                                "difference, then finish again."),
                             MessageBox::appTitle(), MessageBox::Icon::Warning);
            return;
        }
        if (!write(m_reconciling->finished(), tr("Reconcile"), true))
            return;
        // Last: the record is what makes the reconciliation count.
        if (Result recorded = Book::writeRecord(m_reconciling->book().folder, m_reconciling->recordAfterFinish());
            !recorded) {
            MessageBox::show(this,
                             tr("The reconciliation was not finished: it could not be recorded. The lines "
                                "stay cleared.\n\n")
                                 + recorded.error,
                             MessageBox::appTitle(), MessageBox::Icon::Critical);
            return;
        }
        app().unload(id());
    });
}

void ReconcileWindow::postpone()
{
    if (!m_reconciling || m_reading)
        return;
    readBook([this] {
        if (write(m_reconciling->postponed(), tr("Cleared Marks"), false))
            app().unload(id());
    });
}

void ReconcileWindow::cancel()
{
    app().unload(id());
}

void ReconcileWindow::undoLastReconciliation()
{
    if (!m_reconciling || m_reading)
        return;
    readBook([this] {
        const Book::Reconciliation *last = m_reconciling->book().lastReconciliation();
        if (!last)
            return;
        const QString question = tr("Undo the reconciliation of the statement of %1? Its lines will be "
                                    "cleared but no longer reconciled.")
                                     .arg(Clock::shortDateText(last->statementDate, m_locale));
        if (MessageBox::show(this, question, MessageBox::appTitle(), MessageBox::Icon::Question,
                             MessageBox::Buttons::YesNo)
            != MessageBox::Answer::Yes)
            return;
        QList<Book::Reconciliation> record = m_reconciling->book().reconciliations;
        record.removeLast();
        // The record first: without it, the statement's lines count as
        // cleared whatever their pages still say.
        if (Result recorded = Book::writeRecord(m_reconciling->book().folder, record); !recorded) {
            MessageBox::show(this, tr("The reconciliation was not undone.\n\n") + recorded.error,
                             MessageBox::appTitle(), MessageBox::Icon::Critical);
            return;
        }
        write(Reconciling::undoLast(m_reconciling->book()), tr("Undo Reconciliation"), true);
        start();
    });
}
