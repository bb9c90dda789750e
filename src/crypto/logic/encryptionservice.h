#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;

namespace Cipher {
enum class Error;
class Key;
class Opener;
class Progress;
class SecureBytes;
} // namespace Cipher

// The encryption service: encrypts and decrypts data with a key made from a
// password, and guards a file's content with a digest so that a changed or
// wrongly decrypted file is noticed. One instance serves one command.
//
// Every failure is kept, in the order it happened, as the message the user is
// to be told (title "Varnom Crypto", or "File Error" for a damaged file), and
// its text in errorMessage; the operations return false and never throw. The
// service shows nothing itself: whoever runs it tells the user. The cryptography is the
// Cipher core's (Argon2id key, XChaCha20-Poly1305 stream in 64 KiB chunks).
//
// Encrypt a file:  setPassword, setInBuffer (or setInStream/setOutStream),
//                  hashFile, generatePasswordKey, encryptFileData,
//                  destroySessionKey, read outBuffer (or commit outStream).
//                  (generatePasswordKey and prepareEncryptionKey may come
//                  before hashFile, to make the key first.)
// Decrypt a file:  setPassword, setInBuffer (or the streams),
//                  generatePasswordKey, decryptFileData, destroySessionKey.
class EncryptionService
{
public:
    // Error codes in the messages "Error <code> during <call>!", after the
    // CryptoAPI codes they stand for.
    enum Code : qint32 {
        // The password does not fit the file (its key check fails).
        CodeWrongPassword = qint32(0x80090005), // -2146893819, NTE_BAD_DATA
        // An encrypted message whose chunks do not authenticate.
        CodeDamaged = qint32(0x80090006), // -2146893818, NTE_BAD_SIGNATURE
        // The data is not encrypted by this program at all.
        CodeNotEncrypted = qint32(0x8009000A), // -2146893814, NTE_BAD_TYPE
        // A format version or key derivation this build does not know.
        CodeUnsupported = qint32(0x80090007), // -2146893817, NTE_BAD_VER
        // The key derivation or the locked memory for the key could not be had.
        CodeNoMemory = qint32(0x8009000E), // -2146893810, NTE_NO_MEMORY
        // No session key: generatePasswordKey has not run, or the key is destroyed.
        CodeNoKey = qint32(0x80090003), // -2146893821, NTE_BAD_KEY
        // encryptFileData without a digest from hashFile.
        CodeNoDigest = qint32(0x80090002), // -2146893822, NTE_BAD_HASH
        // The cryptographic library could not be started.
        CodeUnavailable = qint32(0x8009001D), // -2146893795, NTE_PROVIDER_DLL_FAIL
        // The library refused for any other reason.
        CodeFailed = qint32(0x80090020), // -2146893792, NTE_FAIL
    };

    static const QString Title;          // "Varnom Crypto"
    static const QString CorruptedText;  // "File has been corrupted since original encryption!"
    static const QString CorruptedTitle; // "File Error"

    // A failure as the user is to be told it.
    struct Failure {
        qint32 code = CodeFailed;
        QString text;
        QString title;
        // Told as a piece of information (a damaged file) rather than as an
        // error.
        bool information = false;
    };

    // When the cryptographic library cannot be started, the service keeps
    // that as its first two failures, and every operation fails.
    EncryptionService();
    ~EncryptionService();
    EncryptionService(const EncryptionService &) = delete;
    EncryptionService &operator=(const EncryptionService &) = delete;

    // The input of the next operation.
    const QByteArray &inBuffer() const { return m_inBuffer; }
    void setInBuffer(const QByteArray &bytes) { m_inBuffer = bytes; }
    // The output of the last successful encryption or decryption.
    const QByteArray &outBuffer() const { return m_outBuffer; }
    // The text of the last error message; empty until an error.
    const QString &errorMessage() const { return m_errorMsg; }
    // Every failure so far, oldest first; StreamError's are not among them.
    const QList<Failure> &failures() const { return m_failures; }
    // Makes the session key from Password.
    bool generatePasswordKey();
    // Derives the key encryptFileData seals with now rather than there: the
    // slow part, done before the file is read. Needs the session key.
    bool prepareEncryptionKey();
    // The pass phrase; it enters the key as its UTF-8 bytes.
    const QString &password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    // Encrypts inBuffer into outBuffer.
    bool encryptMessageData();
    // Destroys the session key.
    bool destroySessionKey();
    // Decrypts inBuffer into outBuffer.
    bool decryptMessageData();
    // Computes the MD5 digest of inBuffer (or of inStream) and keeps it.
    bool hashFile();
    // Encrypts the plain image ("16", the digest, the content) into outBuffer
    // (or outStream); inBuffer becomes the image.
    bool encryptFileData();
    // Decrypts inBuffer (or inStream) to a plain image, checks its digest
    // and puts the content into outBuffer (or outStream), also when it is
    // empty; inBuffer becomes the content.
    bool decryptFileData();

    // The streaming form of the file operations, for files of any size:
    // with inStream set, hashFile, encryptFileData and decryptFileData read
    // the file from it (from its start; it must be seekable) and write the
    // result to outStream instead of outBuffer. Memory stays the same
    // whatever the size.
    QIODevice *inStream() const { return m_inStream; }
    void setInStream(QIODevice *in) { m_inStream = in; }
    QIODevice *outStream() const { return m_outStream; }
    void setOutStream(QIODevice *out) { m_outStream = out; }
    // Why the last operation failed when a stream could not be read or
    // written, or changed while it was read; empty otherwise. These are not
    // among Failures: the caller that owns the file reports them.
    const QString &streamError() const { return m_streamError; }

    // Where the streaming operations report their passes (the key
    // derivation, then the bytes of each pass over the file) and learn that
    // they are to stop. None by default.
    void setProgress(Cipher::Progress *progress) { m_progress = progress; }
    // Whether the last operation stopped because its progress was
    // cancelled. Such a stop is no failure: nothing is kept in Failures.
    bool cancelled() const { return m_cancelled; }

private:
    struct Session;

    void record(qint32 code, const QString &text, const QString &title, bool information = false);
    bool fail(qint32 code, const char *ending);
    bool failCorrupted();
    bool failStream(const QString &why);
    bool stop();
    // Runs a key derivation as the progress's Key pass; Cancelled when the
    // progress was cancelled meanwhile.
    template <class Derive> Cipher::Error deriveKey(Derive derive);
    bool ready(const char *ending);
    bool haveSession(const char *ending);
    // The key new data is sealed with (made once per session).
    const Cipher::Key *encryptionKey();
    bool streaming() const { return m_inStream != nullptr; }
    bool encryptStream();
    // Reads the header of an encrypted stream and readies `opener` with the
    // key it asks for; `ending` names the step that failed.
    Cipher::Error open(Cipher::Opener &opener, const char *&ending);
    // Records the failure of open() (a damaged file's message when `file`).
    bool failOpen(Cipher::Error e, const char *ending, bool file);

    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
    QString m_errorMsg;
    QString m_password;
    QIODevice *m_inStream = nullptr;
    QIODevice *m_outStream = nullptr;
    QString m_streamError;
    Cipher::Progress *m_progress = nullptr;
    bool m_cancelled = false;
    QList<Failure> m_failures;
    bool m_ready = false;
    std::unique_ptr<Session> m_session;
    QByteArray m_digest;
    qint16 m_digestLength = 0;
    qint64 m_hashedSize = -1; // of inStream, by hashFile
};
