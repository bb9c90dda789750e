/*
 * Reconciles a bank statement against the book. BookReader reads the book in the background; each
 * read becomes a Reconciling, and ReconcileLines lists its unreconciled lines in the tree view,
 * with the cleared totals and the difference below. The typed date and ending balance go to the
 * Reconciling, and Space ticks the selected rows. Finish, Postpone and Undo Last each read the
 * book again, then write under a Book::Writing hold, turning what came of it into an Outcome that
 * conclude reports once the hold is let go. While a read runs the buttons and list are off, and a
 * change of the book meanwhile asks for one more read.
 */
#include "register/gui/reconcilewindow.h"

#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "register/logic/bookchanges.h"
#include "register/logic/bookreader.h"
#include "shell/gui/app.h"

#include <QDir>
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
    // Parented to the window, so it is deleted with it.
    m_reader = new BookReader(this);
    build();
    resize(760, 560);
}

ReconcileWindow::~ReconcileWindow() = default;

void ReconcileWindow::build()
{
    // Returns the widget with its own type, so one call both names a control and gives the typed
    // pointer for the member.
    auto named = [](auto *widget, const char *name, const char *accessible) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setAccessibleName(QString::fromLatin1(accessible));
        return widget;
    };
    m_statementDate = named(new QLineEdit(this), "txtStatementDate", "Statement date");
    m_ending = named(new QLineEdit(this), "txtEndingBalance", "Statement ending balance");
    m_starting = new QLabel(this);
    m_starting->setObjectName(QStringLiteral("lblStartingBalance"));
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
        // entryAt gives a negative entry for a row that has no book line, and the double-click
        // then does nothing.
        const int entry = m_lines ? m_lines->entryAt(index.row()) : -1;
        if (entry < 0 || !m_link.showLine)
            return;
        // The entry indexes book.lines; showLine opens that page at that line in the register.
        const BookLine &e = m_reconciling->book().lines[entry];
        m_link.showLine(e.pageFile, e.line);
    });

    // The figures are read with their numbers: a label without a name of
    // its own is read by its text, and says so when it changes.
    auto figure = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return label;
    };
    m_payments = figure("lblClearedPayments");
    m_deposits = figure("lblClearedDeposits");
    m_balance = figure("lblClearedBalance");
    m_difference = figure("lblDifference");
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

    // Any change of the text, typed or given by assistive technology.
    connect(m_statementDate, &QLineEdit::textChanged, this, &ReconcileWindow::onDateEdited);
    connect(m_ending, &QLineEdit::textChanged, this, &ReconcileWindow::onEndingEdited);
    connect(m_finish, &QPushButton::clicked, this, &ReconcileWindow::finish);
    connect(m_postpone, &QPushButton::clicked, this, &ReconcileWindow::postpone);
    connect(m_cancel, &QPushButton::clicked, this, &ReconcileWindow::cancel);
    connect(m_undoLast, &QPushButton::clicked, this, &ReconcileWindow::undoLastReconciliation);
}

QString ReconcileWindow::money(Cents amount) const
{
    // m_locale is taken once in startWith, so every figure of one reconciliation is written the
    // same way.
    return amount.toString(m_locale);
}

void ReconcileWindow::showStarting(const QString &figure)
{
    m_starting->setText(figure);
    // Read with its caption, which stands apart in the form.
    m_starting->setAccessibleName(tr("Starting balance: %1").arg(figure));
}

void ReconcileWindow::readBook(std::function<void()> then)
{
    // Without an onScreen link an empty OnScreen is used, and its empty path gives an empty
    // folder.
    const Book::OnScreen onScreen = m_link.onScreen ? m_link.onScreen() : Book::OnScreen{};
    // A page with no file belongs to no book.
    const QString folder = onScreen.path.isEmpty() ? QString() : QFileInfo(onScreen.path).absolutePath();
    setReading(true);
    // Any change reported before this point is covered by this read.
    m_readAgain = false;
    // The callback adopts the book, runs `then`, and reads once more when a change came meanwhile.
    // It skips that read when `then` has already started another one: for example, a finish that
    // ends in Restart calls start, which sets m_reading again.
    m_reader->read({folder, onScreen, m_locale, Clock::today()}, [this, then = std::move(then)](Book::Contents book) {
        setReading(false);
        adopt(std::move(book));
        if (then)
            then();
        // Written meanwhile: what was read may be older than the book.
        if (std::exchange(m_readAgain, false) && !m_reading && isVisible())
            readBook({});
    });
}

void ReconcileWindow::bookChanged(const QString &folder)
{
    if (!isVisible())
        return; // read afresh when it is shown again
    if (m_reading) {
        // Remembered and acted on when the read under way ends.
        m_readAgain = true;
        return;
    }
    // Only a change in the folder of the book being reconciled asks for a read.
    if (m_reconciling && BookChanges::sameFolder(folder, m_reconciling->book().folder))
        readBook({});
}

void ReconcileWindow::adopt(Book::Contents book)
{
    // A new Reconciling for every read. Its date and ending are taken from the one it replaces, so
    // a read does not undo what the user typed.
    auto next = std::make_unique<Reconciling>(std::move(book), Clock::today());
    if (m_reconciling) {
        // The listed-up-to date is set first, so a refused statement date set next still lists the
        // lines up to the day shown before.
        next->setStatementDate(m_reconciling->listedUpTo());
        next->setStatementDate(m_reconciling->statementDate()); // still refused when it was
        next->setEnding(m_reconciling->ending());
        // After the swap `next` holds the old Reconciling, so carryTicks can read it before it is
        // destroyed at the end of this scope.
        std::swap(m_reconciling, next);
        carryTicks(*next);
    } else {
        m_reconciling = std::move(next);
    }
    // Each Reconciling gets its own list model, because the model refers to it.
    auto lines = std::make_unique<ReconcileLines>(*m_reconciling, m_locale);
    connect(lines.get(), &ReconcileLines::totalsChanged, this, &ReconcileWindow::showTotals);
    QItemSelectionModel *oldSelection = m_list->selectionModel();
    m_list->setModel(lines.get());
    delete oldSelection; // the view makes a new one for each model and keeps the old
    // The old list model is destroyed only now, once the view no longer uses it.
    m_lines = std::move(lines);
    m_list->header()->setSectionResizeMode(ReconcileLines::Description, QHeaderView::Stretch);
    m_undoLast->setEnabled(!m_reading && m_reconciling->book().lastReconciliation());
    showTotals();
    // Said once for each cause, not again at every read of the same book.
    const Book::Contents &read = m_reconciling->book();
    // The record's error is taken out of the unreadable files, so it is said only in the record's
    // own message.
    QStringList unreadable = read.unreadable;
    unreadable.removeAll(read.record.error);
    // Said only when the error differs from the one last said. m_recordSaid is updated on every
    // read, so an error that clears and then returns is said again.
    if (!read.record && read.record.error != m_recordSaid)
        MessageBox::show(this,
                         tr("The record of reconciliations could not be used, so the starting balance is not "
                            "known. The lines keep the marks their pages give them.\n\n")
                             + read.record.error,
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
    m_recordSaid = read.record.error;
    if (!unreadable.isEmpty() && unreadable != m_unreadableSaid)
        MessageBox::show(this,
                         tr("These files of the book could not be read and are left out:\n\n") + unreadable.join(u'\n'),
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
    m_unreadableSaid = unreadable;
}

void ReconcileWindow::setReading(bool reading)
{
    m_reading = reading;
    // Nothing can be finished, postponed or ticked against a book still being read; Cancel stays
    // usable.
    for (QWidget *w : std::initializer_list<QWidget *>{m_finish, m_postpone, m_list})
        w->setEnabled(!reading);
    // m_reconciling is null during the first read after startWith.
    m_undoLast->setEnabled(!reading && m_reconciling && m_reconciling->book().lastReconciliation());
    if (reading)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // showTotals sets Finish back to what canFinish allows, after the loop above has enabled it.
    if (!reading)
        showTotals();
}

void ReconcileWindow::waitForBook()
{
    // Blocks until the reader's work is done.
    m_reader->waitForDone();
}

void ReconcileWindow::carryTicks(const Reconciling &from)
{
    // Only the ticks the user changed: a line another writer marked since
    // (a statement accepted) shows what the book says now.
    std::map<std::pair<QString, int>, bool> ticks;
    const Book::Contents &old = from.book();
    for (int entry : from.listed()) {
        const bool marked = old.lines[entry].mark.state == LineMark::State::Cleared;
        if (from.isTicked(entry) != marked)
            ticks[{old.lines[entry].pageFile, old.lines[entry].line}] = from.isTicked(entry);
    }
    const Book::Contents &book = m_reconciling->book();
    // A changed line that is no longer in the book's transactions just loses its tick.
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
    // The locale is fixed here for the whole session; money and dates use it.
    m_locale = QLocale();
    showStarting(tr("Reading the book..."));
    readBook([this, statementDate, ending] {
        // The statement date the new Reconciling chose. setText fires onDateEdited, which finds
        // the same date and returns.
        m_statementDate->setText(Clock::shortDateText(m_reconciling->statementDate(), m_locale));
        showDateRefused();
        // Clearing fires onEndingEdited, which sets the ending to none, so the difference shows
        // "-".
        m_ending->clear();
        const std::optional<Cents> starting = m_reconciling->startingBalance();
        // A record that could not be used makes the starting balance unknown, whatever
        // startingBalance gives.
        if (!m_reconciling->book().record)
            showStarting(tr("Not known: the record of reconciliations could not be used"));
        else
            showStarting(starting ? money(*starting) : tr("Too large to count"));
        m_undoLast->setEnabled(m_reconciling->book().lastReconciliation() != nullptr);
        showTotals();
        if (m_lines->rowCount() > 0)
            m_list->setCurrentIndex(m_lines->index(0, 0));
        // The statement's ending balance is what the user types first.
        m_ending->setFocus();
        // A given date replaces the chosen one. The explicit call applies it even when setText
        // emitted nothing; a second call finds the same date and returns.
        if (statementDate.isValid()) {
            m_statementDate->setText(Clock::shortDateText(statementDate, m_locale));
            onDateEdited();
        }
        if (ending) {
            m_ending->setText(money(*ending));
            onEndingEdited();
            // Filled in from the statement: what is left is ticking.
            m_list->setFocus();
        }
    });
}

void ReconcileWindow::onDateEdited()
{
    // Returns at once when the date is unchanged, so the lines are not relisted for every
    // keystroke that reads as the same date.
    const QDate date = Dates::fromRegisterText(m_statementDate->text(), m_locale, Clock::today());
    if (!m_reconciling || date == m_reconciling->statementDate())
        return;
    m_reconciling->setStatementDate(date);
    showDateRefused();
    // An invalid date keeps the list as it was and only shows the totals again.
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
    // An accepted date gets an empty palette, so the box goes back to its inherited colours.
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
    // Empty text, or text not read as written, leaves the ending none. For example, "" gives none
    // and the difference shows "-".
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
    // Any listed line too large to count makes the difference unknown, shown as "-".
    if (t.tooLarge > 0)
        m_difference->setText(tr("Difference: - (a listed line is too large to count)"));
    else
        m_difference->setText(QStringLiteral("Difference: ")
                              + (t.difference ? money(*t.difference) : QStringLiteral("-")));
    // Finish is enabled only when the Reconciling allows it, after every change of the totals.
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
            // With nothing selected, the current row is ticked.
            if (rows.isEmpty() && m_list->currentIndex().isValid())
                rows << m_list->currentIndex().row();
            m_lines->toggle(rows);
            // Consumed, so the view does not act on the Space itself as well.
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

namespace {

// The pages a failed write left changed, one per line.
QString pageList(const QStringList &paths)
{
    // Paths are shown in the platform's own form.
    QStringList shown;
    for (const QString &path : paths)
        shown << QDir::toNativeSeparators(path);
    return shown.join(u'\n');
}

} // namespace

// What a write of the book came to; said once the book is let go, never
// while it is held.
struct ReconcileWindow::Outcome {
    // Stay keeps the window open; Close unloads it; BookChanged reads again and warns; Restart
    // starts afresh.
    enum class Next { Stay, Close, BookChanged, Restart };
    Next next = Next::Stay;
    QString message; // none: nothing to say
    MessageBox::Icon icon = MessageBox::Icon::Critical;
};

Book::Written ReconcileWindow::write(Book::Writing &writing, const QList<Book::Change> &changes, const QString &step,
                                     bool withScreen)
{
    const Book::OnScreen onScreen = m_link.onScreen ? m_link.onScreen() : Book::OnScreen{};
    const QFileInfo screenFile(onScreen.path);
    std::optional<LineMarks> screenMarks;
    QString screenPath;
    QList<Book::Change> files;
    // The page on screen is split out of the changes: its marks go to the register as well as to
    // its file.
    for (const Book::Change &change : changes) {
        // QFileInfo's equality compares the two files' paths, so differently written paths of the
        // same page still match.
        if (!onScreen.path.isEmpty() && QFileInfo(change.path) == screenFile) {
            screenMarks = change.marks;
            screenPath = change.path;
            // A finish records the page as it is on screen; a postpone
            // leaves it to be saved as the user's other changes are.
            if (withScreen)
                files.append({change.path, onScreen.texts, change.marks, std::nullopt});
        } else {
            files.append(change);
        }
    }
    const Book::Written written = writing.writePages(files);
    // The page on screen shows what its file holds, written or not.
    if (screenMarks && m_link.setMarks) {
        if (written.result)
            m_link.setMarks(*screenMarks, step, withScreen);
        else if (withScreen && written.changed.contains(screenPath))
            m_link.setMarks(*screenMarks, step, true);
    }
    return written;
}

void ReconcileWindow::showBookChanged()
{
    readBook([this] {
        MessageBox::show(this,
                         tr("The book has changed while you reconciled. Check the lines and the difference, then "
                            "finish again."),
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
    });
}

void ReconcileWindow::conclude(const Outcome &outcome)
{
    if (outcome.next == Outcome::Next::BookChanged) {
        showBookChanged();
        return;
    }
    if (!outcome.message.isEmpty())
        MessageBox::show(this, outcome.message, MessageBox::appTitle(), outcome.icon);
    if (outcome.next == Outcome::Next::Close)
        app().unload(id());
    else if (outcome.next == Outcome::Next::Restart)
        start();
}

// A written page's earlier version not kept: said, the write stands.
static QString versionsNotKept(const Book::Written &written)
{
    // Empty when every earlier version was kept, so a finish that closes says nothing.
    return written.versions ? QString()
                            : ReconcileWindow::tr("The pages were written, but an earlier version of one could not "
                                                  "be kept.\n\n")
            + written.versions.error;
}

void ReconcileWindow::finish()
{
    // A statement date that is no date is never finished (showDateRefused).
    if (!m_reconciling || m_reading || !m_reconciling->statementDate().isValid())
        return;
    // The book may have changed since it was read (the register is open
    // beside this window): what is finished is the book as it is now.
    readBook([this] {
        // The book read now may have lines or totals that no longer allow a finish.
        if (!m_reconciling->canFinish()) {
            MessageBox::show(this,
                             tr("The book has changed while you reconciled. Check the lines and the "
                                "difference, then finish again."),
                             MessageBox::appTitle(), MessageBox::Icon::Warning);
            return;
        }
        // The page's file may have changed on disk since the register read
        // it: asked before the book is held.
        if (m_link.mayReplacePage && !m_link.mayReplacePage())
            return;
        const Book::Contents &book = m_reconciling->book();
        // The lambda's scope holds the book, so the hold ends before conclude shows a message or
        // reads again.
        const Outcome outcome = [&] {
            // One writer of the book: what was read is what is written over.
            Book::Writing writing(book.folder);
            const QList<Book::Change> changes = m_reconciling->finished();
            // No hold means nothing was written, and the window stays so the user can try again.
            if (!writing.held())
                return Outcome{Outcome::Next::Stay,
                               tr("The reconciliation was not finished; no page was changed.\n\n")
                                   + writing.held().error};
            // Anything written since the read makes the book read again rather than be written
            // over.
            if (!writing.unchanged(changes, book.reconciliations))
                return Outcome{Outcome::Next::BookChanged, {}, MessageBox::Icon::Warning};
            const Book::Written pages = write(writing, changes, tr("Reconcile"), true);
            if (pages.bookChanged)
                return Outcome{Outcome::Next::BookChanged, {}, MessageBox::Icon::Warning};
            if (!pages.result) {
                const QString what = pages.changed.isEmpty()
                    ? tr("The reconciliation was not finished; no page was changed.\n\n")
                    : tr("The reconciliation was not finished. These pages were written all the same and could "
                         "not be put back as they were; their lines are cleared, not reconciled:\n\n%1\n\n")
                          .arg(pageList(pages.changed));
                // The window stays open so the user can see the lines and try again.
                return Outcome{Outcome::Next::Stay, what + pages.result.error};
            }
            // Last: the record is what makes the reconciliation count.
            const Book::Written recorded = writing.writeRecord(book.reconciliations,
                                                               m_reconciling->recordAfterFinish());
            if (!recorded.result)
                return Outcome{Outcome::Next::Stay,
                               tr("The reconciliation was not finished: it could not be recorded. The lines "
                                  "stay cleared.\n\n")
                                   + recorded.result.error};
            // Closes the window; a message shows only when an earlier version was not kept.
            return Outcome{Outcome::Next::Close, versionsNotKept(pages), MessageBox::Icon::Warning};
        }();
        conclude(outcome);
    });
}

void ReconcileWindow::postpone()
{
    if (!m_reconciling || m_reading)
        return;
    readBook([this] {
        const Outcome outcome = [&] {
            Book::Writing writing(m_reconciling->book().folder);
            // A postpone passes false, so the screen page is not written; the register only takes
            // its marks.
            const Book::Written written = write(writing, m_reconciling->postponed(), tr("Cleared Marks"), false);
            if (written.bookChanged)
                return Outcome{Outcome::Next::BookChanged, {}, MessageBox::Icon::Warning};
            if (!written.result) {
                const QString what = written.changed.isEmpty()
                    ? tr("The cleared marks were not kept; no page was changed.\n\n")
                    : tr("The cleared marks were not kept in every page. These pages were written all the same "
                         "and could not be put back as they were:\n\n%1\n\n")
                          .arg(pageList(written.changed));
                return Outcome{Outcome::Next::Stay, what + written.result.error};
            }
            return Outcome{Outcome::Next::Close, versionsNotKept(written), MessageBox::Icon::Warning};
        }();
        conclude(outcome);
    });
}

void ReconcileWindow::cancel()
{
    // Writes nothing: the ticks and the typed figures are lost with the window.
    app().unload(id());
}

void ReconcileWindow::undoLastReconciliation()
{
    if (!m_reconciling || m_reading)
        return;
    readBook([this] {
        const Book::Contents &book = m_reconciling->book();
        const Book::Reconciliation *last = book.lastReconciliation();
        // The book read now may have no reconciliation left to undo.
        if (!last)
            return;
        const QString question = tr("Undo the reconciliation of the statement of %1? Its lines will be "
                                    "cleared but no longer reconciled.")
                                     .arg(Clock::shortDateText(last->statementDate, m_locale));
        if (MessageBox::show(this, question, MessageBox::appTitle(), MessageBox::Icon::Question,
                             MessageBox::Buttons::YesNo)
            != MessageBox::Answer::Yes)
            return;
        const Outcome outcome = [&] {
            // The record as read, and the same record without its last reconciliation.
            const QList<Book::Reconciliation> before = book.reconciliations;
            QList<Book::Reconciliation> after = before;
            after.removeLast();
            // The page changes that bring the last statement's lines back to cleared.
            const QList<Book::Change> changes = Reconciling::undoLast(book);
            Book::Writing writing(book.folder);
            if (!writing.held())
                return Outcome{Outcome::Next::Stay,
                               tr("The reconciliation was not undone.\n\n") + writing.held().error};
            if (!writing.unchanged(changes, before))
                return Outcome{Outcome::Next::BookChanged, {}, MessageBox::Icon::Warning};
            // The record first: without it, the statement's lines count as
            // cleared whatever their pages still say.
            if (const Book::Written recorded = writing.writeRecord(before, after); !recorded.result)
                return Outcome{Outcome::Next::Stay,
                               tr("The reconciliation was not undone.\n\n") + recorded.result.error};
            const Book::Written pages = write(writing, changes, tr("Undo Reconciliation"), true);
            // Restart reads the book afresh, now without the undone reconciliation.
            if (pages.result)
                return Outcome{Outcome::Next::Restart, versionsNotKept(pages), MessageBox::Icon::Warning};
            // Every page as it was: so is the record again, when it can be.
            if (pages.changed.isEmpty() && writing.writeRecord(after, before).result)
                return Outcome{Outcome::Next::Restart,
                               tr("The reconciliation was not undone; nothing was changed.\n\n") + pages.result.error};
            // Otherwise the record stays without the reconciliation, and the message tells which
            // pages still mark its lines reconciled.
            const QString what = pages.changed.isEmpty()
                ? tr("The reconciliation was undone: it is no longer recorded, and its lines count as "
                     "cleared. Its pages could not be written and still mark the lines reconciled, which "
                     "counts as cleared too.\n\n")
                : tr("The reconciliation was undone: it is no longer recorded, and its lines count as "
                     "cleared. Only these of its pages were written; the others still mark the lines "
                     "reconciled, which counts as cleared too:\n\n%1\n\n")
                      .arg(pageList(pages.changed));
            return Outcome{Outcome::Next::Restart, what + pages.result.error, MessageBox::Icon::Warning};
        }();
        conclude(outcome);
    });
}
