#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One helper thread that runs jobs one after another, in the order they are
// given. Files go through the cipher in blocks: while the helper hashes or
// seals one block, the calling thread reads the next and writes the last
// one, so both processors work. Before the caller touches a block a job
// works on, it waits for that job.
//
// The thread starts with the first job (a screen that may need one, such as
// the login, costs nothing until it does). When the system has no thread to
// give, add() runs each job at once: the same result, only slower.
//
// A job that throws ends there and counts as run; the thread goes on with
// the next one, and failed() tells the caller, who turns it into a failure
// of its own. Nothing a job does can end the program.
class HelperThread
{
public:
    HelperThread();
    // Lets every job given run to its end, then ends the thread.
    ~HelperThread();
    HelperThread(const HelperThread &) = delete;
    HelperThread &operator=(const HelperThread &) = delete;

    // Queues a job; returns its number: 0 for the first, then 1, 2, ...
    qint64 add(std::function<void()> job);
    // Waits until job `number` and every one before it have run; returns
    // at once for a negative number.
    void waitUntilDone(qint64 number);
    void waitForAll();
    // Whether a job has thrown so far. Ask after waiting for the job.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }

private:
    void run();
    // Runs a job; an exception out of it is kept as failed().
    void runJob(std::function<void()> &job) noexcept;

    std::mutex m_mutex;
    std::condition_variable m_queued;   // a job was queued, or the thread is to end
    std::condition_variable m_finished; // a job has run
    std::deque<std::function<void()>> m_jobs;
    qint64 m_given = 0;
    qint64 m_done = 0;
    bool m_ending = false;
    std::atomic<bool> m_failed{false};
    bool m_startTried = false; // by add(), on the caller's thread
    std::thread m_thread;      // not joinable before the first job, or when the system gave no thread
};
