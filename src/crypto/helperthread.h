#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Cipher {

// One helper thread that runs jobs one after another, in the order they are
// given. Files go through the cipher in blocks: while the helper hashes or
// seals one block, the calling thread reads the next and writes the last
// one, so both processors work. Before the caller touches a block a job
// works on, it waits for that job.
//
// When the system has no thread to give, add() runs each job at once: the
// same result, only slower.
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

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_queued;   // a job was queued, or the thread is to end
    std::condition_variable m_finished; // a job has run
    std::deque<std::function<void()>> m_jobs;
    qint64 m_given = 0;
    qint64 m_done = 0;
    bool m_ending = false;
    std::thread m_thread; // not joinable when the system gave no thread
};

} // namespace Cipher
