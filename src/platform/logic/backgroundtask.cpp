#include "platform/logic/backgroundtask.h"

BackgroundTask::BackgroundTask(QObject *parent)
    : QObject(parent)
{
    connect(this, &BackgroundTask::workDone, this, &BackgroundTask::finish, Qt::QueuedConnection);
}

BackgroundTask::~BackgroundTask()
{
    m_thread.waitForAll();
}

bool BackgroundTask::start(std::function<void()> work, std::function<void()> followUp)
{
    if (busy())
        return false;
    m_followUp = std::move(followUp);
    {
        const std::lock_guard lock(m_lock);
        m_done = false;
    }
    m_thread.add([this, work = std::move(work)] {
        // Work that throws has still ended: its follow-up runs on whatever
        // result the work left (a refusal, where it starts as one).
        try {
            work();
        } catch (...) { }
        {
            const std::lock_guard lock(m_lock);
            m_done = true;
        }
        // The destructor waits for this job: the task is still there.
        Q_EMIT workDone(QPrivateSignal());
    });
    return true;
}

void BackgroundTask::finish()
{
    {
        const std::lock_guard lock(m_lock);
        if (!m_done)
            return;
    }
    // Cleared first: the follow-up may start the next piece of work.
    std::function<void()> followUp = std::exchange(m_followUp, {});
    if (followUp)
        followUp();
}
