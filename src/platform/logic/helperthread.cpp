/*
 * Runs jobs on one worker thread that the first add() starts. m_mutex guards the queue and the
 * given/done counters, m_queued wakes the worker, and m_finished wakes waiters. Because jobs
 * finish in the order given, m_done > n means job n and every job before it have run.
 */
#include "platform/logic/helperthread.h"

#include <system_error>

HelperThread::HelperThread() = default;

HelperThread::~HelperThread()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Setting m_ending under the mutex keeps the worker from missing it between checking its
        // predicate and going to sleep.
        m_ending = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

qint64 HelperThread::add(std::function<void()> job)
{
    // The start is tried once only; after a failure every later job runs inline on the caller's
    // thread.
    if (!m_startTried) {
        m_startTried = true;
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // No thread to be had: the jobs run here.
        }
    }
    if (!m_thread.joinable()) {
        runJob(job);
        ++m_done;
        return m_given++;
    }
    qint64 number = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        number = m_given++;
    }
    m_queued.notify_one();
    return number;
}

void HelperThread::waitUntilDone(qint64 number)
{
    std::unique_lock lock(m_mutex);
    Q_ASSERT(number < m_given);
    // A negative number returns at once, since m_done starts at 0 and 0 > -1.
    m_finished.wait(lock, [this, number] { return m_done > number; });
}

void HelperThread::waitForAll()
{
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_done == m_given; });
}

void HelperThread::runJob(std::function<void()> &job) noexcept
{
    try {
        job();
    } catch (...) {
        m_failed.store(true, std::memory_order_release);
    }
}

void HelperThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Ends only with the queue empty: every job given runs.
        m_queued.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The mutex is released during the job so that add() can queue more work meanwhile.
        lock.unlock();
        runJob(job);
        lock.lock();
        ++m_done;
        m_finished.notify_all();
    }
}
