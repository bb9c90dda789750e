/*
 * Implements password-based encryption with libsodium. Argon2id turns a password, a random salt
 * and bounded cost parameters into a master key, and crypto_kdf derives a stream key and a key
 * check value from it. A fixed-size header (magic, version, KDF id, parameters, salt, key check,
 * secretstream header, BLAKE2b checksum) comes before a secretstream of chunks; Sealer writes this
 * layout, Opener reads it back, and the first chunk authenticates the header. seal() reads a
 * device in 1 MiB blocks and seals one block, usually on another thread, while the previous
 * block's output is written. Image prefixes file content with its MD5 digest and checks it after
 * decryption.
 */
#include "crypto/cipher.h"

#include "crypto/sodium.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QIODevice>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <future>
#include <system_error>
#include <cstring>

// These asserts tie the header's field sizes to libsodium's constants. A library with other sizes
// stops the build instead of writing files that cannot be read.
static_assert(Cipher::ChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(Cipher::StreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(Cipher::SaltSize == crypto_pwhash_argon2id_SALTBYTES);
// The checksum is the last field and ends exactly at HeaderSize, so serialize and parseHeader
// cover every header byte.
static_assert(Cipher::HeaderSize == 110);
static_assert(Cipher::Offset::Checksum + Cipher::ChecksumSize == Cipher::HeaderSize);

namespace Cipher {

namespace {

// crypto_kdf_derive_from_key needs a 32-byte master key, so Argon2id is asked for exactly that
// much.
constexpr std::size_t MasterKeySize = 32;
constexpr std::size_t StreamKeySize = crypto_secretstream_xchacha20poly1305_KEYBYTES;
// Sub-keys of the Argon2id output: 1 seals the stream, 2 is the key check.
constexpr char SubkeyContext[crypto_kdf_CONTEXTBYTES] = {'V', 'a', 'n', 't', 'r', 'e', 'l', 'K'};
// Both subkeys come from the same master key and context with different ids. The stored key check
// therefore gives nothing away about the stream key. Changing the context or an id changes every
// derived key, and existing files could no longer be opened.
constexpr quint64 StreamSubkey = 1;
constexpr quint64 CheckSubkey = 2;

// Function-local statics are built on first use. The test hooks therefore exist before any setter
// or reader touches them, whatever the static initialisation order.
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

// This is an unkeyed generic hash with ChecksumSize bytes of output. It only detects accidental
// damage; the first chunk's authentication is what binds the header to the key.
QByteArray checksum(QByteArrayView bytes)
{
    QByteArray sum(ChecksumSize, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(sum.data()), std::size_t(sum.size()),
                       reinterpret_cast<const unsigned char *>(bytes.data()), quint64(bytes.size()),
                       nullptr, 0);
    return sum;
}

// An empty view may carry a null data pointer. libsodium is still handed a valid address, while
// the length passed alongside stays 0.
const unsigned char *bytesOf(QByteArrayView view)
{
    static const unsigned char none = 0;
    return view.isEmpty() ? &none : reinterpret_cast<const unsigned char *>(view.data());
}

} // namespace

// sodium_free wipes the guarded memory before it is released.
void SodiumFree::operator()(void *p) const
{
    sodium_free(p);
}

namespace {

// Stream state in guarded memory (it holds the key).
template <class State>
State *allocateState()
{
    // Returns nullptr when sodium cannot start or guarded memory runs out. Sealer::begin and
    // Opener::begin report a null state as OutOfMemory.
    return start() ? static_cast<State *>(sodium_malloc(sizeof(State))) : nullptr;
}

} // namespace

// The names match the enumerators one for one; a value outside the enum gives "?".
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
    case Error::Failed: return "Failed";
    }
    return "?";
}

// Both bounds are inclusive. Headers are checked against them too, so a file cannot make Argon2id
// run with a huge memory or time cost.
bool acceptable(const KdfParams &params)
{
    return params.opslimit >= LowestParams.opslimit && params.opslimit <= HighestParams.opslimit
        && params.memlimit >= LowestParams.memlimit && params.memlimit <= HighestParams.memlimit;
}

namespace {
bool g_unavailable = false;
}

// Every entry point that needs libsodium calls this. Tests can force it to fail and so exercise
// the Unavailable paths.
bool start()
{
    return Sodium::init() && !g_unavailable;
}

void setUnavailableForTesting(bool unavailable)
{
    g_unavailable = unavailable;
}

// These are the cost parameters new files are written with. Tests can set cheaper ones; reading a
// file always uses the parameters in its header.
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

// A salt of the wrong size or parameters out of bounds give Failed before any work is done.
// Otherwise `size` bytes of `out` are filled.
Error argon2id(unsigned char *out, std::size_t size, QByteArrayView password, QByteArrayView salt,
               const KdfParams &params)
{
    if (salt.size() != SaltSize || !acceptable(params))
        return Error::Failed;
    const int rc = crypto_pwhash(out, size, reinterpret_cast<const char *>(bytesOf(password)),
                                 quint64(password.size()), bytesOf(salt), params.opslimit,
                                 std::size_t(params.memlimit), crypto_pwhash_ALG_ARGON2ID13);
    // Argon2id fails only when it cannot get its memory.
    return rc == 0 ? Error::None : Error::OutOfMemory;
}

// ------------------------------------------------------------------ Header

QByteArray Header::serialize() const
{
    // The bytes start zeroed, fields sit at fixed offsets, and integers are little-endian so files
    // read the same on any byte order. The checksum is computed last, over every byte before it.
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

// The order of the checks decides the error. A file not starting with the magic gives
// NotEncrypted, even when it is shorter than the magic. A file that starts with the magic but has,
// say, 50 of the 110 bytes gives Damaged. Only after the checksum passes are the fields
// interpreted.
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
    // sodium_memcmp takes the same time wherever the bytes differ.
    if (sodium_memcmp(sum.constData(), p + Offset::Checksum, ChecksumSize) != 0)
        return Error::Damaged;
    Header h;
    h.version = quint8(p[Offset::Version]);
    h.kdf = quint8(p[Offset::Kdf]);
    // The checksum has already passed at this point, so an unknown version or KDF means another
    // format rather than corruption.
    if (h.version != FormatVersion || h.kdf != KdfArgon2id13)
        return Error::Unsupported;
    h.params.opslimit = qFromLittleEndian<quint32>(p + Offset::OpsLimit);
    h.params.memlimit = qFromLittleEndian<quint64>(p + Offset::MemLimit);
    if (!acceptable(h.params))
        return Error::Damaged;
    std::memcpy(h.salt.data(), p + Offset::Salt, SaltSize);
    std::memcpy(h.keyCheck.data(), p + Offset::KeyCheck, KeyCheckSize);
    std::memcpy(h.streamHeader.data(), p + Offset::StreamHeader, StreamHeaderSize);
    // `header` is assigned only on success; after any error the caller's value is unchanged.
    header = h;
    return Error::None;
}

// ------------------------------------------------------------- SecureBytes

SecureBytes::SecureBytes(std::size_t size)
    : m_data(start() ? static_cast<unsigned char *>(sodium_malloc(size)) : nullptr)
    , m_size(m_data ? size : 0)
{
}

// Memory that failed to allocate is null and is not freed.
SecureBytes::~SecureBytes()
{
    if (m_data)
        sodium_free(m_data); // wipes before freeing
}

// After a failed allocation the size is 0, so the view is empty.
QByteArrayView SecureBytes::view() const
{
    return QByteArrayView(reinterpret_cast<const char *>(m_data), qsizetype(m_size));
}

// --------------------------------------------------------------------- Key

Key::Key()
    : m_streamKey(StreamKeySize)
    , m_keyCheck(KeyCheckSize)
{
}

// Each call draws a new random salt. The same password therefore yields a different key, and a
// different header, for every encryption.
Error Key::generate(QByteArrayView password, const KdfParams &params, std::unique_ptr<Key> &key)
{
    if (!start())
        return Error::Unavailable;
    std::array<unsigned char, SaltSize> salt;
    randombytes_buf(salt.data(), salt.size());
    return derive(password,
                  QByteArrayView(reinterpret_cast<const char *>(salt.data()), qsizetype(salt.size())),
                  params, key);
}

// Uses the salt and parameters stored in the file, which reproduces the key the file was sealed
// with if the password is right.
Error Key::derive(QByteArrayView password, const Header &header, std::unique_ptr<Key> &key)
{
    return derive(password,
                  QByteArrayView(reinterpret_cast<const char *>(header.salt.data()), SaltSize),
                  header.params, key);
}

// `key` is set only on success; on any error it keeps its old value. The guarded buffers are
// checked before the costly KDF runs, and the master key is wiped when `master` leaves scope. A
// KDF set by tests replaces Argon2id.
Error Key::derive(QByteArrayView password, QByteArrayView salt, const KdfParams &params,
                  std::unique_ptr<Key> &key)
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
    if (crypto_kdf_derive_from_key(made->m_streamKey.data(), made->m_streamKey.size(), StreamSubkey,
                                   SubkeyContext, master.data())
            != 0
        || crypto_kdf_derive_from_key(made->m_keyCheck.data(), made->m_keyCheck.size(), CheckSubkey,
                                      SubkeyContext, master.data())
            != 0)
        return Error::Failed;
    // The salt and parameters are kept with the key. madeFor can then tell whether the key fits a
    // header, and Sealer::begin writes them into new headers.
    made->m_params = params;
    std::memcpy(made->m_salt.data(), salt.data(), SaltSize);
    key = std::move(made);
    return Error::None;
}

bool Key::madeFor(const Header &header) const
{
    return header.params == m_params && header.salt == m_salt;
}

// The header checksum has already excluded damage by this point, so a key check that differs means
// the password is wrong. The comparison is constant-time.
bool Key::checks(const Header &header) const
{
    return madeFor(header)
        && sodium_memcmp(header.keyCheck.data(), m_keyCheck.data(), KeyCheckSize) == 0;
}

// -------------------------------------------------------------- Devices

qint64 readFully(QIODevice &in, char *data, qint64 size)
{
    // Returns the number of bytes read, which is below `size` only at the end of the data, or -1
    // on a read error; bytes read before an error are dropped. A sequential device is waited on
    // without a time limit. On any other device a read of 0 bytes means the end.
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

// A write that returns 0 counts as a failure, so the loop cannot spin forever on a device that
// accepts nothing.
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
{
}

Sealer::~Sealer() = default;

// Must be called before write or finish, which refuse while m_header is empty. init_push fills the
// stream header, so the header is complete only after that call. The header is written out at
// once, ahead of every chunk.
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

// Data collects in a ChunkSize buffer, and a full buffer is pushed only when more data arrives.
// With exactly ChunkSize bytes and then finish, one full chunk with the final tag is written, not
// an extra empty one. With ChunkSize + 1 bytes, a full message chunk is followed by a final chunk
// of 1 byte.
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

// Pushes whatever is buffered as the final chunk; an empty input gives one final chunk of overhead
// bytes only. The sealer is marked finished even when the push fails, so finish cannot run twice.
Error Sealer::finish()
{
    if (m_header.isEmpty() || m_finished)
        return Error::Failed;
    const Error e = push(true);
    m_finished = true;
    return e;
}

// Only the first chunk carries the serialized header as additional data. A changed header
// therefore makes the first pull fail. A sealed chunk is m_fill + ChunkOverhead bytes.
Error Sealer::push(bool final)
{
    unsigned long long sealedSize = 0;
    const unsigned char *ad = m_first ? reinterpret_cast<const unsigned char *>(m_header.constData()) : nullptr;
    const quint64 adSize = m_first ? quint64(m_header.size()) : 0;
    const unsigned char tag = final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                    : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
    if (crypto_secretstream_xchacha20poly1305_push(
            &m_state->stream, reinterpret_cast<unsigned char *>(m_sealed.data()), &sealedSize,
            reinterpret_cast<const unsigned char *>(m_plain.constData()), quint64(m_fill), ad, adSize,
            tag)
        != 0)
        return Error::Failed;
    // The stream state has already moved on, whether or not the write below succeeds.
    m_first = false;
    m_fill = 0;
    if (!writeFully(*m_out, m_sealed.constData(), qint64(sealedSize)))
        return Error::WriteFailed;
    return Error::None;
}

namespace {

// Each batch reads 1 MiB of plain bytes.
constexpr qint64 SealBlock = 1 << 20;

// A block of plain bytes and what it seals to.
struct SealBatch {
    // The sealer writes into `device`, which appends to `sealed`, so each batch collects its own
    // output separately from the other batch.
    QByteArray plain{SealBlock, Qt::Uninitialized};
    QByteArray sealed;
    QBuffer device{&sealed};
};

} // namespace

// `prefix` is sealed first, as part of the same stream as the device's data. `size` is the number
// of bytes expected from `in`; more or fewer give Changed. Two batches alternate: one is sealed
// while the output of the one before is written to `out`, which keeps the chunks in order.
Error seal(const Key &key, QByteArrayView prefix, QIODevice &in, qint64 size, QIODevice &out)
{
    std::array<SealBatch, 2> batches;
    // The sealer starts on batch 0. The header written by begin therefore goes out with the first
    // block's chunks.
    Sealer sealer(key, batches[0].device);
    std::future<Error> pending; // sealing the other batch
    // get() leaves the future invalid, so calling this again returns None instead of blocking.
    const auto finishPending = [&pending] { return pending.valid() ? pending.get() : Error::None; };
    // Writes out a batch whose sealing has finished.
    const auto writeOut = [&out](SealBatch &batch) {
        const bool ok = writeFully(out, batch.sealed.constData(), batch.sealed.size());
        batch.device.close();
        batch.sealed.resize(0);
        return ok ? Error::None : Error::WriteFailed;
    };

    for (SealBatch &batch : batches)
        batch.device.open(QIODevice::WriteOnly);
    if (const Error e = sealer.begin(); e != Error::None)
        return e;
    if (const Error e = sealer.write(prefix); e != Error::None)
        return e;
    qint64 total = 0;
    int current = 0;
    for (;;) {
        SealBatch &batch = batches[current];
        SealBatch &other = batches[current ^ 1];
        // readFully falls short only at the end, so a short block is the last one. For size 2 MiB
        // the reads return 1 MiB, 1 MiB and 0. The third batch is then last and seals only the
        // final chunk.
        const qint64 n = readFully(in, batch.plain.data(), SealBlock);
        if (n < 0) {
            finishPending();
            return Error::ReadFailed;
        }
        total += n;
        const bool last = n < SealBlock;
        // The other batch's sealing must be over before this one's starts.
        if (const Error e = finishPending(); e != Error::None)
            return e;
        // More bytes than announced means the source grew while it was read.
        if (total > size) {
            return Error::Changed;
        }
        if (!batch.device.isOpen())
            batch.device.open(QIODevice::WriteOnly);
        // No job is running now, so the sealer's output can be moved to this batch.
        sealer.setDevice(batch.device);
        const auto work = [&sealer, &batch, n, last] {
            const Error e = sealer.write(batch.plain.constData(), n);
            return e == Error::None && last ? sealer.finish() : e;
        };
        try {
            // std::async throws system_error when it cannot start a thread. The deferred job then
            // runs in this thread when its result is taken.
            pending = std::async(std::launch::async, work);
        } catch (const std::system_error &) {
            pending = std::async(std::launch::deferred, work);
        }
        // `other` holds the previous block's output, and its sealing finished above. It is written
        // while the current block is being sealed.
        if (!other.sealed.isEmpty()) {
            if (const Error e = writeOut(other); e != Error::None) {
                finishPending();
                return e;
            }
        }
        // The loop ends without switching batches, so `current` is the batch still sealing, and
        // its output is written last.
        if (last)
            break;
        current ^= 1;
    }
    if (const Error e = finishPending(); e != Error::None)
        return e;
    // Fewer bytes than announced means the source shrank.
    if (total != size)
        return Error::Changed;
    return writeOut(batches[current]);
}

// ------------------------------------------------------------------ Opener

struct Opener::State {
    crypto_secretstream_xchacha20poly1305_state stream;
};

Opener::Opener(QIODevice &in)
    : m_in(in)
    , m_state(allocateState<State>())
{
}

Opener::~Opener() = default;

// A short file keeps only the bytes actually read, so parseHeader can tell NotEncrypted from
// Damaged. The raw bytes are kept as the first chunk's additional data.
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

// Requires a complete header from readHeader. The key check comes before init_pull, so a wrong
// password is reported as such and not as damage.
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
    m_sealed.resize(SealedChunkSize);
    m_plain.resize(ChunkSize);
    m_first = true;
    m_done = false;
    return Error::None;
}

// Each call reads one sealed chunk. Every chunk but the last must be exactly SealedChunkSize
// bytes. Suppose a file is cut inside a message chunk: the short read either fails authentication
// or yields a message tag with the wrong size, and both give Damaged.
Error Opener::next(QByteArrayView &plain, bool &final)
{
    plain = {};
    final = false;
    if (m_sealed.isEmpty() || m_done)
        return Error::Failed;
    const qint64 n = readFully(m_in, m_sealed.data(), SealedChunkSize);
    if (n < 0)
        return Error::ReadFailed;
    if (n < ChunkOverhead)
        return Error::Damaged; // cut off: the final chunk is missing
    unsigned long long plainSize = 0;
    unsigned char tag = 0;
    const unsigned char *ad =
        m_first ? reinterpret_cast<const unsigned char *>(m_headerBytes.constData()) : nullptr;
    const quint64 adSize = m_first ? quint64(m_headerBytes.size()) : 0;
    if (crypto_secretstream_xchacha20poly1305_pull(
            &m_state->stream, reinterpret_cast<unsigned char *>(m_plain.data()), &plainSize, &tag,
            reinterpret_cast<const unsigned char *>(m_sealed.constData()), quint64(n), ad, adSize)
        != 0)
        return Error::Damaged;
    m_first = false;
    // After the final chunk exactly one byte is tried, to prove the data ends there.
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
        char extra = 0;
        const qint64 more = readFully(m_in, &extra, 1);
        if (more < 0)
            return Error::ReadFailed;
        if (more > 0)
            return Error::Damaged; // bytes after the final chunk
        m_done = true;
        final = true;
    } else if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || n != SealedChunkSize) {
        return Error::Damaged;
    }
    // The view points into m_plain and stays valid only until the next call.
    plain = QByteArrayView(m_plain.constData(), qsizetype(plainSize));
    return Error::None;
}

// ------------------------------------------------------------------- Image

namespace Image {

QByteArray md5(QByteArrayView content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Md5);
}

// Writes the digest length in decimal digits, then the raw digest. For MD5 that is "16" followed
// by 16 bytes, 18 bytes in all.
QByteArray prefix(const QByteArray &digest)
{
    return QByteArray::number(digest.size()) + digest;
}

struct BackgroundMd5::State {
    QCryptographicHash md5{QCryptographicHash::Md5};
    std::future<void> pending;
};

BackgroundMd5::BackgroundMd5()
    : m_state(std::make_unique<State>())
{
}

// Waits first, so a running hash job never touches State after it is freed.
BackgroundMd5::~BackgroundMd5()
{
    wait();
}

void BackgroundMd5::wait()
{
    if (m_state->pending.valid())
        m_state->pending.get();
}

// Waits for the previous block, which keeps the hash in block order. The job refers to `block`, so
// the caller must leave it unchanged until the next add, wait or result.
void BackgroundMd5::add(const QByteArray &block)
{
    wait();
    if (block.isEmpty())
        return;
    QCryptographicHash &md5 = m_state->md5;
    try {
        m_state->pending = std::async(std::launch::async, [&md5, &block] { md5.addData(block); });
    } catch (const std::system_error &) {
        md5.addData(block); // no thread to be had: hash it here
    }
}

// Includes the last block only once its job is done.
QByteArray BackgroundMd5::result()
{
    wait();
    return m_state->md5.result();
}

namespace {
constexpr qsizetype BatchSize = 1 << 20;
}

Reader::Reader(QIODevice &out)
    : m_out(out)
{
    for (QByteArray &batch : m_batches)
        batch.reserve(BatchSize);
}

Reader::~Reader() = default;

// The first PrefixSize plain bytes are held back as the prefix and must begin with "16" once
// complete. The rest goes to the current batch, which is flushed when it reaches 1 MiB.
Error Reader::feed(QByteArrayView bytes)
{
    if (m_prefix.size() < PrefixSize) {
        const qsizetype take = std::min(bytes.size(), PrefixSize - m_prefix.size());
        m_prefix.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_prefix.size() == PrefixSize && !m_prefix.startsWith("16"))
            return Error::Damaged;
    }
    if (bytes.isEmpty())
        return Error::None;
    m_batches[m_current].append(bytes);
    return m_batches[m_current].size() >= BatchSize ? flush() : Error::None;
}

// The batch is hashed on another thread while it is written here.
Error Reader::flush()
{
    const QByteArray &batch = m_batches[m_current];
    m_md5.add(batch); // hashed while it is written and the next one fills
    const bool written = writeFully(m_out, batch.constData(), batch.size());
    // The other batch was hashed before this one was handed over.
    m_current ^= 1;
    m_batches[m_current].resize(0);
    return written ? Error::None : Error::WriteFailed;
}

// A plain text shorter than the prefix is Damaged. The remaining batch is flushed, and then the
// digest after the two length digits is compared with the MD5 of everything written.
Error Reader::finish()
{
    if (m_prefix.size() < PrefixSize)
        return Error::Damaged;
    if (!m_batches[m_current].isEmpty()) {
        if (const Error e = flush(); e != Error::None)
            return e;
    }
    return m_prefix.sliced(2) == m_md5.result() ? Error::None : Error::DigestMismatch;
}

} // namespace Image

// ------------------------------------------------------- Whole buffers

namespace {

// Seals the parts one after another as a single stream in memory. After any error the bytes are
// cleared, so partial ciphertext is never returned.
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

// Opens `sealed` and hands each chunk to `take`.
template <class Take>
Error openWith(QByteArrayView sealed, QByteArrayView password, Take take)
{
    // QBuffer reads from a QByteArray, so the sealed view is copied into one.
    QByteArray copy = sealed.toByteArray();
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    Opener opener(in);
    if (const Error e = opener.readHeader(); e != Error::None)
        return e;
    // The key is derived from the header's own salt and parameters, and begin then checks it
    // against the key check.
    std::unique_ptr<Key> key;
    if (const Error e = Key::derive(password, opener.header(), key); e != Error::None)
        return e;
    if (const Error e = opener.begin(*key); e != Error::None)
        return e;
    // The loop runs until the final chunk. Data that stops before one gives Damaged from next.
    for (bool final = false; !final;) {
        QByteArrayView plain;
        if (const Error e = opener.next(plain, final); e != Error::None)
            return e;
        if (const Error e = take(plain); e != Error::None)
            return e;
    }
    return Error::None;
}

} // namespace

// On error the bytes are empty.
Output encrypt(QByteArrayView plain, const Key &key)
{
    return sealParts({plain}, key);
}

// Chunks are appended as they are opened, and everything is dropped if any later chunk fails.
Output decrypt(QByteArrayView sealed, QByteArrayView password)
{
    Output result;
    result.error = openWith(sealed, password, [&](QByteArrayView plain) {
        result.bytes.append(plain);
        return Error::None;
    });
    if (result.error != Error::None)
        result.bytes.clear();
    return result;
}

// The MD5 prefix and the content form one stream, so decryptFile can check the content against the
// digest.
Output encryptFile(QByteArrayView content, const Key &key)
{
    const QByteArray head = Image::prefix(Image::md5(content));
    return sealParts({head, content}, key);
}

// Opened bytes pass through Image::Reader, which strips and checks the prefix. On any error, a
// digest mismatch included, the output is cleared.
Output decryptFile(QByteArrayView sealed, QByteArrayView password)
{
    Output result;
    QBuffer out(&result.bytes);
    out.open(QIODevice::WriteOnly);
    Image::Reader reader(out);
    result.error = openWith(sealed, password, [&](QByteArrayView plain) { return reader.feed(plain); });
    if (result.error == Error::None)
        result.error = reader.finish();
    out.close();
    if (result.error != Error::None)
        result.bytes.clear();
    return result;
}

} // namespace Cipher
