#include "crypto/logic/filecryptrunner.h"

#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace {

using Operation = FileCryptRunner::Operation;

// The run itself; whatever it throws becomes a failure: nothing out of a
// run may end the program. The file is as it was then (the replacement's
// temporary file goes with the writer).
FileCrypt::Outcome runGuarded(Operation operation, const QString &path, const QString &password,
                              Cipher::Progress *progress)
{
    QString why;
    try {
        return operation == Operation::Encrypt ? FileCrypt::encrypt(path, password, progress)
                                               : FileCrypt::decrypt(path, password, progress);
    } catch (const std::exception &e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = QStringLiteral("unknown error");
    }
    FileCrypt::Outcome failed;
    failed.status = FileCrypt::Outcome::Status::Failed;
    failed.error = QStringLiteral("\"%1\" could not be %2: %3. The file was not changed.")
                       .arg(QDir::toNativeSeparators(path),
                            operation == Operation::Encrypt ? QStringLiteral("encrypted") : QStringLiteral("decrypted"),
                            why);
    return failed;
}

} // namespace

struct FileCryptRunner::Run {
    Operation operation = Operation::Encrypt;
    QString path;
    QString password;
    std::shared_ptr<Cipher::Progress> progress = std::make_shared<Cipher::Progress>();
};

FileCryptRunner::FileCryptRunner(QObject *parent)
    : QObject(parent)
{
    // One thread: the runs go one after another, in the order started.
    m_pool.setMaxThreadCount(1);
}

FileCryptRunner::~FileCryptRunner()
{
    for (const std::unique_ptr<Run> &run : m_runs)
        run->progress->cancel();
    m_pool.waitForDone();
}

std::shared_ptr<const Cipher::Progress> FileCryptRunner::start(Operation operation, const QString &path,
                                                               const QString &password)
{
    auto made = std::make_unique<Run>();
    made->operation = operation;
    made->path = path;
    made->password = password;
    Run *run = made.get();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_runs.push_back(std::move(made));
    }
    m_unfinished.fetch_add(1, std::memory_order_acq_rel);
    // Told on this thread once the run has ended. The watcher goes with the
    // runner, and the runner waits for its runs: nothing is told to a runner
    // that is gone.
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        takeEnded();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [this, run] { work(*run); }));
    return run->progress;
}

void FileCryptRunner::work(Run &run)
{
    Operation operation;
    QString path;
    QString password;
    Cipher::Progress *progress = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        operation = run.operation;
        path = run.path;
        password = run.password;
        progress = run.progress.get();
    }
    FileCrypt::Outcome outcome = runGuarded(operation, path, password, progress);
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_ended.emplace_back(&run, std::move(outcome));
    }
    // The last the run does: from here on it holds nothing.
    m_unfinished.fetch_sub(1, std::memory_order_acq_rel);
}

bool FileCryptRunner::cancel()
{
    return m_runs.empty() || m_runs.back()->progress->cancel();
}

void FileCryptRunner::waitUntilIdle()
{
    // The pool, not a run's future: a wait on a future whose run has not
    // started runs it on the waiting thread, beside the one still going.
    m_pool.waitForDone();
}

void FileCryptRunner::reportEnded()
{
    while (takeEnded()) { }
}

// Each run's watcher asks for one outcome, oldest first; what reportEnded()
// took before leaves it nothing to do.
bool FileCryptRunner::takeEnded()
{
    Run *run = nullptr;
    FileCrypt::Outcome outcome;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_ended.empty())
            return false;
        run = m_ended.front().first;
        outcome = std::move(m_ended.front().second);
        m_ended.erase(m_ended.begin());
    }
    ended(*run, outcome);
    return true;
}

void FileCryptRunner::ended(const Run &run, const FileCrypt::Outcome &outcome)
{
    // A run cancelled in time is over for whoever started it: the file was
    // left as it was, whatever the run found before it saw the cancel.
    const bool cancelled = run.progress->cancelRequested();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_runs.erase(std::find_if(m_runs.begin(), m_runs.end(),
                                  [&run](const std::unique_ptr<Run> &r) { return r.get() == &run; }));
    }
    if (!cancelled)
        Q_EMIT finished(outcome);
    if (!busy())
        Q_EMIT idle();
}
