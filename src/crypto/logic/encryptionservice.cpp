/*
 * Turns a password into a session whose locked bytes feed Argon2id key derivation, then seals or
 * opens data held in buffers or streamed between two devices. Each public operation begins with
 * ready() or haveSession(), which clear the last stream error and cancel flag and fail with a
 * coded message when the library did not start or no session exists. Failures go through record(),
 * which keeps them in order; stream problems and cancels are kept apart, in m_streamError and
 * m_cancelled. Keys derived in a session stay cached in it, so open() can reuse the sealing key or
 * the last opening key when a header matches them.
 */
#include "crypto/logic/encryptionservice.h"

#include "crypto/logic/cipher.h"

#include <QBuffer>
#include <QIODevice>

#include <sodium.h>

#include <cstring>

const QString EncryptionService::Title = QStringLiteral("Varnom Crypto");
const QString EncryptionService::CorruptedText = QStringLiteral("File has been corrupted since original encryption!");
const QString EncryptionService::CorruptedTitle = QStringLiteral("File Error");

namespace {

// Endings for fail(): the message names the step that failed, such as "Error <code> during
// CryptEncrypt!".
const char *const DuringCreateHash = " during CryptCreateHash!";
const char *const DuringDeriveKey = " during CryptDeriveKey!";
const char *const DuringEncrypt = " during CryptEncrypt!";
const char *const DuringDecrypt = " during CryptDecrypt!";
const char *const DuringDestroyKey = " during CryptDestroyKey!";

} // namespace

// The session key: the password's bytes in locked memory, and the keys made
// from them so far (one for sealing, the last one a file asked for).
struct EncryptionService::Session {
    explicit Session(const QByteArray &typed)
        : password(std::size_t(typed.size()))
    {
        // A zero-length or failed allocation is left uncopied; generatePasswordKey decides whether
        // that is an error.
        if (password.isValid() && !typed.isEmpty())
            std::memcpy(password.data(), typed.constData(), std::size_t(typed.size()));
    }
    Cipher::SecureBytes password;
    std::unique_ptr<Cipher::Key> sealing;
    std::unique_ptr<Cipher::Key> opening;
};

EncryptionService::EncryptionService()
{
    // Every operation checks m_ready through ready(), so a failed start makes each later call fail
    // with CodeUnavailable.
    m_ready = Cipher::start();
    if (!m_ready) {
        record(CodeUnavailable, QStringLiteral("Error creating key container - ") + QString::number(CodeUnavailable),
               Title);
        record(CodeUnavailable, QStringLiteral("Unable to initialize CryptoAPI."), Title);
    }
}

EncryptionService::~EncryptionService() = default;

void EncryptionService::record(qint32 code, const QString &text, const QString &title, bool information)
{
    m_failures.append(Failure{code, text, title, information});
    // Informational entries (a damaged file) are listed but leave errorMessage on the last real
    // error.
    if (!information)
        m_errorMsg = text;
}

bool EncryptionService::fail(qint32 code, const char *ending)
{
    // The code is printed as a signed decimal, because Code values are qint32.
    record(code, QStringLiteral("Error ") + QString::number(code) + QLatin1String(ending), Title);
    return false;
}

bool EncryptionService::failCorrupted()
{
    record(CodeDamaged, CorruptedText, CorruptedTitle, true);
    return false;
}

bool EncryptionService::failStream(const QString &why)
{
    // Not recorded as a Failure: the caller that owns the stream reports it.
    m_streamError = why;
    return false;
}

bool EncryptionService::stop()
{
    // A cancel records nothing; returning false lets callers use it directly as their result.
    m_cancelled = true;
    return false;
}

template <class Derive> Cipher::Error EncryptionService::deriveKey(Derive derive)
{
    if (!m_progress)
        return derive();
    if (m_progress->cancelRequested())
        return Cipher::Error::Cancelled;
    m_progress->begin(Cipher::Progress::Pass::Key);
    // Argon2id cannot be interrupted: a cancel takes effect when it returns.
    const Cipher::Error e = derive();
    // Only a successful derivation turns into Cancelled; a failed one keeps its own error.
    return e == Cipher::Error::None && m_progress->cancelRequested() ? Cipher::Error::Cancelled : e;
}

bool EncryptionService::ready(const char *ending)
{
    // Resetting here makes streamError and cancelled describe only the current operation.
    m_streamError.clear();
    m_cancelled = false;
    return m_ready || fail(CodeUnavailable, ending);
}

bool EncryptionService::haveSession(const char *ending)
{
    // If ready() fails it has already recorded the failure, so the short-circuit keeps CodeNoKey
    // from being added too.
    return ready(ending) && (m_session || fail(CodeNoKey, ending));
}

bool EncryptionService::generatePasswordKey()
{
    if (!ready(DuringCreateHash))
        return false;
    QByteArray bytes = m_password.toUtf8();
    auto session = std::make_unique<Session>(bytes);
    // memzero keeps the size, so the check below still sees a non-empty password. An empty
    // password is allowed even when its zero-size allocation reports invalid.
    sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    if (!bytes.isEmpty() && !session->password.isValid())
        return fail(CodeNoMemory, DuringDeriveKey);
    // Replacing the session drops any keys cached from the previous password.
    m_session = std::move(session);
    return true;
}

const Cipher::Key *EncryptionService::encryptionKey()
{
    // Derived once per session; later calls return the cached key. A cancel resets it, so the next
    // call derives again.
    if (!m_session->sealing) {
        const Cipher::Error e = deriveKey([this] {
            return Cipher::Key::generate(m_session->password.view(), Cipher::writeParams(), m_session->sealing);
        });
        if (e == Cipher::Error::Cancelled) {
            m_session->sealing.reset();
            stop();
            return nullptr;
        }
        if (e != Cipher::Error::None) {
            // Only OutOfMemory has its own code; every other derivation error becomes CodeFailed.
            fail(e == Cipher::Error::OutOfMemory ? CodeNoMemory : CodeFailed, DuringDeriveKey);
            return nullptr;
        }
    }
    return m_session->sealing.get();
}

bool EncryptionService::prepareEncryptionKey()
{
    return haveSession(DuringEncrypt) && encryptionKey();
}

bool EncryptionService::encryptMessageData()
{
    if (!haveSession(DuringEncrypt))
        return false;
    const Cipher::Key *key = encryptionKey();
    if (!key)
        return false;
    Cipher::Output sealed = Cipher::encrypt(m_inBuffer, *key);
    if (sealed.error != Cipher::Error::None)
        return fail(CodeFailed, DuringEncrypt);
    m_outBuffer = std::move(sealed.bytes);
    return true;
}

bool EncryptionService::destroySessionKey()
{
    if (!haveSession(DuringDestroyKey))
        return false;
    m_session.reset(); // the locked memory is wiped as it is freed
    return true;
}

Cipher::Error EncryptionService::open(Cipher::Opener &opener, const char *&ending)
{
    // The default ending is DuringDecrypt; it becomes DuringDeriveKey only when derivation fails,
    // so failOpen names the right step.
    ending = DuringDecrypt;
    if (const Cipher::Error e = opener.readHeader(); e != Cipher::Error::None)
        return e;
    // A key made earlier in this session for the same salt and parameters
    // serves again: the key derivation is the slow part.
    const Cipher::Key *key = nullptr;
    // Every match overwrites key, so when both cached keys fit the header, the opening key is
    // used.
    for (const Cipher::Key *known : {m_session->sealing.get(), m_session->opening.get()}) {
        if (known && known->madeFor(opener.header()))
            key = known;
    }
    if (!key) {
        const Cipher::Error e = deriveKey(
            [&] { return Cipher::Key::derive(m_session->password.view(), opener.header(), m_session->opening); });
        if (e == Cipher::Error::Cancelled) {
            m_session->opening.reset();
            return e;
        }
        if (e != Cipher::Error::None) {
            ending = DuringDeriveKey;
            return e;
        }
        key = m_session->opening.get();
    }
    return opener.begin(*key);
}

bool EncryptionService::failOpen(Cipher::Error e, const char *ending, bool file)
{
    switch (e) {
    case Cipher::Error::None: return true;
    case Cipher::Error::ReadFailed: return failStream(m_inStream ? m_inStream->errorString() : QString());
    case Cipher::Error::WriteFailed: return failStream(m_outStream ? m_outStream->errorString() : QString());
    case Cipher::Error::NotEncrypted: return fail(CodeNotEncrypted, ending);
    case Cipher::Error::Unsupported: return fail(CodeUnsupported, ending);
    case Cipher::Error::WrongPassword: return fail(CodeWrongPassword, ending);
    case Cipher::Error::Damaged:
    // For a file, the informational "File Error" message; for a message, an ordinary CodeDamaged
    // error.
    case Cipher::Error::DigestMismatch: return file ? failCorrupted() : fail(CodeDamaged, ending);
    case Cipher::Error::OutOfMemory: return fail(CodeNoMemory, ending);
    case Cipher::Error::Unavailable: return fail(CodeUnavailable, ending);
    case Cipher::Error::Cancelled: return stop();
    case Cipher::Error::Changed:
    // Changed and Failed fall through to CodeFailed.
    case Cipher::Error::Failed: break;
    }
    return fail(CodeFailed, ending);
}

bool EncryptionService::decryptMessageData()
{
    if (!haveSession(DuringDecrypt))
        return false;
    QBuffer in(&m_inBuffer);
    in.open(QIODevice::ReadOnly);
    QByteArray plain;
    const char *ending = nullptr;
    Cipher::Opener opener(in);
    Cipher::Error e = open(opener, ending);
    // Chunks are appended until the opener reports the final one; any error stops the loop.
    for (bool final = false; e == Cipher::Error::None && !final;) {
        QByteArrayView chunk;
        e = opener.next(chunk, final);
        plain.append(chunk);
    }
    // m_outBuffer changes only when every chunk authenticated, so no partial plaintext escapes.
    if (e == Cipher::Error::None)
        m_outBuffer = std::move(plain);
    return failOpen(e, ending, false);
}

bool EncryptionService::hashFile()
{
    if (!ready(DuringCreateHash))
        return false;
    // Cleared first so a failed hash leaves no stale digest. encryptFileData refuses an empty
    // digest, or a negative m_hashedSize when streaming.
    m_digest.clear();
    m_digestLength = 0;
    m_hashedSize = -1;
    if (!streaming()) {
        m_digest = Cipher::Image::md5(m_inBuffer);
    } else {
        if (m_progress)
            m_progress->begin(Cipher::Progress::Pass::Reading, m_inStream->size());
        qint64 size = 0;
        // The stream is rewound before and after hashing, so the encryption pass reads from the
        // start. A failed seek is reported as a read failure.
        const Cipher::Error e = m_inStream->seek(0) ? Cipher::Image::hash(*m_inStream, m_digest, size, m_progress)
                                                    : Cipher::Error::ReadFailed;
        if (e != Cipher::Error::None || !m_inStream->seek(0)) {
            m_digest.clear();
            if (e == Cipher::Error::Cancelled)
                return stop();
            if (e != Cipher::Error::None && e != Cipher::Error::ReadFailed)
                return fail(CodeFailed, DuringCreateHash);
            return failStream(m_inStream->errorString());
        }
        // seal() expects exactly this many bytes; a different length on the second pass yields
        // Changed.
        m_hashedSize = size;
    }
    m_digestLength = qint16(m_digest.size());
    return true;
}

bool EncryptionService::encryptFileData()
{
    if (!haveSession(DuringEncrypt))
        return false;
    // Buffer mode needs only the digest; streaming also needs the size hashFile measured.
    if (m_digest.isEmpty() || (streaming() && m_hashedSize < 0))
        return fail(CodeNoDigest, DuringEncrypt);
    if (streaming())
        return encryptStream();
    // m_inBuffer becomes the whole image (prefix, then content), and encryptMessageData seals it
    // in one call.
    m_inBuffer.prepend(Cipher::Image::prefix(m_digest));
    return encryptMessageData();
}

bool EncryptionService::encryptStream()
{
    if (!m_outStream)
        return fail(CodeFailed, DuringEncrypt);
    const Cipher::Key *key = encryptionKey();
    if (!key)
        return false;
    if (!m_inStream->seek(0))
        return failStream(m_inStream->errorString());

    if (m_progress)
        m_progress->begin(Cipher::Progress::Pass::Encrypting, m_hashedSize);
    // The prefix is sealed first, then m_hashedSize bytes read from the input.
    switch (Cipher::seal(*key, Cipher::Image::prefix(m_digest), *m_inStream, m_hashedSize, *m_outStream, m_progress)) {
    case Cipher::Error::None: return true;
    case Cipher::Error::Cancelled: return stop();
    case Cipher::Error::ReadFailed: return failStream(m_inStream->errorString());
    case Cipher::Error::WriteFailed: return failStream(m_outStream->errorString());
    // The digest was taken in the first pass: content of another length now
    // would never decrypt.
    case Cipher::Error::Changed: return failStream(QStringLiteral("it changed while it was being encrypted."));
    case Cipher::Error::OutOfMemory: return fail(CodeNoMemory, DuringEncrypt);
    default: return fail(CodeFailed, DuringEncrypt);
    }
}

bool EncryptionService::decryptFileData()
{
    if (!haveSession(DuringDecrypt))
        return false;
    // Streaming needs both devices; buffer mode writes into content instead.
    if (streaming() && !m_outStream)
        return fail(CodeFailed, DuringDecrypt);

    // Buffers stand in for the streams when there are none.
    QBuffer inBuffer(&m_inBuffer);
    QByteArray content;
    QBuffer outBuffer(&content);
    QIODevice &in = streaming() ? *m_inStream : inBuffer;
    QIODevice &out = streaming() ? *m_outStream : outBuffer;
    if (!streaming()) {
        inBuffer.open(QIODevice::ReadOnly);
        // Both buffers always exist, but they are opened and used only when no input stream is
        // set.
        outBuffer.open(QIODevice::WriteOnly);
    } else if (!in.seek(0)) {
        return failStream(in.errorString());
    }

    Cipher::Image::Reader image(out);
    Cipher::Opener opener(in);
    const char *ending = nullptr;
    Cipher::Error e = open(opener, ending);
    if (e == Cipher::Error::None && streaming() && m_progress) {
        // The Decrypting pass counts only what follows the header that open() has already read.
        m_progress->begin(Cipher::Progress::Pass::Decrypting, in.size() - in.pos());
        opener.setProgress(m_progress);
    }
    if (e == Cipher::Error::None)
        e = image.feedFrom(opener);
    if (e == Cipher::Error::None)
        e = image.finish();

    // In buffer mode a digest mismatch still puts the decrypted bytes in m_inBuffer but clears
    // m_outBuffer. Streams receive their bytes as they are written.
    if (!streaming() && (e == Cipher::Error::None || e == Cipher::Error::DigestMismatch)) {
        outBuffer.close();
        m_inBuffer = content;
        m_outBuffer = e == Cipher::Error::None ? content : QByteArray();
    }
    return failOpen(e, ending, true);
}
