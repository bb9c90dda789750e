#pragma once

#include "crypto/logic/filecrypt.h"
#include "crypto/logic/progress.h"
#include "platform/logic/helperthread.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Runs file encryptions and decryptions (FileCrypt) one after another on a
// long-lived thread of its own, so that the thread that starts them stays
// free. Each run has a Progress, which the starter may poll and cancel
// through.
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
    // comes through the event loop.
    void waitUntilIdle();

Q_SIGNALS:
    // A run that was not cancelled has ended; on the runner's own thread.
    void finished(const FileCrypt::Outcome &outcome);
    // No run works or holds its file any longer.
    void idle();
    // Emitted on the worker when a run's outcome waits in m_ended; queued to
    // the runner's thread, which takes it from there.
    void runEnded(QPrivateSignal);

private:
    void takeEnded();
    void ended(const std::shared_ptr<Cipher::Progress> &progress, const FileCrypt::Outcome &outcome);

    // The outcomes the worker handed over, not yet taken. The hand-over is
    // a plain mutex, not data carried by the queued call, so that nothing
    // the worker wrote is read without a lock that any checking tool sees.
    std::mutex m_endedLock;
    std::vector<std::pair<std::shared_ptr<Cipher::Progress>, FileCrypt::Outcome>> m_ended;

    // The runs not yet ended, oldest first; the last one is the latest.
    std::vector<std::shared_ptr<Cipher::Progress>> m_runs;
    std::atomic<int> m_unfinished{0};
    HelperThread m_worker; // last: it ends before the rest goes
};
