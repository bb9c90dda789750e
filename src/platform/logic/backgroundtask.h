#pragma once

#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <mutex>

// Runs one piece of slow work (hashing a password, say) off the thread that
// owns the task, through QtConcurrent, then its follow-up on the owner's
// thread, through the event loop, so that the window that started it keeps
// painting meanwhile.
//
// One piece at a time: start() refuses while one runs. The follow-up runs
// only while the task exists; destroying the task waits for the work to end
// and drops its follow-up. Whatever the work writes is seen by the
// follow-up (the hand-over is a plain mutex, which checking tools see).
// Work that throws ends there, and its follow-up runs all the same.
class BackgroundTask : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundTask(QObject *parent = nullptr);
    // Waits for work under way; its follow-up does not run.
    ~BackgroundTask() override;

    // False, and nothing starts, while earlier work or its follow-up is
    // still to run.
    bool start(std::function<void()> work, std::function<void()> followUp);
    // From start() until the follow-up has run.
    bool busy() const { return bool(m_followUp); }

private:
    // On the pool's thread.
    void runWork();
    void finish();

    std::function<void()> m_followUp;
    std::mutex m_lock;
    std::function<void()> m_work; // under m_lock
    bool m_done = false;          // under m_lock
    QFutureWatcher<void> m_watcher;
};
