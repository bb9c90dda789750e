#pragma once

#include "crypto/logic/md5.h"
#include "crypto/logic/progress.h"
#include "platform/logic/encryptedfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace Cipher {
// Frees memory from libsodium's guarded allocator.
struct SodiumFree {
    void operator()(void *p) const;
};
} // namespace Cipher

// The encrypted file format and the streams that write and read it. Plain
// code: every failure is returned as an Error value, nothing is shown.
//
// A key is made from the password with Argon2id and a fresh random salt;
// the data is cut into 64 KiB chunks, each sealed with
// XChaCha20-Poly1305 (libsodium's secretstream), the last one tagged final,
// so a changed, cut, reordered or lengthened file is always noticed. The
// header in front says how the key was made, carries a value that tells a
// wrong password at once, and is itself bound to the first chunk. The
// README describes the layout byte by byte.
namespace Cipher {

enum class Error {
    None,
    Unavailable,    // libsodium could not be started
    NotEncrypted,   // the data does not start with this format's magic
    Unsupported,    // a format version or key derivation this build does not know
    Damaged,        // header, chunks or length do not check out
    DigestMismatch, // the decrypted image's MD5 digest does not match its content
    WrongPassword,  // the key check does not match: made from another password
    OutOfMemory,    // the key derivation could not get its memory
    ReadFailed,     // the input device failed
    WriteFailed,    // the output device failed
    Changed,        // the input's length is not the one it had a moment ago
    Cancelled,      // stopped through its Progress
    Failed,         // anything else the library refused, or a helper's job that threw
};

// A short English name of the error, for tests and tools.
const char *errorName(Error error);

inline constexpr qsizetype ChunkSize = 64 * 1024; // plain bytes per chunk
inline constexpr qsizetype ChunkOverhead = 17;    // authentication tag and chunk tag
inline constexpr qsizetype SealedChunkSize = ChunkSize + ChunkOverhead;
// Files go through in blocks of whole chunks, handed between two threads.
// A block is large enough that handing it over costs next to nothing and
// small enough that the blocks in flight stay in the processors' caches.
#ifdef VANTREL_FUZZING
// The fuzz build hands over single chunks: every input crosses many more
// block boundaries, and its buffers are small enough for the address
// sanitizer to serve without mapping fresh memory for each.
inline constexpr qsizetype BlockChunks = 1;
#else
inline constexpr qsizetype BlockChunks = 16;
#endif
inline constexpr qsizetype BlockSize = BlockChunks * ChunkSize;
inline constexpr qsizetype SealedBlockSize = BlockChunks * SealedChunkSize;

inline constexpr qsizetype MagicSize = EncryptedFile::MagicSize;
inline constexpr qsizetype SaltSize = 16;
inline constexpr qsizetype KeyCheckSize = 32;
inline constexpr qsizetype StreamHeaderSize = 24;
inline constexpr qsizetype ChecksumSize = 16;
inline constexpr qsizetype HeaderSize = MagicSize + 1 + 1 + 4 + 8 + SaltSize + KeyCheckSize + StreamHeaderSize
    + ChecksumSize; // 110

inline constexpr std::array<char, MagicSize> Magic = EncryptedFile::Magic;
inline constexpr quint8 FormatVersion = 1;
inline constexpr quint8 KdfArgon2id13 = 1;

// Where each header field starts.
namespace Offset {
inline constexpr qsizetype Magic = 0;
inline constexpr qsizetype Version = 8;
inline constexpr qsizetype Kdf = 9;
inline constexpr qsizetype OpsLimit = 10;
inline constexpr qsizetype MemLimit = 14;
inline constexpr qsizetype Salt = 22;
inline constexpr qsizetype KeyCheck = 38;
inline constexpr qsizetype StreamHeader = 70;
inline constexpr qsizetype Checksum = 94;
} // namespace Offset

// Argon2id cost: passes over the memory, and the memory in bytes.
struct KdfParams {
    quint32 opslimit = 3;
    quint64 memlimit = quint64(256) << 20;
    friend bool operator==(const KdfParams &, const KdfParams &) = default;
};

inline constexpr KdfParams DefaultParams{3, quint64(256) << 20};
inline constexpr KdfParams LowestParams{1, 8 * 1024};
inline constexpr KdfParams HighestParams{10, quint64(1) << 30};

// Whether a reader accepts these parameters (checked before any derivation,
// so a hostile file cannot make the program spend minutes or gigabytes).
bool acceptable(const KdfParams &params);

// Whether libsodium can be used (it is started on first use).
bool start();
// For tests: makes start() report that libsodium cannot be started.
void setUnavailableForTesting(bool unavailable);

// The parameters new files are written with: DefaultParams, unless a test
// asks for cheaper ones.
KdfParams writeParams();
void setWriteParamsForTesting(std::optional<KdfParams> params);

// The password hashing step, replaceable by tests (to count its runs) and by
// the fuzzer (to make it cheap). Fills `out` and returns None, or an error.
using KdfFunction = std::function<Error(unsigned char *out, std::size_t size, QByteArrayView password,
                                        QByteArrayView salt, const KdfParams &params)>;
// An empty function restores the real Argon2id.
void setKdfForTesting(KdfFunction kdf);
// The real Argon2id, for a test hook that wraps it.
Error argon2id(unsigned char *out, std::size_t size, QByteArrayView password, QByteArrayView salt,
               const KdfParams &params);

// For tests: called on the helper thread at the start of every block job
// (sealing a block, hashing one); it may throw, as a job that fails would.
// Set it while no file goes through; an empty function removes it.
void setBlockJobHookForTesting(std::function<void()> hook);

// The jobs one operation hands to its helper thread (cipher.cpp).
class BlockJobs;

// The fields of a header.
struct Header {
    quint8 version = FormatVersion;
    quint8 kdf = KdfArgon2id13;
    KdfParams params;
    std::array<unsigned char, SaltSize> salt{};
    std::array<unsigned char, KeyCheckSize> keyCheck{};
    std::array<unsigned char, StreamHeaderSize> streamHeader{};

    // The HeaderSize bytes, checksum included.
    QByteArray serialize() const;
};

// Reads a header and checks it in this order: magic (NotEncrypted), length
// and checksum (Damaged), version and key derivation (Unsupported), the
// parameters' range (Damaged). Derives nothing.
Error parseHeader(QByteArrayView bytes, Header &header);

// Bytes kept in locked memory that is wiped when freed.
class SecureBytes
{
public:
    explicit SecureBytes(std::size_t size);
    ~SecureBytes();
    SecureBytes(const SecureBytes &) = delete;
    SecureBytes &operator=(const SecureBytes &) = delete;

    bool isValid() const { return m_data != nullptr; }
    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    QByteArrayView view() const;

private:
    unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
};

// A key made from a password, a salt and the parameters: the stream key and
// the key-check value, both derived from the Argon2id output.
class Key
{
public:
    // A key for a new file: fresh random salt, the given parameters.
    static Error generate(QByteArrayView password, const KdfParams &params, std::unique_ptr<Key> &key);
    // The key a header asks for.
    static Error derive(QByteArrayView password, const Header &header, std::unique_ptr<Key> &key);
    static Error derive(QByteArrayView password, QByteArrayView salt, const KdfParams &params,
                        std::unique_ptr<Key> &key);

    const KdfParams &params() const { return m_params; }
    const std::array<unsigned char, SaltSize> &salt() const { return m_salt; }
    // Whether this key was made for that header (same salt and parameters).
    bool madeFor(const Header &header) const;
    // Whether the header's key check is this key's (constant time).
    bool checks(const Header &header) const;

private:
    Key();
    friend class Sealer;
    friend class Opener;

    KdfParams m_params;
    std::array<unsigned char, SaltSize> m_salt{};
    SecureBytes m_streamKey;
    SecureBytes m_keyCheck;
};

// Writes the encrypted form of a byte stream to `out`: the header at
// begin(), then every full chunk as soon as more data follows it, and the
// final chunk at finish().
class Sealer
{
public:
    Sealer(const Key &key, QIODevice &out);
    ~Sealer();
    Sealer(const Sealer &) = delete;
    Sealer &operator=(const Sealer &) = delete;

    Error begin();
    Error write(const char *data, qsizetype size);
    Error write(QByteArrayView data) { return write(data.data(), data.size()); }
    Error finish();

    // Seals `size` plain bytes as chunks straight into `sealed` (room for
    // the chunks and their overhead) instead of writing to the device; sets
    // `sealedSize`. Every chunk but a final block's last must be full. Not
    // to be mixed with write(). Touches nothing but this sealer's state, so
    // it may run on another thread than begin().
    Error sealBlock(const char *plain, qsizetype size, char *sealed, qsizetype &sealedSize, bool final);

private:
    Error push(bool final);
    // Seals one chunk of `size` bytes (at most ChunkSize) into `sealed`.
    Error sealChunk(const char *plain, qsizetype size, char *sealed, bool final);

    const Key &m_key;
    QIODevice *const m_out;
    struct State;
    std::unique_ptr<State, SodiumFree> m_state;
    QByteArray m_header;
    QByteArray m_plain; // one chunk, m_fill bytes of it used
    qsizetype m_fill = 0;
    QByteArray m_sealed;
    bool m_first = true;
    bool m_finished = false;
};

// Reads an encrypted stream from `in`: readHeader(), then begin() with the
// key, then next() for each chunk until `final` is set; next() also makes
// sure nothing follows the final chunk.
class Opener
{
public:
    explicit Opener(QIODevice &in);
    ~Opener();
    Opener(const Opener &) = delete;
    Opener &operator=(const Opener &) = delete;

    Error readHeader();
    const Header &header() const { return m_header; }
    // Counts the bytes nextBlock() reads there, and stops with Cancelled
    // when it is cancelled. None by default.
    void setProgress(Progress *progress) { m_progress = progress; }
    // WrongPassword when the key check does not match.
    Error begin(const Key &key);
    // The next chunk's plain bytes (valid until the next call).
    Error next(QByteArrayView &plain, bool &final);
    // Opens as many chunks as `capacity` has room for (at most BlockChunks;
    // capacity at least one chunk) straight into `plain`; sets the plain
    // bytes' count.
    Error nextBlock(char *plain, qsizetype capacity, qsizetype &size, bool &final);

private:
    QIODevice &m_in;
    Header m_header;
    QByteArray m_headerBytes;
    struct State;
    std::unique_ptr<State, SodiumFree> m_state;
    QByteArray m_sealed; // one block of chunks as read
    QByteArray m_plain;  // one chunk, for next()
    Progress *m_progress = nullptr;
    bool m_first = true;
    bool m_done = false;
};

// Encrypts `prefix` followed by everything `in` gives from its current
// position, which must be exactly `size` bytes (Changed otherwise), and
// writes the stream to `out`. Sealing runs on a helper thread while this one
// reads the next block and writes the last one. The prefix is at most a
// chunk long. With a progress, each block read from `in` is counted there,
// and a cancel stops the run at the next block.
Error seal(const Key &key, QByteArrayView prefix, QIODevice &in, qint64 size, QIODevice &out,
           Progress *progress = nullptr);

// Reads exactly `size` bytes unless the device ends first; -1 on a read
// error.
qint64 readFully(QIODevice &in, char *data, qint64 size);
// Writes all bytes; false on a write error.
bool writeFully(QIODevice &out, const char *data, qint64 size);

// The plain image an encrypted file holds: "16" (the digest's length in
// decimal digits), the MD5 digest of the content, then the content.
namespace Image {

inline constexpr qsizetype DigestSize = 16;
inline constexpr qsizetype PrefixSize = 2 + DigestSize;

QByteArray md5(QByteArrayView content);
// "16" and the digest.
QByteArray prefix(const QByteArray &digest);

// The MD5 digest of everything `in` gives from its current position, and
// its length. This thread reads while a helper thread hashes. With a
// progress, as seal() does.
Error hash(QIODevice &in, QByteArray &digest, qint64 &size, Progress *progress = nullptr);

// Takes the image, passes the content on to `out` and at finish() compares
// the content's digest with the one the image carries. The content is
// hashed on a helper thread while this one decrypts and writes.
class Reader
{
public:
    explicit Reader(QIODevice &out);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Takes the next piece of the image.
    Error feed(QByteArrayView bytes);
    // Takes the rest of the image from an opened stream, decrypted straight
    // into this reader's blocks.
    Error feedFrom(Opener &opener);
    Error finish();

private:
    struct Block {
        QByteArray bytes{BlockSize, Qt::Uninitialized};
        QFuture<void> job; // the helper's last job on these bytes
    };
    // `size` more bytes are in the current block.
    Error advance(qsizetype size);
    // Hands the current block's content to the hashing and writes it.
    Error flush();

    QIODevice &m_out;
    QByteArray m_prefix;
    Md5 m_md5;
    std::array<Block, 3> m_blocks;
    std::size_t m_current = 0;
    qsizetype m_start = 0; // where the current block's content starts (after the prefix)
    qsizetype m_fill = 0;
    std::unique_ptr<BlockJobs> m_jobs; // last: its jobs end before the blocks go
};

} // namespace Image

// Whole-buffer helpers built from the pieces above (tests, fuzzing, tools).
struct Output {
    Error error = Error::None;
    QByteArray bytes;
};
// Encrypts `plain` as one stream (no image around it).
Output encrypt(QByteArrayView plain, const Key &key);
// Decrypts a stream made by encrypt() with the password.
Output decrypt(QByteArrayView sealed, QByteArrayView password);
// The same for a file's image: encrypts "16", the digest and `content`;
// decryption checks the digest and gives back the content.
Output encryptFile(QByteArrayView content, const Key &key);
Output decryptFile(QByteArrayView sealed, QByteArrayView password);

} // namespace Cipher
