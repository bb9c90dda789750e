/*
 * Reads a bank statement file, matches its transactions with the book's register lines, and lets
 * the user add the missing ones or accept the matches as cleared marks. Every slow step goes
 * through run. It starts the work on a QtConcurrent thread and keeps the follow-up in m_then,
 * which workDone calls on the GUI thread; isWorking stays true until then. The work sees the
 * register only through a Snapshot taken beforehand and hands back its results in a shared
 * Outcome. Before adding or accepting, the book is read again and compared with sameOutcome, and a
 * changed outcome is shown rather than written. A statement being read shares a Reading with its
 * thread, so progress and Cancel can pass between them.
 */
#include "register/gui/importwindow.h"

#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "register/gui/csvpreview.h"
#include "register/logic/bookchanges.h"
#include "register/logic/bookreader.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

// Used as the window's title and as the title of every dialog and message box it shows.
const QString ImportWindow::Title = QStringLiteral("Import Bank Statement");
// Descriptions and patterns alternate, separated by '|'; a description's patterns are separated by
// ';'.
const QString ImportWindow::Filter = QStringLiteral(
    "Bank statements (*.ofx *.qfx *.qif *.csv *.txt *.xml)|*.ofx;*.qfx;*.qif;*.csv;*.txt;*.xml|"
    "All files(*.*)|*.*");

// Shared with the reading thread, which may outlive the window's interest.
struct ImportWindow::Reading {
    QString path;
    // Set on the GUI thread by Cancel, the destructor or program end; the statement reader is
    // given its address.
    std::atomic<bool> cancel = false;
    // Written by the reader's progress callback on the worker thread and read by the progress
    // timer on the GUI thread.
    std::atomic<qint64> done = 0, total = 0; // transactions read by the OFX library, of all
};

// Taken on the GUI thread and copied into each piece of work, so the worker never touches the
// register link or widgets; locale is the default QLocale of that moment.
struct ImportWindow::Snapshot {
    std::optional<Book::OnScreen> page; // none when the register has no page
    QString folder;
    QLocale locale;
    QDate today;
};

namespace {

// "1 transaction", "5 transactions"; zero takes the plural form.
QString plural(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

// "Account" stands in for a missing type; the account id follows after a space when there is one.
QString describe(const StatementAccount &a)
{
    QString text = a.type.isEmpty() ? QStringLiteral("Account") : a.type;
    if (!a.accountId.isEmpty())
        text += u' ' + a.accountId;
    return text;
}

// "Checking 4417890012, 12/1/26 to 12/31/26: 5 transactions. Ledger balance
// 1432.18 on 12/31/26."
QString statementText(const StatementAccount &a, const QLocale &locale)
{
    QString text = describe(a);
    // The period shows only when both of its dates are valid, and the ledger part only when the
    // statement carries a balance.
    if (a.start.isValid() && a.end.isValid())
        text += QStringLiteral(", %1 to %2")
                    .arg(Clock::shortDateText(a.start, locale), Clock::shortDateText(a.end, locale));
    text += QStringLiteral(": %1.").arg(plural(a.transactions.size(), "transaction", "transactions"));
    if (a.ledgerBalance) {
        text += QStringLiteral(" Ledger balance %1").arg(a.ledgerBalance->toString(locale));
        if (a.ledgerDate.isValid())
            text += QStringLiteral(" on ") + Clock::shortDateText(a.ledgerDate, locale);
        text += u'.';
    }
    return text;
}

// Only as many reasons as a label can show; the rest are counted.
QString unreadableText(const QStringList &why)
{
    if (why.isEmpty())
        return {};
    constexpr qsizetype shown = 3;
    QString text = QStringLiteral("Left out of the register, as it could not be read: ");
    text += why.mid(0, shown).join(u' ');
    // With 5 reasons, the first 3 are joined and " And 2 more." follows.
    if (why.size() > shown)
        text += QStringLiteral(" And %1 more.").arg(why.size() - shown);
    return text;
}

} // namespace

ImportWindow::ImportWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(Title);
    const App *running = App::current();
    centreWindow(13500, 7200, running ? running->frame() : nullptr);

    m_lblStatement = new QLabel(this);
    m_lblStatement->setObjectName(QStringLiteral("lblStatement"));
    m_lblStatement->setWordWrap(true);
    m_lblStatement->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Hidden unless the statement holds more than one account; see present.
    m_lblAccount = new QLabel(QStringLiteral("This file holds several accounts. Acc&ount:"), this);
    m_lblAccount->setObjectName(QStringLiteral("lblAccount"));
    m_cboAccount = new QComboBox(this);
    m_cboAccount->setObjectName(QStringLiteral("cboAccount"));
    m_cboAccount->setAccessibleName(QStringLiteral("Account"));
    m_lblAccount->setBuddy(m_cboAccount);

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lstStatement"));
    m_list->setAccessibleName(QStringLiteral("Statement Transactions"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->installEventFilter(this);
    // Every change to m_import below is followed by m_rows->reset(), so the list shows it anew.
    m_rows = new StatementRows(m_import, QLocale(), this);
    m_list->setModel(m_rows);
    {
        // Widths from the texts they hold; the payee takes what is left.
        const QFontMetrics metrics(m_list->font());
        // Each width is the sample text's width plus 24 px of margin; the state column gets 20 px
        // more.
        const auto width = [&metrics](const QString &sample) { return metrics.horizontalAdvance(sample) + 24; };
        QHeaderView *header = m_list->header();
        header->setStretchLastSection(false);
        header->resizeSection(StatementRows::Date,
                              width(Clock::shortDateText(QDate(2026, 12, 28), QLocale()) + QStringLiteral("00")));
        header->resizeSection(StatementRows::Check, width(QStringLiteral("Check No.")));
        header->resizeSection(StatementRows::Amount, width(QStringLiteral("-000000.00")));
        header->resizeSection(StatementRows::State, width(QStringLiteral("Not in the register")) + 20);
        header->resizeSection(StatementRows::RegisterLine, width(QStringLiteral("CurrentPage.cbk, line 31")));
        header->setSectionResizeMode(StatementRows::Payee, QHeaderView::Stretch);
    }

    m_lblCounts = new QLabel(this);
    m_lblCounts->setObjectName(QStringLiteral("lblCounts"));
    m_lblCounts->setWordWrap(true);

    m_cmdAddMissing = new CommandButton(QStringLiteral("Add to &Register"), this);
    m_cmdAddMissing->setObjectName(QStringLiteral("cmdAddMissing"));
    m_cmdAccept = new CommandButton(QStringLiteral("&Accept"), this);
    m_cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    m_cmdCancel = new CommandButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    setCancelButton(m_cmdCancel);

    auto *accountRow = new QHBoxLayout;
    accountRow->addWidget(m_lblAccount);
    accountRow->addWidget(m_cboAccount, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdAddMissing);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdAccept);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblStatement);
    layout->addLayout(accountRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_lblCounts);
    layout->addLayout(buttons);

    // Tab goes from the account through the list to the buttons in the order they stand.
    setTabOrder(m_cboAccount, m_list);
    setTabOrder(m_list, m_cmdAddMissing);
    setTabOrder(m_cmdAddMissing, m_cmdAccept);
    setTabOrder(m_cmdAccept, m_cmdCancel);

    // activated fires only for the user's own choice; present and chooseAccount set the box under
    // a QSignalBlocker as well.
    connect(m_cboAccount, &QComboBox::activated, this, &ImportWindow::chooseAccount);
    connect(m_cmdAddMissing, &QPushButton::clicked, this, &ImportWindow::addMissing);
    connect(m_cmdAccept, &QPushButton::clicked, this, &ImportWindow::accept);
    connect(m_cmdCancel, &QPushButton::clicked, this, &ImportWindow::cancel);

    // Queued: what follows the work may close this window, which must not
    // happen inside the watcher's own signal.
    connect(&m_work, &QFutureWatcher<void>::finished, this, &ImportWindow::workDone, Qt::QueuedConnection);
    // Started as a one-second single shot by importFile; showReadingProgress then turns it into a
    // 100 ms repeat.
    m_progressTimer = new QTimer(this);
    connect(m_progressTimer, &QTimer::timeout, this, &ImportWindow::showReadingProgress);
    // With no statement yet, the labels are empty or zero and both buttons are disabled.
    refresh();
}

// Reading under way goes on beside, what it read is dropped; a statement
// being read stops at once.
ImportWindow::~ImportWindow()
{
    // The worker is not waited for: the flag stops the reader, and the disconnect keeps the
    // finished signal from reaching a window that is gone.
    if (m_reading)
        m_reading->cancel = true;
    m_work.disconnect(this);
    // The override cursor belongs to the whole application, so it must be restored here if
    // setWorking left it set.
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

// Only one follow-up is held at a time. Callers check isWorking first, and a follow-up may call
// run again because workDone has already cleared m_then, as addMissing does.
void ImportWindow::run(std::function<void()> work, std::function<void()> then)
{
    m_then = std::move(then);
    m_work.setFuture(QtConcurrent::run(std::move(work)));
}

void ImportWindow::workDone()
{
    if (!m_then)
        return;
    std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    then();
}

// Loops because a follow-up may start another piece of work; addMissing reads the book twice. It
// ends once no follow-up is pending.
void ImportWindow::waitForWork()
{
    while (m_then) {
        m_work.waitForFinished();
        workDone();
    }
}

void ImportWindow::setLink(RegisterLink link)
{
    m_link = std::move(link);
}

bool ImportWindow::isWorking() const
{
    // True from run until the follow-up starts, so the follow-up itself sees the window as idle.
    return bool(m_then);
}

// The accept follow-up still has to set marks on the page on screen, so the window must not go
// while pages are written.
bool ImportWindow::mayUnload()
{
    // Pages are being written: the page on screen must still get its marks.
    return !m_writing;
}

void ImportWindow::onProgramEnding()
{
    if (m_reading)
        m_reading->cancel = true;
}

QProgressDialog *ImportWindow::readingProgress() const
{
    return m_progressDialog.data();
}

// The first timer shot, one second after reading began, builds the dialog and switches the timer
// to a 100 ms repeat; later shots only move the bar. Once endReading has run, m_reading is empty
// and shots do nothing.
void ImportWindow::showReadingProgress()
{
    if (!m_reading)
        return;
    if (!m_progressDialog) {
        m_progressDialog = new QProgressDialog(dialogParent());
        m_progressDialog->setObjectName(QStringLiteral("dlgReading"));
        m_progressDialog->setWindowTitle(Title);
        m_progressDialog->setLabelText(tr("Reading \"%1\"...").arg(QFileInfo(m_reading->path).fileName()));
        m_progressDialog->setCancelButtonText(tr("Cancel"));
        m_progressDialog->setMinimumDuration(0);
        m_progressDialog->setAutoReset(false);
        m_progressDialog->setAutoClose(false);
        m_progressDialog->setWindowModality(Qt::WindowModal);
        const std::shared_ptr<Reading> reading = m_reading;
        // The lambda holds this reading's own shared Reading, so Cancel stops the statement it was
        // shown for even after m_reading has moved on.
        connect(m_progressDialog, &QProgressDialog::canceled, this, [reading] { reading->cancel = true; });
        m_progressTimer->setSingleShot(false);
        m_progressTimer->setInterval(100);
        m_progressTimer->start();
    }
    // Transactions read of all, once the OFX library counts them; a busy
    // bar until then.
    const qint64 total = m_reading->total;
    // The maximum stays 0 until the reader reports a total, and it is capped at a million so it
    // fits an int; done is never shown above total.
    m_progressDialog->setMaximum(int(std::min<qint64>(total, 1000000)));
    m_progressDialog->setValue(int(std::min<qint64>(m_reading->done, total)));
    if (!m_progressDialog->isVisible())
        m_progressDialog->show();
}

// Dropping m_reading makes later timer shots return at once; the dialog is deleted later, not at
// once, as this may run while one of its signals is being handled.
void ImportWindow::endReading()
{
    m_reading.reset();
    m_progressTimer->stop();
    if (m_progressDialog) {
        m_progressDialog->hide();
        m_progressDialog->deleteLater();
        m_progressDialog.clear();
    }
}

// page is set only when the register's page has a file; the folder comes from that file, or else
// from the documents folder.
ImportWindow::Snapshot ImportWindow::snapshot() const
{
    Snapshot s;
    if (m_link.onScreen) {
        Book::OnScreen page = m_link.onScreen();
        if (!page.path.isEmpty()) {
            s.folder = QFileInfo(page.path).absolutePath();
            s.page = std::move(page);
        }
    }
    if (s.folder.isEmpty())
        s.folder = CommonDialog::documentsFolder();
    s.today = Clock::today();
    return s;
}

// While the window is still hidden (before present), dialogs go to the active window, or else to
// the main frame.
QWidget *ImportWindow::dialogParent() const
{
    if (isVisible())
        return const_cast<ImportWindow *>(this);
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return app().frame();
}

void ImportWindow::setWorking(bool working)
{
    // Add needs missing transactions and Accept needs a statement with accounts; the list is
    // disabled only while pages are written, so it can be browsed while the book is read.
    m_cmdAddMissing->setEnabled(!working && m_import.counts().missing > 0);
    m_cmdAccept->setEnabled(!working && !m_import.statement().accounts.isEmpty());
    m_cboAccount->setEnabled(!working);
    m_list->setEnabled(!m_writing);
    // While the window is not up yet, the pointer says that something runs.
    if (working && !isVisible() && !m_busyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    } else if (!working && m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
    if (working)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void ImportWindow::importStatement()
{
    if (isWorking())
        return;
    CommonDialog dialog;
    dialog.title = Title;
    dialog.filter = Filter;
    // Cancelling the file dialog before the window was ever shown unloads it, as nothing is left
    // to show.
    if (!dialog.showOpen(dialogParent())) {
        if (!isVisible())
            app().unload(id());
        return;
    }
    importFile(dialog.fileName);
}

void ImportWindow::importFile(const QString &path)
{
    if (isWorking())
        return;
    struct Outcome {
        StatementReader::Read read;
        CsvProfiles::Remembered csv;
        StatementImport import;
    };
    // Written by the work and read by the follow-up only after the work has finished; each holds
    // its own shared reference.
    auto out = std::make_shared<Outcome>();
    auto reading = std::make_shared<Reading>();
    reading->path = path;
    m_reading = reading;
    // Reading a year of transactions and a hundred pages takes a good part of
    // a second, a large file longer: never on this thread, and after a
    // second its progress shows, with "Cancel".
    setWorking(true);
    // When reading ends within the second, endReading stops the timer and no progress dialog ever
    // shows.
    m_progressTimer->setSingleShot(true);
    m_progressTimer->start(1000);
    run(
        [out, path, reading, s = snapshot()] {
            StatementReader::Options options;
            options.reference = s.today;
            options.cancel = &reading->cancel;
            options.progress = [reading](qsizetype done, qsizetype total) {
                reading->total = total;
                reading->done = done;
            };
            out->read = StatementReader::read(path, options);
            // A failed or cancelled read stops here; the follow-up reports it.
            if (!out->read.result || reading->cancel)
                return;
            // A CSV file goes through its preview first, unless its layout
            // is known (previewCsv).
            out->csv = CsvProfiles::readAsRemembered(out->read);
            if (!out->csv.straight)
                return;
            // The book is read only when the statement needs no preview, so the account most like
            // the book's can be picked at once.
            Book::Contents book = Book::read(s.folder, s.page, s.locale, s.today, &Book::PageCache::shared());
            const int account = StatementImport::likeliestAccount(out->read.statement, book);
            out->import = StatementImport(std::move(out->read.statement), std::move(book), account);
        },
        [this, out, reading] {
            endReading();
            setWorking(false);
            // A cancel is quiet: nothing is shown, and a window that never came up is unloaded.
            if (reading->cancel || out->read.cancelled) {
                if (!isVisible())
                    app().unload(id());
                return;
            }
            if (!out->read.result) {
                MessageBox::show(dialogParent(), out->read.result.error, Title, MessageBox::Icon::Critical);
                if (!isVisible())
                    app().unload(id());
                return;
            }
            if (!out->csv.straight) {
                previewCsv(std::move(*out->read.csv), out->csv.previewAlways);
                return;
            }
            present(std::move(out->import));
        });
}

// Fills the account box without calling chooseAccount, shows the window, and makes the first
// transaction current.
void ImportWindow::present(StatementImport import)
{
    m_import = std::move(import);
    const QSignalBlocker blocker(m_cboAccount);
    m_cboAccount->clear();
    for (const StatementAccount &a : m_import.statement().accounts)
        m_cboAccount->addItem(
            describe(a) + QStringLiteral(" (%1)").arg(plural(a.transactions.size(), "transaction", "transactions")));
    m_cboAccount->setCurrentIndex(m_import.accountIndex());
    const bool several = m_import.statement().accounts.size() > 1;
    m_lblAccount->setVisible(several);
    m_cboAccount->setVisible(several);
    m_rows->reset();
    refresh();
    app().show(id());
    // A file of several accounts asks first which one this register keeps.
    if (several)
        m_cboAccount->setFocus(Qt::OtherFocusReason);
    else
        m_list->setFocus(Qt::OtherFocusReason);
    if (m_rows->rowCount() > 0)
        m_list->setCurrentIndex(m_rows->index(0, 0));
}

void ImportWindow::refresh()
{
    const QLocale locale;
    m_lblStatement->setText(m_import.statement().accounts.isEmpty() ? QString()
                                                                    : statementText(m_import.account(), locale));
    // For example "3 matched, 1 proposed, 2 not in the register.", with the tick hint added only
    // when something is proposed.
    const StatementImport::Counts counts = m_import.counts();
    QString text = QStringLiteral("%1 matched, %2 proposed, %3 not in the register.")
                       .arg(counts.matched)
                       .arg(counts.proposed)
                       .arg(counts.missing);
    if (counts.proposed > 0)
        text += QStringLiteral(" A proposed match is taken unless you clear its tick (Space).");
    if (const QString unread = unreadableText(m_import.book().unreadable); !unread.isEmpty())
        text += u'\n' + unread;
    m_lblCounts->setText(text);
    // Re-checks the buttons against the counts just shown, keeping the current working state.
    setWorking(isWorking());
}

void ImportWindow::chooseAccount(int index)
{
    // Ignored while work runs or when the account is already the one shown.
    if (isWorking() || index == m_import.accountIndex())
        return;
    m_import.setAccount(index);
    m_rows->reset();
    refresh();
    // A call not made from the box itself brings the box into line without calling this again.
    if (m_cboAccount->currentIndex() != index) {
        const QSignalBlocker blocker(m_cboAccount);
        m_cboAccount->setCurrentIndex(index);
    }
}

// The book is filled on the worker thread; then receives it on the GUI thread once the work is
// done.
void ImportWindow::readBook(std::function<void(Book::Contents)> then)
{
    auto book = std::make_shared<Book::Contents>();
    setWorking(true);
    run([book, s = snapshot()] { *book = Book::read(s.folder, s.page, s.locale, s.today, &Book::PageCache::shared()); },
        [this, book, then = std::move(then)] {
            setWorking(false);
            then(std::move(*book));
        });
}

void ImportWindow::showChanged(const StatementImport &now)
{
    // The new outcome replaces the shown one before the message, so the list the user looks over
    // is the current one.
    m_import = now;
    m_rows->reset();
    refresh();
    MessageBox::show(this,
                     QStringLiteral("The register has changed since the statement was read. The list now "
                                    "shows the register as it is: look it over, then try again."),
                     Title, MessageBox::Icon::Information);
}

void ImportWindow::bookChanged(const QString &folder)
{
    // Only a list on show, not while its own work runs (which reads the
    // book again before it writes anything).
    if (!isVisible() || isWorking() || m_import.statement().accounts.isEmpty()
        || !BookChanges::sameFolder(folder, snapshot().folder))
        return;
    // When the outcome is the same, the fresher book is kept quietly and the list stays as it is.
    readBook([this](Book::Contents book) {
        StatementImport now = m_import;
        now.setBook(std::move(book));
        if (!m_import.sameOutcome(now)) {
            showChanged(now);
            return;
        }
        m_import = std::move(now);
    });
}

// Reads the book again and compares it; if nothing changed, it adds the missing lines through the
// link and reads again so the new lines show as matched. A shortfall is reported: of 5 wanted and
// 3 added, "2 transactions did not fit" and "They are still listed".
void ImportWindow::addMissing()
{
    if (isWorking() || !m_link.addLines || m_import.counts().missing == 0)
        return;
    // The list must still be right: a transaction typed in by hand since
    // would otherwise be written twice.
    readBook([this](Book::Contents book) {
        StatementImport now = m_import;
        now.setBook(std::move(book));
        if (!m_import.sameOutcome(now)) {
            showChanged(now);
            return;
        }
        const QList<NewLine> lines = m_import.missing();
        const int added = m_link.addLines(lines);
        // Read again, the new lines with their transactions' ids: they are
        // listed as matched to the lines they went into.
        readBook([this, added, wanted = int(lines.size())](Book::Contents after) {
            m_import.setBook(std::move(after));
            m_rows->reset();
            refresh();
            if (added >= wanted)
                return;
            const int left = wanted - added;
            MessageBox::show(
                this,
                QStringLiteral("%1 did not fit: the register page has no more empty lines. %2 "
                               "still listed as not in the register.")
                    .arg(plural(left, "transaction", "transactions"), QLatin1String(left == 1 ? "It is" : "They are")),
                Title, MessageBox::Icon::Information);
        });
    });
}

// The work reads the book again, stops when the outcome differs from the one shown, then writes
// the pages carrying the new marks. On the GUI thread, a failure lists any pages already written;
// success marks the page on screen, unloads the window and asks for reconciliation with the
// statement's date and ending balance.
void ImportWindow::accept()
{
    if (isWorking() || m_import.statement().accounts.isEmpty())
        return;
    struct Outcome {
        StatementImport now;
        bool changed = false;
        StatementImport::Acceptance acceptance;
        // Starts as success with nothing changed, so a run stopped by a changed book reports no
        // write error.
        Book::Written written{Result::success(), false, {}, Result::success()};
    };
    auto out = std::make_shared<Outcome>();
    out->now = m_import;
    const Snapshot s = snapshot();
    const QString screenPath = s.page ? s.page->path : QString();
    // Set before the work starts, so mayUnload refuses and the list is disabled until the
    // follow-up clears it.
    m_writing = true;
    setWorking(true);
    run(
        [out, s, shown = m_import] {
            // The book as it is now: only the marks change, and a page file
            // is written whole, so its lines must be today's.
            out->now.setBook(Book::read(s.folder, s.page, s.locale, s.today, &Book::PageCache::shared()));
            if (!shown.sameOutcome(out->now)) {
                out->changed = true;
                return;
            }
            out->acceptance = out->now.acceptance();
            // Written only while every page still holds what was read: a
            // reconciliation finished meanwhile is never written over.
            out->written = Book::writePages(out->acceptance.files);
            // A page found changed on writing makes the book be read once more, so showChanged
            // shows the book as it now is.
            if (out->written.bookChanged) {
                out->now.setBook(Book::read(s.folder, s.page, s.locale, s.today, &Book::PageCache::shared()));
                out->changed = true;
            }
        },
        [this, out, screenPath] {
            m_writing = false;
            setWorking(false);
            if (out->changed) {
                showChanged(out->now);
                return;
            }
            if (!out->written.result) {
                QStringList changed;
                for (const QString &path : std::as_const(out->written.changed))
                    changed << QDir::toNativeSeparators(path);
                MessageBox::show(this,
                                 out->written.result.error
                                     + (changed.isEmpty()
                                            ? QStringLiteral("\nNo line was marked cleared: every page is as it was.")
                                            : tr("\nThese pages were written all the same and could not be put "
                                                 "back as they were:\n%1")
                                                  .arg(changed.join(u'\n'))),
                                 Title, MessageBox::Icon::Critical);
                m_list->setFocus(Qt::OtherFocusReason);
                return;
            }
            // The page on screen, as one undo step, unsaved. Only its lines'
            // marks are set, on the page as it is now; should another page
            // have come on screen in these few milliseconds (an undo of an
            // open), the lines of the page that went are not marked.
            if (!out->acceptance.onScreen.isEmpty() && m_link.onScreen && m_link.setMarks) {
                const Book::OnScreen page = m_link.onScreen();
                // QFileInfo equality compares the files themselves, so the same page under another
                // path spelling still counts.
                if (QFileInfo(page.path) == QFileInfo(screenPath)) {
                    LineMarks marks = page.marks;
                    for (const StatementImport::LineChange &c : out->acceptance.onScreen)
                        marks[c.line] = c.mark;
                    m_link.setMarks(marks, QStringLiteral("Accept Statement"), false);
                }
            }
            const QDate date = m_import.statementDate();
            const std::optional<Cents> ending = m_import.endingBalance();
            app().unload(id());
            Q_EMIT reconcileWanted(date, ending);
        });
}

void ImportWindow::cancel()
{
    app().unload(id());
}

bool ImportWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Space with no modifier but the keypad flips the ticks of the selected rows, or of the
        // current row when none is selected.
        if (key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier)) {
            QList<int> rows;
            for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
                rows.append(index.row());
            if (rows.isEmpty() && m_list->currentIndex().isValid())
                rows.append(m_list->currentIndex().row());
            m_rows->toggle(rows);
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// ------------------------------------------------------------ CSV statements
// The preview of a layout not seen before, then the reading the user chose,
// remembered for the layout and matched as any statement.

void ImportWindow::previewCsv(CsvReading reading, bool previewAlways)
{
    // The dialog deletes itself when closed; accepting imports with the reading the user set, and
    // rejecting unloads a window that was never shown.
    auto *dialog = new CsvPreviewDialog(std::move(reading), previewAlways, dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { importCsv(dialog->reading(), dialog->previewAlways()); });
    connect(dialog, &QDialog::rejected, this, [this] {
        if (!isVisible())
            app().unload(id());
    });
    dialog->open();
}

// Remembers the layout, then matches the statement against the book just as importFile does; a
// failure to remember is shown only after the list is up.
void ImportWindow::importCsv(const CsvReading &reading, bool previewAlways)
{
    if (isWorking())
        return;
    struct Outcome {
        Result remembered;
        StatementImport import;
    };
    auto out = std::make_shared<Outcome>();
    setWorking(true);
    run(
        [out, reading, previewAlways, s = snapshot()] {
            out->remembered = CsvProfiles().remember(reading, previewAlways);
            Statement statement = reading.statement();
            Book::Contents book = Book::read(s.folder, s.page, s.locale, s.today, &Book::PageCache::shared());
            const int account = StatementImport::likeliestAccount(statement, book);
            out->import = StatementImport(std::move(statement), std::move(book), account);
        },
        [this, out] {
            setWorking(false);
            present(std::move(out->import));
            // The import goes on; only the next file of the layout will ask again.
            if (!out->remembered)
                MessageBox::show(this, out->remembered.error, Title, MessageBox::Icon::Warning);
        });
}
