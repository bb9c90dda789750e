// Encrypting and decrypting files in place: round trips, hostile files and
// failures of the file itself, each leaving the file as it was.
#include "support/cryptotesting.h"

#include "crypto/logic/cipher.h"
#include "crypto/logic/encryptionservice.h"
#include "crypto/logic/filecrypt.h"
#include "support/hostilefiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CryptoTesting;
using Status = FileCrypt::Outcome::Status;
using Mutation = std::function<QByteArray(const QByteArray &)>;
// Lets QTest keep a std::function in a data column: QTest::addColumn<Mutation> and QFETCH need
// Mutation registered as a metatype, just as the QList<Pass> column needs the Pass enum registered
// on the next line.
Q_DECLARE_METATYPE(Mutation)
Q_DECLARE_METATYPE(Cipher::Progress::Pass)

namespace {

// Every file in these tests is first sealed under this password. Rows that decrypt with another
// text, such as "wrong horse" or an empty string, are compared against it.
const QString Password = QStringLiteral("right horse battery");

// Owner, group and others (not the "user" bits, which mirror the owner's).
const QFile::Permissions PermissionBits = QFile::Permissions::fromInt(0x7077);

// Builds the text the service gives when decryption fails with a given code. For example,
// code(EncryptionService::CodeWrongPassword) yields "Error " followed by that code's number and "
// during CryptDecrypt!", which lets rows name codes by constant instead of by number.
QString code(qint32 value)
{
    return QStringLiteral("Error %1 during CryptDecrypt!").arg(value);
}

// Keeps writes of this process below a size, as a full disk would.
class FileSizeLimit
{
public:
    // Only the soft limit (rlim_cur) is lowered and the hard limit stays, so the destructor can
    // raise it back. SIGXFSZ is ignored first: by POSIX, a write past RLIMIT_FSIZE raises that
    // signal, whose default action ends the process, while ignoring it makes the write fail with
    // EFBIG, the way a full disk fails.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the limit and the handler taken in the constructor. Tests scope the object to a
    // block so that later reads, writes and checks run without the limit.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limits found before the constructor lowered them; value-initialised so the destructor
    // has a defined value to restore.
    rlimit m_old{};
    // The SIGXFSZ disposition that std::signal returned in the constructor.
    void (*m_oldHandler)(int) = nullptr;
};

// Takes the array by value, so the caller's copy is untouched. XOR with 0x10 flips one bit of the
// byte at `at`: 'A' (0x41) becomes 'Q' (0x51).
QByteArray flipBit(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x10);
    return bytes;
}

// The hostile files' content: three chunks, the last one short; or exactly
// two full chunks, so that nothing but the end of the file tells the final
// chunk from the next.
constexpr qsizetype Hostile = 2 * Cipher::ChunkSize + 1000;
// Content length that, together with the image prefix, fills exactly two chunks: PrefixSize +
// FullChunks = 2 * ChunkSize. In contrast, Hostile plus the prefix leaves a third chunk of 1000 +
// PrefixSize bytes.
constexpr qsizetype FullChunks = 2 * Cipher::ChunkSize - Cipher::Image::PrefixSize;

// The bytes of sealed chunk `index` (0-based).
qsizetype chunkStart(int index)
{
    // Sealed chunks follow the header at a fixed stride. Chunk 2, for example, begins at
    // HeaderSize + 2 * SealedChunkSize. This holds only while every chunk before `index` is a full
    // one.
    return Cipher::HeaderSize + index * Cipher::SealedChunkSize;
}

// The file with its header fields replaced (a valid checksum again).
QByteArray withHeader(const QByteArray &file, const std::function<void(Cipher::Header &)> &change)
{
    // On a file whose header does not parse, the result is an empty array rather than a changed
    // file.
    Cipher::Header header;
    if (Cipher::parseHeader(file, header) != Cipher::Error::None)
        return {};
    change(header);
    // Re-serialising writes a checksum that matches the changed fields, so a row built this way
    // gets past the checksum test and reaches whatever check judges the field itself. Everything
    // after the header is copied unchanged.
    return header.serialize() + file.mid(Cipher::HeaderSize);
}

// Turns a pass into the name the cancelAt column uses, so a row can say "Reading" and the progress
// hook can compare it with the pass it is reporting.
QString passName(Cipher::Progress::Pass pass)
{
    switch (pass) {
    case Cipher::Progress::Pass::Waiting: return QStringLiteral("Waiting");
    case Cipher::Progress::Pass::Key: return QStringLiteral("Key");
    case Cipher::Progress::Pass::Reading: return QStringLiteral("Reading");
    case Cipher::Progress::Pass::Encrypting: return QStringLiteral("Encrypting");
    case Cipher::Progress::Pass::Decrypting: return QStringLiteral("Decrypting");
    }
    return {};
}

} // namespace

// Drives FileCrypt::encrypt and FileCrypt::decrypt on real files inside temporary directories.
// Each test then checks the Outcome's status, error and failures, the file's bytes and mode, and
// which entries remain beside the file.
class tst_FileCrypt : public QObject
{
    Q_OBJECT

    LowestKeyCost m_lowestKeyCost;

private Q_SLOTS:
    // Takes its size rows from the shared support helper, the same one the service's own
    // round-trip test uses.
    void roundTrip_data() { addContentSizeRows(); }

    void roundTrip()
    {
        QFETCH(qsizetype, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.ccf"));
        // Seeding with the size gives each row different but repeatable content.
        const QByteArray content = randomBytes(size, quint32(size));
        QVERIFY(writeFile(path, content));

        QCOMPARE(FileCrypt::encrypt(path, Password).status, Status::Replaced);
        const QByteArray sealed = readFile(path);
        // The sealed length covers the image prefix (the digest and its length field) as well as
        // the content.
        QCOMPARE(sealed.size(), sealedSize(size + Cipher::Image::PrefixSize));
        // Small sizes are skipped: an empty left(64) is contained in any array, and a few bytes
        // could appear in the ciphertext by chance.
        QVERIFY(size < 16 || !sealed.contains(content.left(64)));

        const FileCrypt::Outcome decrypted = FileCrypt::decrypt(path, Password);
        QCOMPARE(decrypted.status, Status::Replaced);
        QVERIFY(decrypted.failures.isEmpty());
        QCOMPARE(readFile(path), content);
        // Encrypting and decrypting both replace the file in place, with no temporary or backup
        // file left in the folder.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("cards.ccf")});
    }

    void encryptedTwiceNeedsBothPasswords()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("twice.ccf"));
        const QByteArray content = randomBytes(70000);
        QVERIFY(writeFile(path, content));

        // The second encrypt treats the first sealed file as plain content, so the file ends up
        // with two layers.
        QCOMPARE(FileCrypt::encrypt(path, QStringLiteral("inner")).status, Status::Replaced);
        const QByteArray once = readFile(path);
        QCOMPARE(FileCrypt::encrypt(path, QStringLiteral("outer")).status, Status::Replaced);
        const QByteArray twice = readFile(path);

        // The inner password does not open the outer layer.
        const FileCrypt::Outcome refused = FileCrypt::decrypt(path, QStringLiteral("inner"));
        QCOMPARE(refused.status, Status::Refused);
        // The refusal is reported under the wrong-password code; it is not treated as corruption.
        QCOMPARE(refused.failures.last().text, code(EncryptionService::CodeWrongPassword));
        QCOMPARE(readFile(path), twice);

        // Layers come off in reverse order: the outer password restores exactly the once-sealed
        // bytes, and only then does the inner password restore the content.
        QCOMPARE(FileCrypt::decrypt(path, QStringLiteral("outer")).status, Status::Replaced);
        QCOMPARE(readFile(path), once);
        QCOMPARE(FileCrypt::decrypt(path, QStringLiteral("inner")).status, Status::Replaced);
        QCOMPARE(readFile(path), content);
    }

    void sameContentEncryptsDifferentlyEachTime()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString b = dir.filePath(QStringLiteral("b"));
        QVERIFY(writeFile(a, "same"));
        QVERIFY(writeFile(b, "same"));
        QCOMPARE(FileCrypt::encrypt(a, Password).status, Status::Replaced);
        QCOMPARE(FileCrypt::encrypt(b, Password).status, Status::Replaced);
        const QByteArray first = readFile(a);
        const QByteArray second = readFile(b);
        // Equal content lengths and equal parameters give equal sealed lengths, so the sizes
        // cannot tell the two files apart; only the bytes can.
        QCOMPARE(first.size(), second.size());
        // Fresh salt, so another key, key check and stream.
        QVERIFY(first.mid(Cipher::Offset::Salt, Cipher::SaltSize)
                != second.mid(Cipher::Offset::Salt, Cipher::SaltSize));
        // The salts and everything after the header are compared separately, so the check fails if
        // either part repeats between runs.
        QVERIFY(first.mid(Cipher::HeaderSize) != second.mid(Cipher::HeaderSize));
    }

    // A hostile or wrong input is refused with its message, at once where
    // the header already tells, and the file stays byte for byte as it was.
    void hostile_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // Information rows report a corrupted file; error rows report a refusal by the
        // cryptographic layer, such as a wrong password or an unknown format.
        QTest::addColumn<bool>("information"); // told as information, not as an error
        // The number of key derivations the decrypt may run. A 0 means the header alone decided,
        // before any slow derivation.
        QTest::addColumn<int>("kdfRuns");
        QTest::addColumn<qsizetype>("contentSize"); // the file's before encryption

        // Texts and titles come from the service's constants, so changing the wording does not
        // break every row.
        const QString corrupted = EncryptionService::CorruptedText;
        const QString fileError = EncryptionService::CorruptedTitle;
        const QString crypto = EncryptionService::Title;
        const bool info = true;
        const bool error = false;
        const auto same = [](const QByteArray &b) { return b; };
        // Builds a mutation that flips one bit at a fixed offset; the offset is captured by value
        // for each row.
        const auto flip = [](qsizetype at) { return Mutation([at](const QByteArray &b) { return flipBit(b, at); }); };
        // Builds a mutation that keeps only the first `at` bytes, simulating a truncated file.
        const auto cut = [](qsizetype at) { return Mutation([at](const QByteArray &b) { return b.left(at); }); };
        // Discards the encrypted file and seals a chosen plain image under the right password with
        // the lowest parameters. Decryption therefore succeeds, and only the checks on the image
        // (its length field and digest) can refuse it.
        const auto sealImage = [](QByteArray image) {
            return Mutation([image](const QByteArray &) {
                std::unique_ptr<Cipher::Key> key;
                Cipher::Key::generate(Password.toUtf8(), Cipher::LowestParams, key);
                return Cipher::encrypt(image, *key).bytes;
            });
        };
        // Seed 7 matches the one hostile() uses when writing the file, so the digest rows work on
        // the same content.
        const QByteArray content = randomBytes(Hostile, 7);

        // The header is whole, so the key is derived once before the key check refuses it.
        QTest::newRow("wrong password") << Mutation(same) << "wrong horse" << code(EncryptionService::CodeWrongPassword)
                                        << crypto << error << 1 << Hostile;
        // An empty password gets no early refusal; it costs one derivation like any other wrong
        // password.
        QTest::newRow("empty password") << Mutation(same) << "" << code(EncryptionService::CodeWrongPassword) << crypto
                                        << error << 1 << Hostile;
        // Once the magic is damaged, the file is not recognised as encrypted at all. The result is
        // the not-encrypted code as an error, not a corruption report.
        QTest::newRow("bit in magic") << flip(Cipher::Offset::Magic + 3) << Password
                                      << code(EncryptionService::CodeNotEncrypted) << crypto << error << 0 << Hostile;
        // Each single-bit change to a header field, from here through the checksum row, is caught
        // before any key is derived.
        QTest::newRow("bit in version") << flip(Cipher::Offset::Version) << Password << corrupted << fileError << info
                                        << 0 << Hostile;
        QTest::newRow("bit in kdf") << flip(Cipher::Offset::Kdf) << Password << corrupted << fileError << info << 0
                                    << Hostile;
        QTest::newRow("bit in opslimit") << flip(Cipher::Offset::OpsLimit) << Password << corrupted << fileError << info
                                         << 0 << Hostile;
        QTest::newRow("bit in memlimit") << flip(Cipher::Offset::MemLimit + 1) << Password << corrupted << fileError
                                         << info << 0 << Hostile;
        QTest::newRow("bit in salt") << flip(Cipher::Offset::Salt + 15) << Password << corrupted << fileError << info
                                     << 0 << Hostile;
        QTest::newRow("bit in key check")
            << flip(Cipher::Offset::KeyCheck) << Password << corrupted << fileError << info << 0 << Hostile;
        QTest::newRow("bit in stream header")
            << flip(Cipher::Offset::StreamHeader + 23) << Password << corrupted << fileError << info << 0 << Hostile;
        QTest::newRow("bit in checksum") << flip(Cipher::Offset::Checksum + 7) << Password << corrupted << fileError
                                         << info << 0 << Hostile;
        // Bits in the first, middle and last chunk pass the header and cost one derivation; the
        // chunk's authentication then fails.
        QTest::newRow("bit in first chunk")
            << flip(chunkStart(0) + 5) << Password << corrupted << fileError << info << 1 << Hostile;
        QTest::newRow("bit in middle chunk")
            << flip(chunkStart(1) + 40000) << Password << corrupted << fileError << info << 1 << Hostile;
        QTest::newRow("bit in last chunk") << Mutation([](const QByteArray &b) { return flipBit(b, b.size() - 1); })
                                           << Password << corrupted << fileError << info << 1 << Hostile;
        // Files cut inside the header fail at once with no derivation. A file cut exactly after
        // the header gets as far as the key and fails only for want of chunks.
        QTest::newRow("cut after magic") << cut(Cipher::MagicSize) << Password << corrupted << fileError << info << 0
                                         << Hostile;
        QTest::newRow("cut in header") << cut(Cipher::HeaderSize - 1) << Password << corrupted << fileError << info << 0
                                       << Hostile;
        QTest::newRow("cut after header")
            << cut(Cipher::HeaderSize) << Password << corrupted << fileError << info << 1 << Hostile;
        QTest::newRow("cut in first chunk")
            << cut(chunkStart(0) + 100) << Password << corrupted << fileError << info << 1 << Hostile;
        // Cuts at chunk boundaries leave only whole chunks. They are refused because the final
        // chunk is missing, not because any chunk is damaged.
        QTest::newRow("cut after first chunk")
            << cut(chunkStart(1)) << Password << corrupted << fileError << info << 1 << Hostile;
        QTest::newRow("cut after second chunk (final missing)")
            << cut(chunkStart(2)) << Password << corrupted << fileError << info << 1 << Hostile;
        QTest::newRow("last byte missing") << Mutation([](const QByteArray &b) { return b.chopped(1); }) << Password
                                           << corrupted << fileError << info << 1 << Hostile;
        QTest::newRow("one byte appended") << Mutation([](const QByteArray &b) { return b + 'x'; }) << Password
                                           << corrupted << fileError << info << 1 << Hostile;
        // With FullChunks content, the final chunk is a full one, so only the end of the file
        // marks it as final. One byte appended after it must still be refused.
        QTest::newRow("byte after a full final chunk") << Mutation([](const QByteArray &b) { return b + 'x'; })
                                                       << Password << corrupted << fileError << info << 1 << FullChunks;
        // With two chunks, everything from chunkStart(1) on is the final chunk, so this appends a
        // second copy of it.
        QTest::newRow("chunk after a full final chunk")
            << Mutation([](const QByteArray &b) { return b + b.mid(chunkStart(1)); }) << Password << corrupted
            << fileError << info << 1 << FullChunks;
        // With Hostile content there are three chunks; this appends the third again after the real
        // end.
        QTest::newRow("final chunk repeated") << Mutation([](const QByteArray &b) { return b + b.mid(chunkStart(2)); })
                                              << Password << corrupted << fileError << info << 1 << Hostile;
        // Both swapped chunks are intact, so the refusal shows that each chunk is bound to its
        // position.
        QTest::newRow("chunks swapped") << Mutation([](const QByteArray &b) {
            return b.left(chunkStart(0)) + b.mid(chunkStart(1), Cipher::SealedChunkSize)
                + b.mid(chunkStart(0), Cipher::SealedChunkSize) + b.mid(chunkStart(2));
        }) << Password << corrupted << fileError
                                        << info << 1 << Hostile;
        // The middle chunk is removed, so the last chunk arrives one place early.
        QTest::newRow("chunk dropped") << Mutation(
            [](const QByteArray &b) { return b.left(chunkStart(1)) + b.mid(chunkStart(2)); })
                                       << Password << corrupted << fileError << info << 1 << Hostile;
        // Range rows rewrite the header with a valid checksum, so only the parameter check can
        // refuse them. They run no derivation, which means a huge memlimit is never tried.
        QTest::newRow("opslimit above range") << Mutation(
            [](const QByteArray &b) { return withHeader(b, [](Cipher::Header &h) { h.params.opslimit = 11; }); })
                                              << Password << corrupted << fileError << info << 0 << Hostile;
        QTest::newRow("opslimit zero") << Mutation(
            [](const QByteArray &b) { return withHeader(b, [](Cipher::Header &h) { h.params.opslimit = 0; }); })
                                       << Password << corrupted << fileError << info << 0 << Hostile;
        QTest::newRow("memlimit above range") << Mutation([](const QByteArray &b) {
            // One GiB plus 1024 bytes: the row expects this memlimit to be refused.
            return withHeader(b, [](Cipher::Header &h) { h.params.memlimit = (quint64(1) << 30) + 1024; });
        }) << Password << corrupted << fileError
                                              << info << 0 << Hostile;
        QTest::newRow("memlimit huge") << Mutation([](const QByteArray &b) {
            return withHeader(b, [](Cipher::Header &h) { h.params.memlimit = ~quint64(0); });
        }) << Password << corrupted << fileError
                                       << info << 0 << Hostile;
        // The row expects 8191 bytes to be below the accepted range.
        QTest::newRow("memlimit below range") << Mutation(
            [](const QByteArray &b) { return withHeader(b, [](Cipher::Header &h) { h.params.memlimit = 8191; }); })
                                              << Password << corrupted << fileError << info << 0 << Hostile;
        // An unknown version or key derivation counts as unsupported and is reported as an error,
        // not as corruption.
        QTest::newRow("unknown version") << Mutation([](const QByteArray &b) {
            return withHeader(b, [](Cipher::Header &h) { h.version = 2; });
        }) << Password << code(EncryptionService::CodeUnsupported)
                                         << crypto << error << 0 << Hostile;
        QTest::newRow("unknown key derivation")
            << Mutation([](const QByteArray &b) { return withHeader(b, [](Cipher::Header &h) { h.kdf = 7; }); })
            << Password << code(EncryptionService::CodeUnsupported) << crypto << error << 0 << Hostile;
        // The changed stream header still has a valid checksum, so a key is derived (one run) and
        // the stream then fails to open with it.
        QTest::newRow("other file's header") << Mutation(
            [](const QByteArray &b) { return withHeader(b, [](Cipher::Header &h) { h.streamHeader[0] ^= 1; }); })
                                             << Password << corrupted << fileError << info << 1 << Hostile;
        // A valid seal whose prefix holds another content's digest. Decryption succeeds, and the
        // digest check refuses it.
        QTest::newRow("digest does not match")
            << sealImage(Cipher::Image::prefix(Cipher::Image::md5("other")) + content) << Password << corrupted
            << fileError << info << 1 << Hostile;
        // The digest itself is right, but the length field says "17" where sealed images carry
        // "16".
        QTest::newRow("image without digest length") << sealImage("17" + Cipher::Image::md5(content) + content)
                                                     << Password << corrupted << fileError << info << 1 << Hostile;
        // The image claims a digest but holds only three bytes after the length field.
        QTest::newRow("image shorter than its digest")
            << sealImage("16abc") << Password << corrupted << fileError << info << 1 << Hostile;
        // Plain text that was never sealed is refused as not encrypted, with no derivation.
        QTest::newRow("never encrypted") << Mutation([](const QByteArray &) {
            return QByteArray("Name1=Visa\r\nName2=4111\r\n");
        }) << Password << code(EncryptionService::CodeNotEncrypted)
                                         << crypto << error << 0 << Hostile;
        QTest::newRow("empty file") << Mutation([](const QByteArray &) { return QByteArray(); }) << Password
                                    << code(EncryptionService::CodeNotEncrypted) << crypto << error << 0 << Hostile;
    }

    void hostile()
    {
        QFETCH(Mutation, mutate);
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(bool, information);
        QFETCH(int, kdfRuns);
        QFETCH(qsizetype, contentSize);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.ccf"));
        // Same seed as the content in the data function, so the digest rows' content matches this
        // file's.
        QVERIFY(writeFile(path, randomBytes(contentSize, 7)));
        QCOMPARE(FileCrypt::encrypt(path, Password).status, Status::Replaced);
        // The mutation runs before the counter below exists, so the key that sealImage derives is
        // not counted.
        const QByteArray hostile = mutate(readFile(path));
        QVERIFY(writeFile(path, hostile));

        KdfCounter kdf;
        const FileCrypt::Outcome outcome = FileCrypt::decrypt(path, password);
        QCOMPARE(outcome.status, Status::Refused);
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(outcome.failures.last().text, text);
        QCOMPARE(outcome.failures.last().title, title);
        QCOMPARE(outcome.failures.last().information, information);
        // Only derivations made while decrypt runs are counted here.
        QCOMPARE(kdf.runs(), kdfRuns);
        // After a refusal, the file must hold exactly the mutated bytes: not restored, not partly
        // decrypted.
        QCOMPARE(readFile(path), hostile);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("cards.ccf")});
    }

    // Files that cannot be used are refused before any work; nothing changes.
    void unusableFile_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("setUp"); // what is wrong with the file
        QTest::addColumn<QString>("why");
        // Each problem is tested for both commands; decrypt rows need an encrypted file first.
        for (const bool encrypt : {true, false}) {
            const char *command = encrypt ? "encrypt" : "decrypt";
            // clang-format off
            QTest::addRow("%s read-only file", command) << encrypt << "read-only file" << "the file is read-only.";
            // Each row pairs a set-up name with the reason text the error must contain.
            QTest::addRow("%s read-only folder", command) << encrypt << "read-only folder" << "its folder is read-only.";
            QTest::addRow("%s unreadable file", command) << encrypt << "unreadable file" << "the file is not readable.";
            QTest::addRow("%s folder", command) << encrypt << "folder" << "it is a folder.";
            QTest::addRow("%s missing", command) << encrypt << "missing" << "it does not exist.";
            // clang-format on
        }
    }

    void unusableFile()
    {
        QFETCH(bool, encrypt);
        QFETCH(QString, setUp);
        QFETCH(QString, why);

        QTemporaryDir dir;
        // A subfolder is used so that its permissions can be taken away without touching the
        // temporary directory itself.
        const QString folder = dir.filePath(QStringLiteral("safe"));
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + QStringLiteral("/cards.ccf");
        const QByteArray content = randomBytes(5000);
        QVERIFY(writeFile(path, content));
        // Decrypt rows need a sealed file, so the file is encrypted before anything breaks it.
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, Status::Replaced);
        // Captured before the permissions change: once the file is unreadable, it can no longer be
        // read here.
        const QByteArray before = readFile(path);
        // Sets up the problem the row names. "folder" and "missing" change the path rather than
        // the file.
        if (setUp == u"read-only file")
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        else if (setUp == u"read-only folder")
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        else if (setUp == u"unreadable file")
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        else if (setUp == u"folder")
            path = folder;
        else if (setUp == u"missing")
            path = folder + QStringLiteral("/gone.ccf");

        // The same call serves both commands, so only the row decides which one runs.
        const FileCrypt::Outcome outcome = encrypt ? FileCrypt::encrypt(path, Password)
                                                   : FileCrypt::decrypt(path, Password);
        // Permissions are restored before any check, because a failing QCOMPARE returns at once.
        // Without this, the file could not be read and the temporary directory could not be
        // cleaned up.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(folder + QStringLiteral("/cards.ccf"), QFile::ReadOwner | QFile::WriteOwner);

        // Unusable means refused before any work. The reason is in error, and failures stays
        // empty.
        QCOMPARE(outcome.status, Status::Unusable);
        QVERIFY2(outcome.error.contains(why), qPrintable(outcome.error));
        QVERIFY2(outcome.error.endsWith(QStringLiteral("The file was not changed.")), qPrintable(outcome.error));
        QVERIFY(outcome.failures.isEmpty());
        QCOMPARE(readFile(folder + QStringLiteral("/cards.ccf")), before);
        QCOMPARE(entries(folder), QStringList{QStringLiteral("cards.ccf")});
    }

    // The disk fills half-way: the original stays whole, no temporary file
    // is left, the reason is told.
    void writeFailsPartWay_data()
    {
        // Each command is run once under the size limit.
        QTest::addColumn<bool>("encrypt");
        QTest::newRow("encrypt") << true;
        QTest::newRow("decrypt") << false;
    }

    void writeFailsPartWay()
    {
        QFETCH(bool, encrypt);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.ccf"));
        // Three MiB against a one-MiB limit, so the write fails partway, not at the first byte.
        QVERIFY(writeFile(path, randomBytes(3 << 20)));
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, Status::Replaced);
        const QByteArray before = readFile(path);

        // Declared outside the block so that the limit ends before the checks and reads that
        // follow.
        FileCrypt::Outcome outcome;
        {
            FileSizeLimit limit(1 << 20);
            outcome = encrypt ? FileCrypt::encrypt(path, Password) : FileCrypt::decrypt(path, Password);
        }
        // A write failure is Failed, which is distinct from Unusable (refused before work) and
        // Refused (refused by the cryptographic layer).
        QCOMPARE(outcome.status, Status::Failed);
        QVERIFY2(outcome.error.contains(QStringLiteral("could not be written")), qPrintable(outcome.error));
        // The reason is given in error; the service reports no failure of its own.
        QVERIFY(outcome.failures.isEmpty());
        QCOMPARE(readFile(path), before);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("big.ccf")});
    }

    void libraryUnavailable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.ccf"));
        QVERIFY(writeFile(path, "Name1=Visa"));
        // The flag is cleared straight after the call and before any check can return early, so
        // later tests run with the library available.
        Cipher::setUnavailableForTesting(true);
        const FileCrypt::Outcome outcome = FileCrypt::encrypt(path, Password);
        Cipher::setUnavailableForTesting(false);
        // The hashing step's first call fails, and that failure text becomes the last entry in
        // failures.
        QCOMPARE(outcome.status, Status::Refused);
        QCOMPARE(outcome.failures.last().text, QStringLiteral("Error -2146893795 during CryptCreateHash!"));
        QCOMPARE(readFile(path), QByteArray("Name1=Visa"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("cards.ccf")});
    }

    // A named pipe in the file's place, or a link to one: refused without
    // waiting for a writer, and the pipe stays.
    void pipeIsRefused_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("encrypt a pipe") << true << false;
        QTest::newRow("encrypt a link to a pipe") << true << true;
        QTest::newRow("decrypt a pipe") << false << false;
        QTest::newRow("decrypt a link to a pipe") << false << true;
    }

    void pipeIsRefused()
    {
        QFETCH(bool, encrypt);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.ccf"));
        // The helper creates the pipe in place of a regular file.
        QVERIFY(HostileFiles::makePipe(pipe));
        QString path = pipe;
        if (throughLink) {
            path = dir.filePath(QStringLiteral("link.ccf"));
            // The link's name differs from the pipe's, so the link must be resolved to find the
            // pipe.
            QVERIFY(QFile::link(pipe, path));
        }
        // For decrypt rows, the pipe is fed real sealed bytes. Those bytes would pass the format
        // checks, so only the file type can cause the refusal.
        QByteArray fed = "Name1=Visa";
        if (!encrypt) {
            const QString sample = dir.filePath(QStringLiteral("sample"));
            QVERIFY(writeFile(sample, fed));
            QCOMPARE(FileCrypt::encrypt(sample, Password).status, Status::Replaced);
            // The sample is removed again, so the folder's entries are the same as they would be
            // for an encrypt row.
            fed = readFile(sample);
            QVERIFY(QFile::remove(sample));
        }
        const QStringList before = entries(dir.path());
        // The feeder waits to write into the pipe; the check further down confirms that it was
        // never read from.
        const HostileFiles::PipeFeeder feeder(pipe, fed);

        const FileCrypt::Outcome outcome = encrypt ? FileCrypt::encrypt(path, Password)
                                                   : FileCrypt::decrypt(path, Password);
        QCOMPARE(outcome.status, Status::Unusable);
        QVERIFY2(outcome.error.contains(QStringLiteral("not a regular file")), qPrintable(outcome.error));
        QVERIFY(outcome.failures.isEmpty());
        // fed() stays at 0: nothing was read from the pipe, so the refusal came before any open
        // that would have waited for a writer.
        QCOMPARE(feeder.fed(), 0);
        // The pipe is still present and is still not a regular file; it was not replaced.
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        QCOMPARE(entries(dir.path()), before);
    }

    // A file with another name (a hard link) is not replaced: encrypting
    // would leave the plain text under the other name.
    void hardLinkedFileIsRefused_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("why");
        // Encrypting explains that the other names would keep the plain text; decrypting only
        // needs its message to mention the hard link.
        QTest::newRow("encrypt") << true << "the other links would keep the plain text";
        QTest::newRow("decrypt") << false << "hard link";
    }

    void hardLinkedFileIsRefused()
    {
        QFETCH(bool, encrypt);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.ccf"));
        const QString other = dir.filePath(QStringLiteral("backup.ccf"));
        QVERIFY(writeFile(path, "Name1=Visa"));
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, Status::Replaced);
        const QByteArray before = readFile(path);
        // ::link gives the same inode a second name; 0 means the call succeeded.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);

        const FileCrypt::Outcome outcome = encrypt ? FileCrypt::encrypt(path, Password)
                                                   : FileCrypt::decrypt(path, Password);
        QCOMPARE(outcome.status, Status::Unusable);
        QVERIFY2(outcome.error.contains(why), qPrintable(outcome.error));
        QVERIFY(outcome.failures.isEmpty());
        QCOMPARE(readFile(path), before);
        QCOMPARE(readFile(other), before);
        struct stat a {
        }, b{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &a), 0);
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &b), 0);
        // Both names still share one inode, so the file was not swapped for a new one under either
        // name.
        QCOMPARE(a.st_ino, b.st_ino);
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("backup.ccf"), QStringLiteral("cards.ccf")}));
    }

    // The file keeps its group and its set-group-ID bit through encryption
    // and decryption.
    void keepsGroupAndSetgidBit()
    {
        // chown to a group the caller does not belong to requires root, so other users skip this
        // test.
        if (::geteuid() != 0)
            QSKIP("giving a file to a group the user is not in needs root");
        // The test fails if the system has no group named nogroup.
        const group *nogroup = ::getgrnam("nogroup");
        QVERIFY(nogroup);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.ccf"));
        QVERIFY(writeFile(path, "Name1=Visa"));
        const QByteArray name = QFile::encodeName(path);
        // By POSIX, uid_t(-1) leaves the owner unchanged while setting the group.
        QCOMPARE(::chown(name.constData(), uid_t(-1), nogroup->gr_gid), 0);
        // 02640: set-group-ID, read and write for the owner, read for the group, nothing for
        // others.
        QCOMPARE(::chmod(name.constData(), 02640), 0);
        // Encrypts and then decrypts the same file, checking the group and mode after each step.
        for (const bool encrypt : {true, false}) {
            const FileCrypt::Outcome outcome = encrypt ? FileCrypt::encrypt(path, Password)
                                                       : FileCrypt::decrypt(path, Password);
            QCOMPARE(outcome.status, Status::Replaced);
            struct stat st = {};
            QCOMPARE(::stat(name.constData(), &st), 0);
            QCOMPARE(st.st_gid, nogroup->gr_gid);
            // The mask keeps the permission and special bits (07777) and drops the file-type bits.
            QCOMPARE(int(st.st_mode & 07777), 02640);
        }
        QCOMPARE(readFile(path), QByteArray("Name1=Visa"));
    }

    void keepsPermissionsAndLinks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.ccf"));
        const QString link = dir.filePath(QStringLiteral("link.ccf"));
        QVERIFY(writeFile(path, "Name1=Visa"));
        // Owner read and write, group read, giving mode 0640.
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        // A symbolic link pointing to the file; both commands below go through it.
        QVERIFY(QFile::link(path, link));

        // The target is sealed, and the link stays a link instead of being replaced by a file.
        QCOMPARE(FileCrypt::encrypt(link, Password).status, Status::Replaced);
        QVERIFY(QFileInfo(link).isSymLink());
        // Read through the real path, the sealed file starts with the magic bytes.
        QVERIFY(readFile(path).startsWith(QByteArray(Cipher::Magic.data(), Cipher::MagicSize)));
        QCOMPARE((QFile::permissions(path) & PermissionBits).toInt(), mode.toInt());

        QCOMPARE(FileCrypt::decrypt(link, Password).status, Status::Replaced);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(path), QByteArray("Name1=Visa"));
        QCOMPARE((QFile::permissions(path) & PermissionBits).toInt(), mode.toInt());
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("cards.ccf"), QStringLiteral("link.ccf")}));
    }

    // A run reports its passes in order, each counted to its total; a
    // cancel at any of them (or before the run) stops it with the file as
    // it was, its mode kept and no temporary file left.
    void progressAndCancel_data()
    {
        using Pass = Cipher::Progress::Pass;
        // Each row runs one command, optionally cancels at one named point, and lists the counted
        // passes it expects.
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("cancelAt");   // "" runs to the end
        QTest::addColumn<QList<Pass>>("passes"); // counted ones, in order
        // Encrypting counts a reading pass for the digest before it encrypts; decrypting counts a
        // single pass. The key pass never appears in these lists.
        QTest::newRow("encrypt") << true << "" << QList<Pass>{Pass::Reading, Pass::Encrypting};
        QTest::newRow("decrypt") << false << "" << QList<Pass>{Pass::Decrypting};
        // The cancel happens before the call, so no pass is counted.
        QTest::newRow("encrypt, cancelled before it starts") << true << "start" << QList<Pass>{};
        // The cancel happens inside the key derivation, so the run stops before any counted pass.
        QTest::newRow("encrypt, cancelled in the key derivation") << true << "key" << QList<Pass>{};
        QTest::newRow("encrypt, cancelled while reading") << true << "Reading" << QList<Pass>{Pass::Reading};
        QTest::newRow("encrypt, cancelled while encrypting")
            << true << "Encrypting" << QList<Pass>{Pass::Reading, Pass::Encrypting};
        QTest::newRow("decrypt, cancelled before it starts") << false << "start" << QList<Pass>{};
        QTest::newRow("decrypt, cancelled in the key derivation") << false << "key" << QList<Pass>{};
        QTest::newRow("decrypt, cancelled while decrypting") << false << "Decrypting" << QList<Pass>{Pass::Decrypting};
    }

    void progressAndCancel()
    {
        using Pass = Cipher::Progress::Pass;
        QFETCH(bool, encrypt);
        QFETCH(QString, cancelAt);
        QFETCH(QList<Pass>, passes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cards.ccf"));
        // Three MiB plus 777 bytes covers several blocks, so a cancel after the first block lands
        // partway through a pass.
        const qint64 size = (qint64(3) << 20) + 777;
        QVERIFY(writeFile(path, randomBytes(size)));
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, Status::Replaced);
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        const QByteArray before = readFile(path);

        // Shared between the caller and the run: the caller's cancel and the run's reports both go
        // through this object.
        Cipher::Progress progress;
        // Cancelling before the run must still succeed, and the run must honour it.
        if (cancelAt == u"start")
            QVERIFY(progress.cancel());
        // Each counted pass with the bytes it had counted when it ended.
        QList<Pass> seen;
        // Parallel to seen: the latest done() reported for each pass.
        QList<qint64> counted;
        // Called on every progress report; it records passes and may cancel.
        Cipher::Progress::setHookForTesting([&](const Cipher::Progress &p) {
            // A new entry starts whenever the reported pass changes, so seen lists each pass once,
            // in order.
            if (seen.isEmpty() || seen.last() != p.pass()) {
                seen.append(p.pass());
                counted.append(0);
            }
            // done() must never exceed total().
            QCOMPARE_LE(p.done(), p.total());
            counted.last() = p.done();
            // The cancel waits until at least one block is counted, so the pass is recorded first.
            // That matches the expected lists, which include the pass that was cancelled.
            if (cancelAt == passName(p.pass()) && p.done() >= Cipher::BlockSize)
                QVERIFY(progress.cancel());
        });
        // Stays true only if every derivation ran while progress reported the Key pass.
        bool keyPass = true;
        // Replaces the derivation with a wrapper that checks the current pass and cancels if the
        // row asks. It then calls argon2id with the same arguments, so the derived key is the real
        // one.
        Cipher::setKdfForTesting([&](unsigned char *out, std::size_t outSize, QByteArrayView password,
                                     QByteArrayView salt, const Cipher::KdfParams &params) {
            keyPass = keyPass && progress.pass() == Pass::Key;
            if (cancelAt == u"key")
                progress.cancel();
            return Cipher::argon2id(out, outSize, password, salt, params);
        });
        const FileCrypt::Outcome outcome = encrypt ? FileCrypt::encrypt(path, Password, &progress)
                                                   : FileCrypt::decrypt(path, Password, &progress);
        // Both hooks are cleared before any check can return early, so no hook is left installed
        // for later tests.
        Cipher::Progress::setHookForTesting({});
        Cipher::setKdfForTesting({});

        // Only counted passes appear here; Waiting and Key do not.
        QCOMPARE(seen, passes);
        QVERIFY(keyPass);
        QVERIFY(outcome.failures.isEmpty());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("cards.ccf")});
        QCOMPARE((QFile::permissions(path) & PermissionBits).toInt(), mode.toInt());
        // A cancelled run leaves the file's bytes and mode unchanged, with status Cancelled and an
        // empty error.
        if (!cancelAt.isEmpty()) {
            QCOMPARE(outcome.status, Status::Cancelled);
            QCOMPARE(outcome.error, QString());
            QCOMPARE(readFile(path), before);
            // Once cancelled, the progress object never grants a replace.
            QVERIFY(!progress.claimReplace()); // and never will it replace
            return;
        }
        // In an uncancelled run, each counted pass reaches its full total.
        QCOMPARE(outcome.status, Status::Replaced);
        // Every pass counted to its end: the file's bytes, or, decrypting,
        // the sealed bytes after the header.
        for (qint64 bytes : counted)
            QCOMPARE(bytes, encrypt ? size : qint64(before.size()) - Cipher::HeaderSize);
        // Once every pass is complete, progress reports 100 percent.
        QCOMPARE(progress.percent(), 100);
        // cancel() returns false once the file has been replaced.
        QVERIFY(!progress.cancel()); // too late: the file is replaced
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_FileCrypt)
#include "tst_filecrypt.moc"
