// The cipher core on its own: streams cut at any place, the plain image's
// checks, and the range of key-derivation costs a reader accepts.
#include "support/cryptotesting.h"

#include "crypto/logic/cipher.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QTest>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace CryptoTesting;
// Registering Cipher::Error as a metatype lets QTest use it as a column type in the data tables
// below.
Q_DECLARE_METATYPE(Cipher::Error)

namespace {

// The same password derives the key in makeKey and opens the sealed output, so decryption succeeds
// only because both sides use it.
const QByteArray Password = "tiger";

// Builds a key with the cheapest derivation settings; callers check the pointer before use because
// the return value of generate is not looked at here.
std::unique_ptr<Cipher::Key> makeKey()
{
    std::unique_ptr<Cipher::Key> key;
    Cipher::Key::generate(Password, Cipher::LowestParams, key);
    return key;
}

} // namespace

// Each private slot is a test, and each slot ending in _data supplies the rows that its partner
// reads with QFETCH.
class tst_Cipher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // However the data arrives, the stream is the same: full chunks, the
    // last one final.
    void writesOfAnySize_data()
    {
        // The piece sizes fall on both sides of a chunk boundary, so writes that split a chunk,
        // fill it exactly and spill past it are all covered.
        QTest::addColumn<qsizetype>("piece");
        QTest::newRow("byte by byte") << qsizetype(1);
        QTest::newRow("17 bytes") << qsizetype(17);
        QTest::newRow("chunk - 1") << Cipher::ChunkSize - 1;
        QTest::newRow("chunk") << Cipher::ChunkSize;
        QTest::newRow("chunk + 1") << Cipher::ChunkSize + 1;
        QTest::newRow("all at once") << 3 * Cipher::ChunkSize;
    }

    void writesOfAnySize()
    {
        QFETCH(qsizetype, piece);
        const QByteArray plain = randomBytes(3 * Cipher::ChunkSize, 5);
        const auto key = makeKey();
        QVERIFY(key);
        QByteArray sealed;
        QBuffer out(&sealed);
        out.open(QIODevice::WriteOnly);
        Cipher::Sealer sealer(*key, out);
        QCOMPARE(sealer.begin(), Cipher::Error::None);
        // The last slice is cut down by std::min; with a piece of ChunkSize + 1 the writes are
        // ChunkSize + 1, ChunkSize + 1, then ChunkSize - 2.
        for (qsizetype at = 0; at < plain.size(); at += piece)
            QCOMPARE(sealer.write(QByteArrayView(plain).sliced(at, std::min(piece, plain.size() - at))),
                     Cipher::Error::None);
        QCOMPARE(sealer.finish(), Cipher::Error::None);
        out.close();

        // The plain text is an exact multiple of ChunkSize, so an extra empty final chunk would
        // show up here as a size difference.
        QCOMPARE(sealed.size(), sealedSize(plain.size())); // three chunks, not four
        const Cipher::Output opened = Cipher::decrypt(sealed, Password);
        QCOMPARE(opened.error, Cipher::Error::None);
        QCOMPARE(opened.bytes, plain);
    }

    // The image reader takes its pieces however they are cut, passes the
    // content on and checks the digest only at the end.
    void imageReader_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<qsizetype>("piece");
        QTest::addColumn<Cipher::Error>("error");
        // The content size is one MiB plus three bytes, so no piece size used below divides it
        // evenly.
        const QByteArray content = randomBytes((qsizetype(1) << 20) + 3, 8);
        const QByteArray image = Cipher::Image::prefix(Cipher::Image::md5(content)) + content;
        // Only the first 100 bytes are fed, so the digest of the full content cannot match. The
        // expected error is DigestMismatch rather than Damaged, which means these bytes cover the
        // whole prefix.
        QTest::newRow("byte by byte through the prefix")
            << image.left(100) << qsizetype(1) << Cipher::Error::DigestMismatch;
        QTest::newRow("7-byte pieces") << image << qsizetype(7) << Cipher::Error::None;
        QTest::newRow("over a batch") << image << image.size() << Cipher::Error::None;
        // With empty content the image is the prefix alone, and it must still pass against the
        // digest of nothing.
        QTest::newRow("empty content") << Cipher::Image::prefix(Cipher::Image::md5("")) << qsizetype(3)
                                       << Cipher::Error::None;
        QTest::newRow("digest of other content") << Cipher::Image::prefix(Cipher::Image::md5("x")) + content
                                                 << qsizetype(4096) << Cipher::Error::DigestMismatch;
        QTest::newRow("shorter than the prefix")
            << image.left(Cipher::Image::PrefixSize - 1) << qsizetype(5) << Cipher::Error::Damaged;
        // Overwrites the first two bytes of the prefix with "15", which the reader must reject as
        // Damaged.
        QTest::newRow("other digest length") << "15" + image.mid(2) << qsizetype(64) << Cipher::Error::Damaged;
    }

    void imageReader()
    {
        QFETCH(QByteArray, image);
        QFETCH(qsizetype, piece);
        QFETCH(Cipher::Error, error);
        QByteArray content;
        QBuffer out(&content);
        out.open(QIODevice::WriteOnly);
        // The first error stops feeding, and finish is called only if every feed succeeded.
        Cipher::Error e = Cipher::Error::None;
        {
            // The reader is destroyed at the end of this scope, before the buffer is inspected.
            Cipher::Image::Reader reader(out);
            for (qsizetype at = 0; e == Cipher::Error::None && at < image.size(); at += piece)
                e = reader.feed(QByteArrayView(image).sliced(at, std::min(piece, image.size() - at)));
            if (e == Cipher::Error::None)
                e = reader.finish();
        }
        QCOMPARE(e, error);
        // Even on DigestMismatch, everything after the prefix has already been passed on, so
        // content equals the rest of the image. Damaged rows may stop before any content.
        if (error != Cipher::Error::Damaged)
            QCOMPARE(content, image.mid(Cipher::Image::PrefixSize));
    }

    void parameterRange_data()
    {
        QTest::addColumn<quint32>("opslimit");
        QTest::addColumn<quint64>("memlimit");
        QTest::addColumn<Cipher::Error>("error");
        const quint64 KiB = 1024;
        const quint64 GiB = quint64(1) << 30;
        // The accepted range is 1 to 10 passes and 8 KiB (8192 bytes) to 1 GiB of memory, both
        // ends included. Each failing row lies one step outside, for example 8191 bytes.
        QTest::newRow("lowest") << 1u << 8 * KiB << Cipher::Error::None;
        QTest::newRow("highest") << 10u << GiB << Cipher::Error::None;
        QTest::newRow("no pass") << 0u << 8 * KiB << Cipher::Error::Damaged;
        QTest::newRow("too many passes") << 11u << 8 * KiB << Cipher::Error::Damaged;
        QTest::newRow("too little memory") << 1u << 8 * KiB - 1 << Cipher::Error::Damaged;
        QTest::newRow("too much memory") << 1u << GiB + 1 << Cipher::Error::Damaged;
    }

    void parameterRange()
    {
        QFETCH(quint32, opslimit);
        QFETCH(quint64, memlimit);
        QFETCH(Cipher::Error, error);
        Cipher::Header header;
        header.params = {opslimit, memlimit};
        Cipher::Header parsed;
        // serialize writes out-of-range values as given, so only parseHeader is tested for
        // rejecting them.
        QCOMPARE(Cipher::parseHeader(header.serialize(), parsed), error);
        if (error == Cipher::Error::None)
            QVERIFY(parsed.params == header.params);
    }

    // A block job that throws (sealing, hashing) fails the operation it
    // belongs to, wherever it comes in the file: the caller gets Failed and
    // the program goes on; the next operation works.
    void blockJobThatThrows_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("throwing"); // which job throws, counted from 0
        for (const char *operation : {"seal", "hash", "decrypt"}) {
            QTest::addRow("%s, first job", operation) << QString::fromLatin1(operation) << 0;
            QTest::addRow("%s, second job", operation) << QString::fromLatin1(operation) << 1;
            // With four jobs per operation, index 3 is the last one.
            QTest::addRow("%s, last job", operation) << QString::fromLatin1(operation) << 3;
        }
    }

    void blockJobThatThrows()
    {
        QFETCH(QString, operation);
        QFETCH(int, throwing);
        // Four blocks, the last one short: four jobs in each operation.
        QByteArray content = randomBytes(3 * Cipher::BlockSize + 100, 9);
        const auto key = makeKey();
        QVERIFY(key);
        // The file is sealed before the hook is installed, so this setup never throws.
        const Cipher::Output sealed = Cipher::encryptFile(content, *key);
        QCOMPARE(sealed.error, Cipher::Error::None);
        // Every call opens fresh buffers, so the second run starts reading content from its
        // beginning again.
        const auto runOnce = [&]() -> Cipher::Error {
            if (operation == u"decrypt")
                return Cipher::decryptFile(sealed.bytes, Password).error;
            QBuffer in(&content);
            in.open(QIODevice::ReadOnly);
            if (operation == u"hash") {
                QByteArray digest;
                qint64 size = 0;
                return Cipher::Image::hash(in, digest, size);
            }
            QByteArray written;
            QBuffer out(&written);
            out.open(QIODevice::WriteOnly);
            return Cipher::seal(*key, Cipher::Image::prefix(Cipher::Image::md5(content)), in, content.size(), out);
        };

        // The counter is atomic because jobs may run on the helper thread. fetch_add returns the
        // old value, so throwing = 0 fires on the very first job.
        std::atomic<int> jobs{0};
        Cipher::setBlockJobHookForTesting([&jobs, throwing] {
            if (jobs.fetch_add(1) == throwing)
                throw std::runtime_error("no memory");
        });
        // The guard clears the hook even when a failed QCOMPARE returns early, so later tests run
        // without it.
        const auto unhook = qScopeGuard([] { Cipher::setBlockJobHookForTesting({}); });
        QCOMPARE(runOnce(), Cipher::Error::Failed);
        // A count above the throwing index shows that the throwing job was actually reached.
        QVERIFY(jobs.load() > throwing);

        Cipher::setBlockJobHookForTesting({});
        QCOMPARE(runOnce(), Cipher::Error::None);
    }

    // Operations on several threads at once share the helper thread, block
    // by block: each still gets its own content back.
    void operationsAtOnce()
    {
        const auto key = makeKey();
        QVERIFY(key);
        constexpr int Count = 4;
        std::array<QByteArray, Count> contents;
        std::array<Cipher::Output, Count> sealed;
        for (int i = 0; i < Count; ++i) {
            // Each content differs in length by 1000 bytes and in seed, so results swapped between
            // threads would fail the checks.
            contents[i] = randomBytes(3 * Cipher::BlockSize + 1000 * i, 20 + i);
            sealed[i] = Cipher::encryptFile(contents[i], *key);
            QCOMPARE(sealed[i].error, Cipher::Error::None);
        }
        std::array<Cipher::Output, Count> opened;
        std::array<QByteArray, Count> digests;
        {
            std::vector<std::thread> threads;
            for (int i = 0; i < Count; ++i) {
                // Each thread writes only to its own index of opened and digests, and all threads
                // are joined before those arrays are read.
                threads.emplace_back([&, i] {
                    opened[i] = Cipher::decryptFile(sealed[i].bytes, Password);
                    QBuffer in(&contents[i]);
                    in.open(QIODevice::ReadOnly);
                    qint64 size = 0;
                    // A failed hash clears the digest, so the comparison against md5 below fails.
                    if (Cipher::Image::hash(in, digests[i], size) != Cipher::Error::None)
                        digests[i].clear();
                });
            }
            for (std::thread &thread : threads)
                thread.join();
        }
        for (int i = 0; i < Count; ++i) {
            QCOMPARE(opened[i].error, Cipher::Error::None);
            QVERIFY(opened[i].bytes == contents[i]);
            QCOMPARE(digests[i], Cipher::Image::md5(contents[i]));
        }
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_Cipher)
#include "tst_cipher.moc"
