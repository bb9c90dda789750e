#include "crypto/logic/cipher.h"

#include "crypto/logic/sodium.h"

#include <QBuffer>
#include <QIODevice>
#include <QThreadPool>
#include <QtConcurrentRun>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <type_traits>

static_assert(Cipher::ChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(Cipher::StreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(Cipher::SaltSize == crypto_pwhash_argon2id_SALTBYTES);
static_assert(Cipher::HeaderSize == 110);
static_assert(Cipher::Offset::Checksum + Cipher::ChecksumSize == Cipher::HeaderSize);

namespace Cipher {

namespace {

constexpr std::size_t MasterKeySize = 32;
constexpr std::size_t StreamKeySize = crypto_secretstream_xchacha20poly1305_KEYBYTES;
// Sub-keys of the Argon2id output: 1 seals the stream, 2 is the key check.
constexpr char SubkeyContext[crypto_kdf_CONTEXTBYTES] = {'V', 'a', 'n', 't', 'r', 'e', 'l', 'K'};
constexpr quint64 StreamSubkey = 1;
constexpr quint64 CheckSubkey = 2;

std::optional<KdfParams> &testParams()
{
    static std::optional<KdfParams> params;
    return params;
}

KdfFunction &testKdf()
{
    static KdfFunction kdf;
    return kdf;
}

std::function<void()> &blockJobHook()
{
    static std::function<void()> hook;
    return hook;
}

QByteArray checksum(QByteArrayView bytes)
{
    QByteArray sum(ChecksumSize, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(sum.data()), std::size_t(sum.size()),
                       reinterpret_cast<const unsigned char *>(bytes.data()), quint64(bytes.size()), nullptr, 0);
    return sum;
}

const unsigned char *bytesOf(QByteArrayView view)
{
    static const unsigned char none = 0;
    return view.isEmpty() ? &none : reinterpret_cast<const unsigned char *>(view.data());
}

} // namespace

void SodiumFree::operator()(void *p) const
{
    sodium_free(p);
}

namespace {

// Stream state in guarded memory (it holds the key).
template <class State> State *allocateState()
{
    return start() ? static_cast<State *>(sodium_malloc(sizeof(State))) : nullptr;
}

} // namespace

const char *errorName(Error error)
{
    switch (error) {
    case Error::None: return "None";
    case Error::Unavailable: return "Unavailable";
    case Error::NotEncrypted: return "NotEncrypted";
    case Error::Unsupported: return "Unsupported";
    case Error::Damaged: return "Damaged";
    case Error::DigestMismatch: return "DigestMismatch";
    case Error::WrongPassword: return "WrongPassword";
    case Error::OutOfMemory: return "OutOfMemory";
    case Error::ReadFailed: return "ReadFailed";
    case Error::WriteFailed: return "WriteFailed";
    case Error::Changed: return "Changed";
    case Error::Cancelled: return "Cancelled";
    case Error::Failed: return "Failed";
    }
    return "?";
}

bool acceptable(const KdfParams &params)
{
    return params.opslimit >= LowestParams.opslimit && params.opslimit <= HighestParams.opslimit
        && params.memlimit >= LowestParams.memlimit && params.memlimit <= HighestParams.memlimit;
}

namespace {
bool g_unavailable = false;
}

bool start()
{
    return Sodium::init() && !g_unavailable;
}

void setUnavailableForTesting(bool unavailable)
{
    g_unavailable = unavailable;
}

KdfParams writeParams()
{
    return testParams().value_or(DefaultParams);
}

void setWriteParamsForTesting(std::optional<KdfParams> params)
{
    testParams() = params;
}

void setKdfForTesting(KdfFunction kdf)
{
    testKdf() = std::move(kdf);
}

void setBlockJobHookForTesting(std::function<void()> hook)
{
    blockJobHook() = std::move(hook);
}

Error argon2id(unsigned char *out, std::size_t size, QByteArrayView password, QByteArrayView salt,
               const KdfParams &params)
{
    if (salt.size() != SaltSize || !acceptable(params))
        return Error::Failed;
    const int rc = crypto_pwhash(out, size, reinterpret_cast<const char *>(bytesOf(password)), quint64(password.size()),
                                 bytesOf(salt), params.opslimit, std::size_t(params.memlimit),
                                 crypto_pwhash_ALG_ARGON2ID13);
    // Argon2id fails only when it cannot get its memory.
    return rc == 0 ? Error::None : Error::OutOfMemory;
}

// ------------------------------------------------------------------ Header

QByteArray Header::serialize() const
{
    QByteArray bytes(HeaderSize, '\0');
    char *p = bytes.data();
    std::memcpy(p + Offset::Magic, Magic.data(), MagicSize);
    p[Offset::Version] = char(version);
    p[Offset::Kdf] = char(kdf);
    qToLittleEndian<quint32>(params.opslimit, p + Offset::OpsLimit);
    qToLittleEndian<quint64>(params.memlimit, p + Offset::MemLimit);
    std::memcpy(p + Offset::Salt, salt.data(), SaltSize);
    std::memcpy(p + Offset::KeyCheck, keyCheck.data(), KeyCheckSize);
    std::memcpy(p + Offset::StreamHeader, streamHeader.data(), StreamHeaderSize);
    const QByteArray sum = checksum(QByteArrayView(bytes).first(Offset::Checksum));
    std::memcpy(p + Offset::Checksum, sum.constData(), ChecksumSize);
    return bytes;
}

Error parseHeader(QByteArrayView bytes, Header &header)
{
    if (bytes.size() < MagicSize || std::memcmp(bytes.data(), Magic.data(), MagicSize) != 0)
        return Error::NotEncrypted;
    if (bytes.size() < HeaderSize)
        return Error::Damaged;
    const char *p = bytes.data();
    // The checksum tells a damaged header from a wrong password before any
    // key is made; the first chunk authenticates the header once it is.
    const QByteArray sum = checksum(bytes.first(Offset::Checksum));
    if (sodium_memcmp(sum.constData(), p + Offset::Checksum, ChecksumSize) != 0)
        return Error::Damaged;
    Header h;
    h.version = quint8(p[Offset::Version]);
    h.kdf = quint8(p[Offset::Kdf]);
    if (h.version != FormatVersion || h.kdf != KdfArgon2id13)
        return Error::Unsupported;
    h.params.opslimit = qFromLittleEndian<quint32>(p + Offset::OpsLimit);
    h.params.memlimit = qFromLittleEndian<quint64>(p + Offset::MemLimit);
    if (!acceptable(h.params))
        return Error::Damaged;
    std::memcpy(h.salt.data(), p + Offset::Salt, SaltSize);
    std::memcpy(h.keyCheck.data(), p + Offset::KeyCheck, KeyCheckSize);
    std::memcpy(h.streamHeader.data(), p + Offset::StreamHeader, StreamHeaderSize);
    header = h;
    return Error::None;
}

// ------------------------------------------------------------- SecureBytes

SecureBytes::SecureBytes(std::size_t size)
    : m_data(start() ? static_cast<unsigned char *>(sodium_malloc(size)) : nullptr)
    , m_size(m_data ? size : 0)
{ }

SecureBytes::~SecureBytes()
{
    if (m_data)
        sodium_free(m_data); // wipes before freeing
}

QByteArrayView SecureBytes::view() const
{
    return QByteArrayView(reinterpret_cast<const char *>(m_data), qsizetype(m_size));
}

// --------------------------------------------------------------------- Key

Key::Key()
    : m_streamKey(StreamKeySize)
    , m_keyCheck(KeyCheckSize)
{ }

Error Key::generate(QByteArrayView password, const KdfParams &params, std::unique_ptr<Key> &key)
{
    if (!start())
        return Error::Unavailable;
    std::array<unsigned char, SaltSize> salt;
    randombytes_buf(salt.data(), salt.size());
    return derive(password, QByteArrayView(reinterpret_cast<const char *>(salt.data()), qsizetype(salt.size())), params,
                  key);
}

Error Key::derive(QByteArrayView password, const Header &header, std::unique_ptr<Key> &key)
{
    return derive(password, QByteArrayView(reinterpret_cast<const char *>(header.salt.data()), SaltSize), header.params,
                  key);
}

Error Key::derive(QByteArrayView password, QByteArrayView salt, const KdfParams &params, std::unique_ptr<Key> &key)
{
    if (!start())
        return Error::Unavailable;
    if (salt.size() != SaltSize || !acceptable(params))
        return Error::Failed;
    std::unique_ptr<Key> made(new Key);
    SecureBytes master(MasterKeySize);
    if (!master.isValid() || !made->m_streamKey.isValid() || !made->m_keyCheck.isValid())
        return Error::OutOfMemory;
    const KdfFunction &kdf = testKdf();
    const Error derived = kdf ? kdf(master.data(), master.size(), password, salt, params)
                              : argon2id(master.data(), master.size(), password, salt, params);
    if (derived != Error::None)
        return derived;
    if (crypto_kdf_derive_from_key(made->m_streamKey.data(), made->m_streamKey.size(), StreamSubkey, SubkeyContext,
                                   master.data())
            != 0
        || crypto_kdf_derive_from_key(made->m_keyCheck.data(), made->m_keyCheck.size(), CheckSubkey, SubkeyContext,
                                      master.data())
            != 0)
        return Error::Failed;
    made->m_params = params;
    std::memcpy(made->m_salt.data(), salt.data(), SaltSize);
    key = std::move(made);
    return Error::None;
}

bool Key::madeFor(const Header &header) const
{
    return header.params == m_params && header.salt == m_salt;
}

bool Key::checks(const Header &header) const
{
    return madeFor(header) && sodium_memcmp(header.keyCheck.data(), m_keyCheck.data(), KeyCheckSize) == 0;
}

// --------------------------------------------------------------- BlockJobs

// The jobs one operation hands to a helper thread: files go through the
// cipher in blocks, and while the helper seals or hashes one block, the
// calling thread reads the next and writes the last one, so both processors
// work. Each job is a QtConcurrent run on the cipher's pool of one thread;
// before the caller touches a block a job works on, it waits for that job's
// future. Operations that go at the same time (on different threads) share
// the helper, block by block.
//
// An operation's jobs run one after another, in the order given: each waits
// for its turn first. The pool takes them in order, but a wait for a job
// that has not started yet runs it on the waiting thread (QFuture does so),
// and the job after it must not overtake it on the pool's thread.
//
// A job that throws ends there, and the jobs after it do nothing: wait()
// says so, and the caller turns it into a failure of its own. Nothing a job
// does can end the program.
//
// What the caller and the jobs hand each other (the blocks, the hash or
// stream state) passes the turn's mutex as well: the pool's own hand-over
// happens inside Qt, where the thread sanitizer does not see it. For the
// same reason a job holds only references and plain values, which the pool
// copies as plain bytes.
class BlockJobs
{
public:
    BlockJobs() = default;
    // Lets every job given run to its end, and sees what they wrote.
    ~BlockJobs() { waitForAll(); }
    BlockJobs(const BlockJobs &) = delete;
    BlockJobs &operator=(const BlockJobs &) = delete;

    // Queues a job: a function without arguments.
    template <class Job> QFuture<void> add(Job job)
    {
        static_assert(std::is_trivially_copyable_v<Job>);
        qint64 number = 0;
        {
            const std::lock_guard lock(m_lock);
            number = m_given++;
        }
        return QtConcurrent::run(&pool(), [this, number, job] { runInTurn(number, job); });
    }
    // Waits until `job` and every job before it have run; false when one of
    // them threw. True at once for no job (a default future).
    bool wait(QFuture<void> job)
    {
        job.waitForFinished();
        const std::lock_guard lock(m_lock);
        return !m_failed;
    }
    // Waits until every job given has run; false when one of them threw.
    bool waitForAll()
    {
        std::unique_lock lock(m_lock);
        m_turn.wait(lock, [this] { return m_ran == m_given; });
        return !m_failed;
    }

private:
    template <class Job> void runInTurn(qint64 number, const Job &job) noexcept
    {
        std::unique_lock lock(m_lock);
        m_turn.wait(lock, [this, number] { return m_ran == number; });
        bool failed = m_failed;
        lock.unlock();
        if (!failed) {
            try {
                if (const std::function<void()> &hook = blockJobHook())
                    hook();
                job();
            } catch (...) {
                failed = true;
            }
        }
        lock.lock();
        m_failed = failed;
        ++m_ran;
        // Under the lock: once it is let go, the jobs may be gone.
        m_turn.notify_all();
    }
    // One pool of one thread for every operation, kept between them:
    // starting a thread for each would cost more than a small file takes.
    static QThreadPool &pool()
    {
        struct OneThread : QThreadPool {
            OneThread() { setMaxThreadCount(1); }
        };
        static OneThread shared;
        return shared;
    }

    std::mutex m_lock;
    std::condition_variable m_turn; // a job has run
    qint64 m_given = 0;             // under m_lock
    qint64 m_ran = 0;               // under m_lock
    bool m_failed = false;          // under m_lock
};

// -------------------------------------------------------------- Devices

qint64 readFully(QIODevice &in, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = in.read(data + done, size - done);
        if (n < 0)
            return -1;
        if (n == 0) {
            // A sequential device may only be waiting for more.
            if (in.isSequential() && in.waitForReadyRead(-1))
                continue;
            break;
        }
        done += n;
    }
    return done;
}

bool writeFully(QIODevice &out, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = out.write(data + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// ------------------------------------------------------------------ Sealer

struct Sealer::State {
    crypto_secretstream_xchacha20poly1305_state stream;
};

Sealer::Sealer(const Key &key, QIODevice &out)
    : m_key(key)
    , m_out(&out)
    , m_state(allocateState<State>())
{ }

Sealer::~Sealer() = default;

Error Sealer::begin()
{
    if (!m_state)
        return Error::OutOfMemory;
    Header header;
    header.params = m_key.m_params;
    header.salt = m_key.m_salt;
    std::memcpy(header.keyCheck.data(), m_key.m_keyCheck.data(), KeyCheckSize);
    if (crypto_secretstream_xchacha20poly1305_init_push(&m_state->stream, header.streamHeader.data(),
                                                        m_key.m_streamKey.data())
        != 0)
        return Error::Failed;
    m_header = header.serialize();
    m_plain.resize(ChunkSize);
    m_fill = 0;
    m_sealed.resize(SealedChunkSize);
    m_first = true;
    m_finished = false;
    if (!writeFully(*m_out, m_header.constData(), m_header.size()))
        return Error::WriteFailed;
    return Error::None;
}

Error Sealer::write(const char *data, qsizetype size)
{
    if (m_header.isEmpty() || m_finished)
        return Error::Failed;
    while (size > 0) {
        // A full chunk goes out only once more data follows it: the last
        // chunk must carry the final tag.
        if (m_fill == ChunkSize) {
            if (const Error e = push(false); e != Error::None)
                return e;
        }
        const qsizetype take = std::min(size, ChunkSize - m_fill);
        std::memcpy(m_plain.data() + m_fill, data, std::size_t(take));
        m_fill += take;
        data += take;
        size -= take;
    }
    return Error::None;
}

Error Sealer::finish()
{
    if (m_header.isEmpty() || m_finished)
        return Error::Failed;
    const Error e = push(true);
    m_finished = true;
    return e;
}

Error Sealer::push(bool final)
{
    if (const Error e = sealChunk(m_plain.constData(), m_fill, m_sealed.data(), final); e != Error::None)
        return e;
    if (!writeFully(*m_out, m_sealed.constData(), m_fill + ChunkOverhead))
        return Error::WriteFailed;
    m_fill = 0;
    return Error::None;
}

Error Sealer::sealChunk(const char *plain, qsizetype size, char *sealed, bool final)
{
    const unsigned char *ad = m_first ? reinterpret_cast<const unsigned char *>(m_header.constData()) : nullptr;
    const quint64 adSize = m_first ? quint64(m_header.size()) : 0;
    const unsigned char tag = final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                    : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
    if (crypto_secretstream_xchacha20poly1305_push(&m_state->stream, reinterpret_cast<unsigned char *>(sealed), nullptr,
                                                   reinterpret_cast<const unsigned char *>(plain), quint64(size), ad,
                                                   adSize, tag)
        != 0)
        return Error::Failed;
    m_first = false;
    return Error::None;
}

Error Sealer::sealBlock(const char *plain, qsizetype size, char *sealed, qsizetype &sealedSize, bool final)
{
    sealedSize = 0;
    if (m_header.isEmpty() || m_finished || m_fill != 0 || (!final && size % ChunkSize != 0))
        return Error::Failed;
    if (size == 0 && !final)
        return Error::None;
    // At least one chunk: a final block of no bytes is an empty final chunk.
    qsizetype at = 0;
    do {
        const qsizetype take = std::min(ChunkSize, size - at);
        const bool last = final && at + take == size;
        if (const Error e = sealChunk(plain + at, take, sealed + sealedSize, last); e != Error::None)
            return e;
        sealedSize += take + ChunkOverhead;
        at += take;
    } while (at < size);
    m_finished = final;
    return Error::None;
}

namespace {

// A block of the image and what it seals to.
struct SealBlock {
    QByteArray plain{BlockSize, Qt::Uninitialized};
    QByteArray sealed{SealedBlockSize, Qt::Uninitialized};
    qsizetype sealedSize = 0;
    Error error = Error::None;
    QFuture<void> job; // the helper's sealing of this block
};

// Two blocks would do: one read while the other is sealed and written. The
// third lets the helper go on sealing when a read or write is slow.
constexpr std::size_t SealBlocks = 3;

} // namespace

Error seal(const Key &key, QByteArrayView prefix, QIODevice &in, qint64 size, QIODevice &out, Progress *progress)
{
    if (prefix.size() > ChunkSize)
        return Error::Failed;
    Sealer sealer(key, out);
    if (const Error e = sealer.begin(); e != Error::None)
        return e;

    std::array<SealBlock, SealBlocks> blocks;
    BlockJobs jobs; // after the blocks: its jobs end before the blocks go
    // Writes out a block once its sealing is done.
    const auto writeOut = [&](SealBlock &block) {
        if (!jobs.wait(block.job))
            return Error::Failed;
        if (block.error != Error::None)
            return block.error;
        return writeFully(out, block.sealed.constData(), block.sealedSize) ? Error::None : Error::WriteFailed;
    };

    // Block i holds bytes [i * BlockSize, (i + 1) * BlockSize) of the image
    // (prefix, then content), so that its chunks are the stream's chunks.
    const qint64 imageSize = prefix.size() + size;
    const qint64 count = std::max<qint64>(1, (imageSize + BlockSize - 1) / BlockSize);
    for (qint64 i = 0; i < count; ++i) {
        SealBlock &block = blocks[std::size_t(i % SealBlocks)];
        qsizetype fill = 0;
        if (i == 0) {
            std::memcpy(block.plain.data(), prefix.data(), std::size_t(prefix.size()));
            fill = prefix.size();
        }
        const qsizetype want = qsizetype(std::min<qint64>(BlockSize, imageSize - i * BlockSize)) - fill;
        const qint64 n = readFully(in, block.plain.data() + fill, want);
        if (n < 0)
            return Error::ReadFailed;
        if (n < want)
            return Error::Changed; // shorter than when it was hashed
        fill += want;
        if (progress && !progress->advance(n))
            return Error::Cancelled;
        const bool last = i == count - 1;
        if (last) {
            char extra = 0;
            const qint64 more = readFully(in, &extra, 1);
            if (more != 0)
                return more < 0 ? Error::ReadFailed : Error::Changed; // longer than when it was hashed
        }
        block.job = jobs.add([&sealer, &block, fill, last] {
            block.error = sealer.sealBlock(block.plain.constData(), fill, block.sealed.data(), block.sealedSize, last);
        });
        // The block before is sealed by now, or nearly: out with it while
        // the helper seals this one.
        if (i > 0) {
            if (const Error e = writeOut(blocks[std::size_t((i - 1) % SealBlocks)]); e != Error::None)
                return e;
        }
    }
    return writeOut(blocks[std::size_t((count - 1) % SealBlocks)]);
}

// ------------------------------------------------------------------ Opener

struct Opener::State {
    crypto_secretstream_xchacha20poly1305_state stream;
};

Opener::Opener(QIODevice &in)
    : m_in(in)
    , m_state(allocateState<State>())
{ }

Opener::~Opener() = default;

Error Opener::readHeader()
{
    if (!start())
        return Error::Unavailable;
    m_headerBytes.resize(HeaderSize);
    const qint64 n = readFully(m_in, m_headerBytes.data(), HeaderSize);
    if (n < 0)
        return Error::ReadFailed;
    m_headerBytes.resize(n);
    return parseHeader(m_headerBytes, m_header);
}

Error Opener::begin(const Key &key)
{
    if (!m_state)
        return Error::OutOfMemory;
    if (m_headerBytes.size() != HeaderSize)
        return Error::Failed;
    if (!key.checks(m_header))
        return Error::WrongPassword;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&m_state->stream, m_header.streamHeader.data(),
                                                        key.m_streamKey.data())
        != 0)
        return Error::Damaged;
    m_sealed.resize(SealedBlockSize);
    m_first = true;
    m_done = false;
    return Error::None;
}

Error Opener::next(QByteArrayView &plain, bool &final)
{
    plain = {};
    m_plain.resize(ChunkSize);
    qsizetype size = 0;
    const Error e = nextBlock(m_plain.data(), m_plain.size(), size, final);
    if (e == Error::None)
        plain = QByteArrayView(m_plain.constData(), size);
    return e;
}

Error Opener::nextBlock(char *plain, qsizetype capacity, qsizetype &size, bool &final)
{
    size = 0;
    final = false;
    if (m_sealed.isEmpty() || m_done || capacity < ChunkSize)
        return Error::Failed;
    const qsizetype chunks = std::min(capacity / ChunkSize, BlockChunks);
    const qint64 n = readFully(m_in, m_sealed.data(), chunks * SealedChunkSize);
    if (n < 0)
        return Error::ReadFailed;
    if (m_progress && !m_progress->advance(n))
        return Error::Cancelled;
    if (n == 0)
        return Error::Damaged; // cut off at a chunk's end: the final chunk is missing
    // Every chunk is full but the final one, which may be shorter.
    for (qint64 at = 0; at < n; at += SealedChunkSize) {
        const qint64 length = std::min<qint64>(SealedChunkSize, n - at);
        if (length < ChunkOverhead)
            return Error::Damaged; // cut off inside a chunk's overhead
        unsigned long long opened = 0;
        unsigned char tag = 0;
        const unsigned char *ad = m_first ? reinterpret_cast<const unsigned char *>(m_headerBytes.constData())
                                          : nullptr;
        const quint64 adSize = m_first ? quint64(m_headerBytes.size()) : 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &m_state->stream, reinterpret_cast<unsigned char *>(plain + size), &opened, &tag,
                reinterpret_cast<const unsigned char *>(m_sealed.constData() + at), quint64(length), ad, adSize)
            != 0)
            return Error::Damaged;
        m_first = false;
        size += qsizetype(opened);
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            if (at + length < n)
                return Error::Damaged; // chunks after the final one
            char extra = 0;
            const qint64 more = readFully(m_in, &extra, 1);
            if (more < 0)
                return Error::ReadFailed;
            if (more > 0)
                return Error::Damaged; // bytes after the final chunk
            m_done = true;
            final = true;
        } else if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || length != SealedChunkSize) {
            return Error::Damaged;
        }
    }
    return Error::None;
}

// ------------------------------------------------------------------- Image

namespace Image {

QByteArray md5(QByteArrayView content)
{
    return Md5::hash(content);
}

QByteArray prefix(const QByteArray &digest)
{
    return QByteArray::number(digest.size()) + digest;
}

Error hash(QIODevice &in, QByteArray &digest, qint64 &size, Progress *progress)
{
    digest.clear();
    size = 0;
    Md5 md5;
    // Three blocks: one read while the helper hashes the one before, and one
    // to spare for a slow read.
    struct Block {
        QByteArray bytes{BlockSize, Qt::Uninitialized};
        QFuture<void> job;
    };
    std::array<Block, 3> blocks;
    BlockJobs jobs; // after the blocks: its jobs end before the blocks go
    for (std::size_t i = 0;; i = (i + 1) % blocks.size()) {
        Block &block = blocks[i];
        if (!jobs.wait(block.job))
            return Error::Failed;
        const qint64 n = readFully(in, block.bytes.data(), BlockSize);
        if (n < 0)
            return Error::ReadFailed;
        if (progress && !progress->advance(n))
            return Error::Cancelled;
        size += n;
        block.job = jobs.add([&md5, &block, n] { md5.addData(QByteArrayView(block.bytes.constData(), n)); });
        if (n < BlockSize)
            break;
    }
    if (!jobs.waitForAll())
        return Error::Failed;
    digest = md5.result();
    return Error::None;
}

Reader::Reader(QIODevice &out)
    : m_out(out)
    , m_jobs(std::make_unique<BlockJobs>())
{ }

Reader::~Reader() = default;

Error Reader::feed(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qsizetype take = std::min(bytes.size(), BlockSize - m_fill);
        std::memcpy(m_blocks[m_current].bytes.data() + m_fill, bytes.data(), std::size_t(take));
        if (const Error e = advance(take); e != Error::None)
            return e;
        bytes = bytes.sliced(take);
    }
    return Error::None;
}

Error Reader::feedFrom(Opener &opener)
{
    for (bool final = false; !final;) {
        if (BlockSize - m_fill < ChunkSize) {
            if (const Error e = flush(); e != Error::None)
                return e;
        }
        const qsizetype room = (BlockSize - m_fill) / ChunkSize * ChunkSize;
        qsizetype size = 0;
        if (const Error e = opener.nextBlock(m_blocks[m_current].bytes.data() + m_fill, room, size, final);
            e != Error::None)
            return e;
        if (const Error e = advance(size); e != Error::None)
            return e;
    }
    return Error::None;
}

Error Reader::advance(qsizetype size)
{
    if (m_prefix.size() < PrefixSize) {
        // The prefix is not content: it is neither hashed nor written.
        const qsizetype take = std::min(size, PrefixSize - m_prefix.size());
        m_prefix.append(m_blocks[m_current].bytes.constData() + m_fill, take);
        m_start = m_fill + take;
        if (m_prefix.size() == PrefixSize && !m_prefix.startsWith("16"))
            return Error::Damaged;
    }
    m_fill += size;
    return m_fill == BlockSize ? flush() : Error::None;
}

Error Reader::flush()
{
    Block &block = m_blocks[m_current];
    const QByteArrayView content(block.bytes.constData() + m_start, m_fill - m_start);
    if (!content.isEmpty()) {
        // Hashed on the helper while this thread writes it and fills the next.
        block.job = m_jobs->add([this, content] { m_md5.addData(content); });
        if (!writeFully(m_out, content.data(), content.size()))
            return Error::WriteFailed;
    }
    m_current = (m_current + 1) % m_blocks.size();
    if (!m_jobs->wait(m_blocks[m_current].job))
        return Error::Failed;
    m_start = 0;
    m_fill = 0;
    return Error::None;
}

Error Reader::finish()
{
    if (m_prefix.size() < PrefixSize)
        return Error::Damaged;
    if (const Error e = flush(); e != Error::None)
        return e;
    if (!m_jobs->waitForAll())
        return Error::Failed;
    return m_prefix.sliced(2) == m_md5.result() ? Error::None : Error::DigestMismatch;
}

} // namespace Image

// ------------------------------------------------------- Whole buffers

namespace {

Output sealParts(std::initializer_list<QByteArrayView> parts, const Key &key)
{
    Output result;
    QBuffer out(&result.bytes);
    out.open(QIODevice::WriteOnly);
    Sealer sealer(key, out);
    result.error = sealer.begin();
    for (QByteArrayView part : parts) {
        if (result.error == Error::None)
            result.error = sealer.write(part);
    }
    if (result.error == Error::None)
        result.error = sealer.finish();
    out.close();
    if (result.error != Error::None)
        result.bytes.clear();
    return result;
}

// Opens `sealed` and hands the opened stream to `use`.
template <class Use> Error openWith(QByteArrayView sealed, QByteArrayView password, Use use)
{
    QByteArray copy = sealed.toByteArray();
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    Opener opener(in);
    if (const Error e = opener.readHeader(); e != Error::None)
        return e;
    std::unique_ptr<Key> key;
    if (const Error e = Key::derive(password, opener.header(), key); e != Error::None)
        return e;
    if (const Error e = opener.begin(*key); e != Error::None)
        return e;
    return use(opener);
}

} // namespace

Output encrypt(QByteArrayView plain, const Key &key)
{
    return sealParts({plain}, key);
}

Output decrypt(QByteArrayView sealed, QByteArrayView password)
{
    Output result;
    result.error = openWith(sealed, password, [&](Opener &opener) {
        for (bool final = false; !final;) {
            QByteArrayView plain;
            if (const Error e = opener.next(plain, final); e != Error::None)
                return e;
            result.bytes.append(plain);
        }
        return Error::None;
    });
    if (result.error != Error::None)
        result.bytes.clear();
    return result;
}

Output encryptFile(QByteArrayView content, const Key &key)
{
    const QByteArray head = Image::prefix(Image::md5(content));
    return sealParts({head, content}, key);
}

Output decryptFile(QByteArrayView sealed, QByteArrayView password)
{
    Output result;
    QBuffer out(&result.bytes);
    out.open(QIODevice::WriteOnly);
    Image::Reader reader(out);
    result.error = openWith(sealed, password, [&](Opener &opener) { return reader.feedFrom(opener); });
    if (result.error == Error::None)
        result.error = reader.finish();
    out.close();
    if (result.error != Error::None)
        result.bytes.clear();
    return result;
}

} // namespace Cipher
