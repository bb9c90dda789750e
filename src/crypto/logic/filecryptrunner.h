#pragma once

#include "crypto/logic/filecrypt.h"
#include "crypto/logic/progress.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Runs file encryptions and decryptions (FileCrypt) one after another on a
// thread of its own (QtConcurrent runs on a pool of one thread), so that the
// thread that starts them stays free. Each run has a Progress, which the
// starter may poll and cancel through.
//
// A run started while an earlier one is still ending (one cancelled during
// its key derivation, say) waits for it: it never works on a file the
// earlier one still holds.
class FileCryptRunner : public QObject
{
    Q_OBJECT
public:
    enum class Operation { Encrypt, Decrypt };

    explicit FileCryptRunner(QObject *parent = nullptr);
    // Cancels every run and waits until none holds a file.
    ~FileCryptRunner() override;

    // Starts a run and gives its progress, to be read on any thread. The
    // run is the latest until the next start().
    std::shared_ptr<const Cipher::Progress> start(Operation operation, const QString &path, const QString &password);
    // Cancels the latest run. True when its file stays as it was: finished()
    // is then never emitted for it. False when it is too late (the run is
    // replacing its file): finished() follows as for any run.
    bool cancel();

    // Whether a run still works or holds its file (a cancelled one may).
    bool busy() const { return m_unfinished.load(std::memory_order_acquire) > 0; }
    // Blocks until no run works or holds its file. What they report still
    // comes through the event loop, or through reportEnded().
    void waitUntilIdle();
    // Tells at once, rather than through the event loop, what the runs that
    // have ended have to tell: finished() for each, oldest first, then
    // idle(). Nothing told here is told again.
    void reportEnded();

Q_SIGNALS:
    // A run that was not cancelled has ended; on the runner's own thread.
    void finished(const FileCrypt::Outcome &outcome);
    // No run works or holds its file any longer.
    void idle();

private:
    struct Run;
    // The run itself, on the pool's thread.
    void work(Run &run);
    // Tells one ended run's outcome, the oldest; false when none is left.
    bool takeEnded();
    void ended(const Run &run, const FileCrypt::Outcome &outcome);

    // What a run and this thread hand each other goes under a plain mutex:
    // a run's input, and its outcome in m_ended. The pool's own hand-over
    // happens inside Qt, where checking tools do not see it.
    std::mutex m_lock;
    // The runs not yet ended, oldest first; the last one is the latest.
    // Changed under m_lock, on this thread only.
    std::vector<std::unique_ptr<Run>> m_runs;
    // The runs that have ended and their outcomes, not yet told; under
    // m_lock.
    std::vector<std::pair<Run *, FileCrypt::Outcome>> m_ended;
    std::atomic<int> m_unfinished{0};
    QThreadPool m_pool; // last: its runs end before the rest goes
};
