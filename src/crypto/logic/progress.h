#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace Cipher {

// How far a run over a file has come, and the way to stop it. The run
// writes it from its own thread once per block (a mebibyte); a watcher on
// another thread reads it whenever it likes and may cancel the run. Plain
// atomics: it costs the run nothing it could measure.
//
// A cancelled run stops at its next block, or when the key derivation in
// progress returns, and never replaces its file: the run claims the right
// to replace it (claimReplace) and cancel() can no longer succeed from then
// on. So when cancel() returns true the file is sure to stay as it was.
class Progress
{
public:
    enum class Pass {
        Waiting,    // not begun (an earlier run still holds the worker)
        Key,        // deriving the key from the password
        Reading,    // reading the file for its digest
        Encrypting, // reading, sealing and writing
        Decrypting, // reading, opening and writing
    };

    Progress() = default;
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // The watcher's side.
    Pass pass() const { return Pass(m_pass.load(std::memory_order_relaxed)); }
    // Bytes of the pass in progress done so far, and how many it has.
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    // Whole percent of the pass in progress, 0 to 100; 100 for a pass with
    // nothing to do.
    int percent() const;
    // Asks the run to stop. True when its file stays as it was; false when
    // it is too late: the run is replacing the file, and ends as if it had
    // not been cancelled.
    bool cancel();
    // Whether the run is to stop (read by the run, too).
    bool cancelRequested() const { return m_state.load(std::memory_order_acquire) == Cancelled; }

    // The run's side.
    void begin(Pass pass, qint64 total = 0);
    // `bytes` more of the pass are done. False when the run is to stop.
    bool advance(qint64 bytes);
    // The run is about to replace its file: true unless it was cancelled;
    // cancel() fails from then on.
    bool claimReplace();

    // For tests: called on the run's thread each time a block has been
    // counted, with the progress as it then is. It may block, to hold the
    // run at a known place (till cancelRequested(), say). Set it while no
    // run goes; an empty function removes it.
    using Hook = std::function<void(const Progress &)>;
    static void setHookForTesting(Hook hook);

private:
    enum State { Running, Cancelled, Replacing };

    std::atomic<int> m_pass{int(Pass::Waiting)};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    std::atomic<int> m_state{Running};
};

} // namespace Cipher
