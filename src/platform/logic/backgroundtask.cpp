#include "platform/logic/backgroundtask.h"

#include <QtConcurrentRun>

BackgroundTask::BackgroundTask(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &BackgroundTask::finish);
}

BackgroundTask::~BackgroundTask()
{
    m_watcher.waitForFinished();
}

bool BackgroundTask::start(std::function<void()> work, std::function<void()> followUp)
{
    if (busy())
        return false;
    m_followUp = std::move(followUp);
    {
        const std::lock_guard lock(m_lock);
        m_work = std::move(work);
        m_done = false;
    }
    m_watcher.setFuture(QtConcurrent::run([this] { runWork(); }));
    return true;
}

void BackgroundTask::runWork()
{
    std::function<void()> work;
    {
        const std::lock_guard lock(m_lock);
        work = std::exchange(m_work, {});
    }
    // Work that throws has still ended: its follow-up runs on whatever
    // result the work left (a refusal, where it starts as one).
    try {
        work();
    } catch (...) { }
    const std::lock_guard lock(m_lock);
    m_done = true;
}

void BackgroundTask::finish()
{
    {
        // Also what makes the work's writes seen here.
        const std::lock_guard lock(m_lock);
        if (!m_done)
            return;
        m_done = false;
    }
    // Cleared first: the follow-up may start the next piece of work.
    std::function<void()> followUp = std::exchange(m_followUp, {});
    if (followUp)
        followUp();
}
