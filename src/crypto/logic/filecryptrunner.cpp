#include "crypto/logic/filecryptrunner.h"

#include <QDir>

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

FileCryptRunner::FileCryptRunner(QObject *parent)
    : QObject(parent)
{
    connect(this, &FileCryptRunner::runEnded, this, &FileCryptRunner::takeEnded, Qt::QueuedConnection);
}

FileCryptRunner::~FileCryptRunner()
{
    for (const std::shared_ptr<Cipher::Progress> &run : m_runs)
        run->cancel();
    m_worker.waitForAll();
}

std::shared_ptr<const Cipher::Progress> FileCryptRunner::start(Operation operation, const QString &path,
                                                               const QString &password)
{
    auto progress = std::make_shared<Cipher::Progress>();
    m_runs.push_back(progress);
    m_unfinished.fetch_add(1, std::memory_order_acq_rel);
    m_worker.add([this, progress, operation, path, password] {
        FileCrypt::Outcome outcome = runGuarded(operation, path, password, progress.get());
        {
            const std::lock_guard<std::mutex> lock(m_endedLock);
            m_ended.emplace_back(progress, std::move(outcome));
        }
        m_unfinished.fetch_sub(1, std::memory_order_acq_rel);
        // Told on the runner's thread (the destructor waits for this job, so
        // the runner is still there to emit).
        Q_EMIT runEnded(QPrivateSignal());
    });
    return progress;
}

bool FileCryptRunner::cancel()
{
    return m_runs.empty() || m_runs.back()->cancel();
}

void FileCryptRunner::waitUntilIdle()
{
    m_worker.waitForAll();
}

// One run's outcome a call, oldest first: each run emits runEnded once.
void FileCryptRunner::takeEnded()
{
    std::shared_ptr<Cipher::Progress> progress;
    FileCrypt::Outcome outcome;
    {
        const std::lock_guard<std::mutex> lock(m_endedLock);
        if (m_ended.empty())
            return;
        progress = std::move(m_ended.front().first);
        outcome = std::move(m_ended.front().second);
        m_ended.erase(m_ended.begin());
    }
    ended(progress, outcome);
}

void FileCryptRunner::ended(const std::shared_ptr<Cipher::Progress> &progress, const FileCrypt::Outcome &outcome)
{
    m_runs.erase(std::remove(m_runs.begin(), m_runs.end(), progress), m_runs.end());
    // A run cancelled in time is over for whoever started it: the file was
    // left as it was, whatever the run found before it saw the cancel.
    if (!progress->cancelRequested())
        Q_EMIT finished(outcome);
    if (!busy())
        Q_EMIT idle();
}
