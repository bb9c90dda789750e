#include "register/logic/bookreader.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

BookReader::BookReader(QObject *parent)
    : QObject(parent)
{
    // Queued: what follows a read may well end the window that owns the
    // reader, which must not happen inside the watcher's own signal.
    connect(&m_watcher, &QFutureWatcher<Book::Contents>::finished, this, &BookReader::finish, Qt::QueuedConnection);
}

BookReader::~BookReader()
{
    m_watcher.disconnect(this);
}

void BookReader::read(Request request, std::function<void(Book::Contents)> then)
{
    m_then = std::move(then);
    m_watcher.setFuture(QtConcurrent::run([r = std::move(request)] {
        return Book::read(r.folder, r.onScreen, r.locale, r.today, &Book::PageCache::shared());
    }));
}

void BookReader::waitForDone()
{
    if (!m_then)
        return;
    m_watcher.waitForFinished();
    finish();
}

void BookReader::finish()
{
    if (!m_then || !m_watcher.isFinished())
        return;
    // setFuture() of a later read has replaced the one this signal was for
    // when the watcher's future is not finished; that one's finish follows.
    std::function<void(Book::Contents)> then = std::move(m_then);
    m_then = nullptr;
    const QPointer<BookReader> alive(this);
    then(m_watcher.result());
    if (alive)
        Q_EMIT done();
}
