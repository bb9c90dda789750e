/*
 * Lets one writer at a time into a folder. A process-wide registry maps each folder's canonical
 * path to a shared Entry. The Entry holds a recursive mutex, a depth count and the descriptor
 * holding the folder's flock. The constructor locks the mutex, and only the outermost take opens
 * and flocks the folder. The destructor drops the flock when depth returns to zero, then unlocks
 * the mutex. Since the mutex stays locked for the whole life of a FolderLock, it has to be
 * destroyed on the thread that built it.
 */
#include "platform/logic/folderlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct FolderLock::Entry {
    std::recursive_mutex mutex;
    int depth = 0; // how often the holding thread took it
    int fd = -1;   // the folder, locked while depth > 0
};

namespace {

// Guards only the registry map; each Entry's own mutex guards its depth and fd.
std::mutex registryLock;
std::map<QString, std::weak_ptr<FolderLock::Entry>> &registry()
{
    // Weak pointers let an Entry live only while some FolderLock or isHeld() holds it; expired
    // ones are erased at the next lookup of that key.
    static std::map<QString, std::weak_ptr<FolderLock::Entry>> entries;
    return entries;
}

// The same folder whatever path leads to it.
QString keyOf(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    // A folder that does not exist yet has no canonical path, so its cleaned absolute path is the
    // key.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

std::shared_ptr<FolderLock::Entry> entryOf(const QString &key, bool make)
{
    const std::lock_guard<std::mutex> hold(registryLock);
    auto &entries = registry();
    if (const auto found = entries.find(key); found != entries.end()) {
        if (std::shared_ptr<FolderLock::Entry> entry = found->second.lock())
            return entry;
        entries.erase(found);
    }
    // isHeld() passes make as false, so a check never creates an entry.
    if (!make)
        return {};
    auto entry = std::make_shared<FolderLock::Entry>();
    entries[key] = entry;
    return entry;
}

} // namespace

FolderLock::FolderLock(const QString &folder)
{
    const QString key = keyOf(folder);
    m_entry = entryOf(key, true);
    m_entry->mutex.lock();
    // A nested take on the holding thread: the recursive mutex already keeps other threads out and
    // the flock is already held, so only depth grows.
    if (m_entry->depth++ > 0) {
        m_result = Result::success();
        return;
    }
    const int fd = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_result = Result::success(); // this program's lock alone
        return;
    }
    // Another program's write takes a moment; one that holds the folder
    // much longer is not waited for without end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(WaitSeconds);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        // Errors other than busy or interrupted, such as a file system without locks, fall back to
        // the in-process lock.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd); // no locks here: this program's lock alone
            m_result = Result::success();
            return;
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            // The mutex and depth stay taken even on failure; the destructor releases them as
            // usual, and with fd still -1 there is no flock to drop.
            m_result = Result::failure(
                QCoreApplication::translate("FolderLock",
                                            "\"%1\" is held by another program that is writing there. Nothing "
                                            "was written; try again in a moment.")
                    .arg(QDir::toNativeSeparators(key)));
            return;
        }
        // Polling every 20 ms gives about 500 tries within WaitSeconds of 10.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_entry->fd = fd;
    m_result = Result::success();
}

FolderLock::~FolderLock()
{
    if (--m_entry->depth == 0 && m_entry->fd >= 0) {
        ::flock(m_entry->fd, LOCK_UN);
        ::close(m_entry->fd);
        m_entry->fd = -1;
    }
    m_entry->mutex.unlock();
}

bool FolderLock::isHeld(const QString &folder)
{
    const std::shared_ptr<Entry> entry = entryOf(keyOf(folder), false);
    if (!entry)
        return false;
    // A failed try_lock means another thread holds the folder. A recursive mutex also lets the
    // holding thread itself in, so the depth decides that case.
    if (!entry->mutex.try_lock())
        return true;
    const bool held = entry->depth > 0; // by this very thread
    entry->mutex.unlock();
    return held;
}
