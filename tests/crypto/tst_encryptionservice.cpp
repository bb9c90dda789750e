// The encryption service as its callers use it: the calling orders on byte
// strings, its messages, and the key derivation it runs.
#include "support/cryptotesting.h"

#include "crypto/logic/cipher.h"
#include "crypto/logic/encryptionservice.h"

#include <QBuffer>
#include <QTest>

#include <functional>

using namespace CryptoTesting;
using Steps = std::function<bool(EncryptionService &)>;
Q_DECLARE_METATYPE(Steps)

namespace {

const QString Password = QStringLiteral("open sesame");

// The encrypt order of the file encryption screen; the encrypted bytes.
QByteArray encryptFile(const QByteArray &content, const QString &password = Password)
{
    EncryptionService crypto;
    crypto.setPassword(password);
    crypto.setInBuffer(content);
    if (!crypto.hashFile() || !crypto.generatePasswordKey() || !crypto.encryptFileData())
        return {};
    crypto.destroySessionKey();
    return crypto.outBuffer();
}

} // namespace

class EncryptionServiceTest : public QObject
{
    Q_OBJECT

    LowestKeyCost m_lowestKeyCost;

private Q_SLOTS:
    void fileRoundTrip_data() { addContentSizeRows(); }

    void fileRoundTrip()
    {
        QFETCH(qsizetype, size);
        const QByteArray content = randomBytes(size, 3);

        EncryptionService encrypting;
        QVERIFY(encrypting.outBuffer().isEmpty());
        QVERIFY(encrypting.errorMessage().isEmpty());
        encrypting.setPassword(Password);
        encrypting.setInBuffer(content);
        QVERIFY(encrypting.hashFile());
        QVERIFY(encrypting.generatePasswordKey());
        QVERIFY(encrypting.encryptFileData());
        QVERIFY(encrypting.destroySessionKey());
        // InBuffer now holds the plain image: "16", the digest, the content.
        QCOMPARE(encrypting.inBuffer(), "16" + Cipher::Image::md5(content) + content);
        const QByteArray sealed = encrypting.outBuffer();
        QCOMPARE(sealed.size(), sealedSize(Cipher::Image::PrefixSize + size));

        EncryptionService decrypting;
        decrypting.setPassword(Password);
        decrypting.setInBuffer(sealed);
        QVERIFY(decrypting.generatePasswordKey());
        QVERIFY(decrypting.decryptFileData());
        QVERIFY(decrypting.destroySessionKey());
        QCOMPARE(decrypting.outBuffer(), content);
        QCOMPARE(decrypting.inBuffer(), content);
        QVERIFY(decrypting.errorMessage().isEmpty());
        QVERIFY(encrypting.failures().isEmpty());
        QVERIFY(decrypting.failures().isEmpty());
    }

    void messageRoundTrip()
    {
        EncryptionService crypto;
        crypto.setPassword(Password);
        QVERIFY(crypto.generatePasswordKey());
        const QByteArray message = randomBytes(100000, 9);
        crypto.setInBuffer(message);
        QVERIFY(crypto.encryptMessageData());
        QCOMPARE(crypto.outBuffer().size(), sealedSize(message.size()));
        crypto.setInBuffer(crypto.outBuffer());
        QVERIFY(crypto.decryptMessageData());
        QCOMPARE(crypto.outBuffer(), message);
    }

    // Steps run out of their order fail with their own message and leave
    // OutBuffer as it was.
    void outOfOrder_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("message");
        const QString noKey = QStringLiteral("Error -2146893821 during ");
        QTest::newRow("encrypt without key")
            << Steps([](EncryptionService &c) { return c.encryptMessageData(); }) << noKey + "CryptEncrypt!";
        QTest::newRow("decrypt without key")
            << Steps([](EncryptionService &c) { return c.decryptMessageData(); }) << noKey + "CryptDecrypt!";
        QTest::newRow("file encrypt without key")
            << Steps([](EncryptionService &c) { return c.hashFile() && c.encryptFileData(); })
            << noKey + "CryptEncrypt!";
        QTest::newRow("file decrypt without key")
            << Steps([](EncryptionService &c) { return c.decryptFileData(); }) << noKey + "CryptDecrypt!";
        QTest::newRow("destroy without key")
            << Steps([](EncryptionService &c) { return c.destroySessionKey(); }) << noKey + "CryptDestroyKey!";
        QTest::newRow("key destroyed") << Steps([](EncryptionService &c) {
            return c.generatePasswordKey() && c.destroySessionKey() && c.encryptMessageData();
        }) << noKey + "CryptEncrypt!";
        QTest::newRow("file encrypt without digest")
            << Steps([](EncryptionService &c) { return c.generatePasswordKey() && c.encryptFileData(); })
            << QStringLiteral("Error -2146893822 during CryptEncrypt!");
    }

    void outOfOrder()
    {
        QFETCH(Steps, steps);
        QFETCH(QString, message);
        EncryptionService crypto;
        crypto.setPassword(Password);
        crypto.setInBuffer("content");
        QVERIFY(!steps(crypto));
        QCOMPARE(crypto.errorMessage(), message);
        QCOMPARE(crypto.failures().size(), 1);
        QCOMPARE(crypto.failures().last().text, message);
        QCOMPARE(crypto.failures().last().title, QStringLiteral("Varnom Crypto"));
        QVERIFY(!crypto.failures().last().information);
        QVERIFY(crypto.outBuffer().isEmpty());
    }

    // A damaged message is a failed decryption; a damaged file gets the
    // file's message and leaves ErrorMsg alone. Neither touches OutBuffer.
    void damaged()
    {
        const QByteArray sealed = encryptFile("Name1=Visa");
        QByteArray damaged = sealed;
        damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 1);

        EncryptionService crypto;
        crypto.setPassword(Password);
        QVERIFY(crypto.generatePasswordKey());
        crypto.setInBuffer(sealed);
        QVERIFY(crypto.decryptMessageData());
        const QByteArray image = crypto.outBuffer();

        crypto.setInBuffer(damaged);
        QVERIFY(!crypto.decryptMessageData());
        QCOMPARE(crypto.errorMessage(), QStringLiteral("Error -2146893818 during CryptDecrypt!"));
        QCOMPARE(crypto.outBuffer(), image);

        EncryptionService file;
        file.setPassword(Password);
        QVERIFY(file.generatePasswordKey());
        file.setInBuffer(damaged);
        QVERIFY(!file.decryptFileData());
        QCOMPARE(file.failures().size(), 1);
        QCOMPARE(file.failures().last().text, QStringLiteral("File has been corrupted since original encryption!"));
        QCOMPARE(file.failures().last().title, QStringLiteral("File Error"));
        QVERIFY(file.failures().last().information);
        QVERIFY(file.errorMessage().isEmpty());
        QCOMPARE(file.inBuffer(), damaged);
    }

    // The digest check comes after a decryption that worked: OutBuffer
    // becomes empty and InBuffer holds the content that did not match.
    void digestMismatch()
    {
        EncryptionService crypto;
        crypto.setPassword(Password);
        QVERIFY(crypto.generatePasswordKey());
        crypto.setInBuffer("16" + Cipher::Image::md5("other") + "content");
        QVERIFY(crypto.encryptMessageData());
        crypto.setInBuffer(crypto.outBuffer());
        QVERIFY(!crypto.outBuffer().isEmpty());

        QVERIFY(!crypto.decryptFileData());
        QVERIFY(crypto.outBuffer().isEmpty());
        QCOMPARE(crypto.inBuffer(), QByteArray("content"));
        QCOMPARE(crypto.failures().size(), 1);
        QCOMPARE(crypto.failures().last().title, QStringLiteral("File Error"));
    }

    // Content that changes length between the digest pass and the sealing
    // pass is refused: its file would never decrypt. The caller, which owns
    // the file, tells why; the service keeps no failure of its own.
    void streamChangedBetweenPasses_data()
    {
        QTest::addColumn<qsizetype>("change");
        QTest::newRow("grew") << qsizetype(1);
        QTest::newRow("shrank") << qsizetype(-1);
        QTest::newRow("grew by a block") << (qsizetype(1) << 20);
    }

    void streamChangedBetweenPasses()
    {
        QFETCH(qsizetype, change);
        QByteArray file = randomBytes((qsizetype(3) << 20) + 5, 4);
        QBuffer in(&file);
        in.open(QIODevice::ReadOnly);
        QByteArray sealed;
        QBuffer out(&sealed);
        out.open(QIODevice::WriteOnly);
        EncryptionService crypto;
        crypto.setPassword(Password);
        crypto.setInStream(&in);
        crypto.setOutStream(&out);
        QVERIFY(crypto.hashFile());
        QVERIFY(crypto.generatePasswordKey());
        file.resize(file.size() + change, 'x');
        QVERIFY(!crypto.encryptFileData());
        QCOMPARE(crypto.streamError(), QStringLiteral("it changed while it was being encrypted."));
        QVERIFY(crypto.failures().isEmpty());
    }

    // The password enters the key as its UTF-8 bytes: the same text gives
    // the same key on every system.
    void passwordIsUtf8()
    {
        const QString password = QStringLiteral("P\u00e4ssw\u00f6rd \u20ac");
        const QByteArray sealed = encryptFile("secret", password);
        QCOMPARE(Cipher::decryptFile(sealed, password.toUtf8()).bytes, QByteArray("secret"));
        QCOMPARE(Cipher::decryptFile(sealed, password.toLatin1()).error, Cipher::Error::WrongPassword);
    }

    // The slow key derivation runs once per key a session needs.
    void derivesEachKeyOnce()
    {
        KdfCounter kdf;
        EncryptionService crypto;
        crypto.setPassword(Password);
        crypto.setInBuffer("content");
        QVERIFY(crypto.hashFile() && crypto.generatePasswordKey() && crypto.encryptFileData());
        const QByteArray sealed = crypto.outBuffer();
        crypto.setInBuffer(sealed);
        QVERIFY(crypto.decryptFileData()); // the same salt: the same key
        QCOMPARE(kdf.runs(), 1);

        EncryptionService other;
        other.setPassword(Password);
        other.setInBuffer(sealed);
        QVERIFY(other.generatePasswordKey());
        QCOMPARE(kdf.runs(), 1); // nothing derived before a file asks
        QVERIFY(other.decryptFileData());
        QCOMPARE(kdf.runs(), 2);
    }

    // Without the cryptographic library the instance still exists; its
    // creation keeps the two set-up messages, and each step then fails at
    // its first call, leaving the file alone.
    void libraryUnavailable()
    {
        Cipher::setUnavailableForTesting(true);
        EncryptionService crypto;
        crypto.setPassword(Password);
        crypto.setInBuffer("content");
        const bool hashed = crypto.hashFile();
        const bool keyed = crypto.generatePasswordKey();
        Cipher::setUnavailableForTesting(false);

        QVERIFY(!hashed);
        QVERIFY(!keyed);
        const QList<EncryptionService::Failure> failures = crypto.failures();
        QCOMPARE(failures.size(), 4);
        QCOMPARE(failures[0].text, QStringLiteral("Error creating key container - -2146893795"));
        QCOMPARE(failures[1].text, QStringLiteral("Unable to initialize CryptoAPI."));
        QCOMPARE(failures[2].text, QStringLiteral("Error -2146893795 during CryptCreateHash!"));
        QCOMPARE(failures[3].text, QStringLiteral("Error -2146893795 during CryptCreateHash!"));
        for (const EncryptionService::Failure &failure : failures) {
            QCOMPARE(failure.title, QStringLiteral("Varnom Crypto"));
            QVERIFY(!failure.information);
        }
        QCOMPARE(crypto.errorMessage(), QStringLiteral("Error -2146893795 during CryptCreateHash!"));
        QVERIFY(crypto.outBuffer().isEmpty());
    }

    // New files are written with the real cost: 3 passes over 256 MiB.
    void realDefaultKeyDerivation()
    {
        Cipher::setWriteParamsForTesting(std::nullopt);
        const QByteArray sealed = encryptFile("Name1=Visa");
        Cipher::setWriteParamsForTesting(Cipher::LowestParams);

        Cipher::Header header;
        QCOMPARE(Cipher::parseHeader(sealed, header), Cipher::Error::None);
        QCOMPARE(header.params.opslimit, 3u);
        QCOMPARE(header.params.memlimit, quint64(256) << 20);

        EncryptionService crypto;
        crypto.setPassword(Password);
        crypto.setInBuffer(sealed);
        QVERIFY(crypto.generatePasswordKey());
        QVERIFY(crypto.decryptFileData());
        QCOMPARE(crypto.outBuffer(), QByteArray("Name1=Visa"));
    }
};

QTEST_GUILESS_MAIN(EncryptionServiceTest)
#include "tst_encryptionservice.moc"
