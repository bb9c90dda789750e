#pragma once

#include "crypto/logic/cipher.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Helpers shared by the encryption tests.
namespace CryptoTesting {

// While it lives, new files' keys are derived at the lowest cost the format
// allows, so that a test of what a file holds runs in moments. A test class
// holds one for all its tests; a test of the real cost sets it itself.
class LowestKeyCost
{
public:
    LowestKeyCost();
    ~LowestKeyCost();
    LowestKeyCost(const LowestKeyCost &) = delete;
    LowestKeyCost &operator=(const LowestKeyCost &) = delete;
};

// Contents of sizes at the edges of what an encryption handles in pieces:
// nothing, one byte, around the plain image filling one chunk and one chunk
// of content, two chunks, one read block and a few blocks and some. The
// column "size" (qsizetype).
void addContentSizeRows();

// Counts the runs of the password hashing step (still the real Argon2id)
// while it lives.
class KdfCounter
{
public:
    KdfCounter()
    {
        Cipher::setKdfForTesting([this](unsigned char *out, std::size_t size, QByteArrayView password,
                                        QByteArrayView salt, const Cipher::KdfParams &params) {
            ++m_runs;
            return Cipher::argon2id(out, size, password, salt, params);
        });
    }
    ~KdfCounter() { Cipher::setKdfForTesting({}); }
    KdfCounter(const KdfCounter &) = delete;
    KdfCounter &operator=(const KdfCounter &) = delete;

    int runs() const { return m_runs; }

private:
    int m_runs = 0;
};

// Holds a run at the place a hook calls holdOnce() from, until the test lets
// it go: the test then acts while the run is known to be there, with no
// timing involved.
class Gate
{
public:
    // On the run's thread: the first call tells the test the run is here
    // and waits until release() or until `until` says so; later calls pass.
    void holdOnce(const std::function<bool()> &until = {})
    {
        std::unique_lock lock(m_mutex);
        if (m_used)
            return;
        m_used = true;
        m_held = true;
        m_changed.notify_all();
        while (!m_released && !(until && until()))
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        m_held = false;
        m_changed.notify_all();
    }
    // On the test's thread: waits until the run is held; false when it
    // never comes (a guard against a hang, not a time limit the test checks).
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(2), [this] { return m_held; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool used() const
    {
        const std::lock_guard lock(m_mutex);
        return m_used;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_used = false;
    bool m_held = false;
    bool m_released = false;
};

inline QByteArray randomBytes(qsizetype size, quint32 seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xFF);
    return bytes;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones included: a temporary file left
// behind shows here.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The size an encrypted stream of `plain` bytes has: the header, the bytes,
// and each chunk's overhead (at least one chunk, the final one).
inline qint64 sealedSize(qint64 plain)
{
    const qint64 chunks = std::max<qint64>(1, (plain + Cipher::ChunkSize - 1) / Cipher::ChunkSize);
    return Cipher::HeaderSize + plain + chunks * Cipher::ChunkOverhead;
}

} // namespace CryptoTesting
