// The content digest: the RFC's own examples, and agreement with Qt's MD5
// wherever the padding or the buffering could go wrong.
#include "support/cryptotesting.h"

#include "crypto/logic/md5.h"

#include <QCryptographicHash>
#include <QTest>

class tst_Md5 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a message with its expected digest as lowercase hex, because the test
    // compares against the output of toHex.
    void rfcExamples_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QByteArray("message digest")
                                        << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                  << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("letters and digits")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
            << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("eighty digits") << QByteArray("1234567890").repeated(8)
                                       << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void rfcExamples()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        // Md5::hash returns the raw 16 bytes, and toHex turns them into the lowercase hex of the
        // table.
        QCOMPARE(Md5::hash(message).toHex(), digest);
    }

    // Every length around the padding's turning points (55, 56, 64, 119,
    // 120, ...), given whole and in uneven pieces, gives Qt's digest; the
    // same object starts afresh after each result.
    void agreesWithQtAtEveryLength()
    {
        // 300 bytes give lengths past four 64-byte blocks, so several padding turning points are
        // reached.
        const QByteArray data = CryptoTesting::randomBytes(300, 7);
        // One object serves every length and piece size, so each result() must leave it empty; a
        // leftover byte would spoil every later comparison.
        Md5 md5;
        for (qsizetype length = 0; length <= data.size(); ++length) {
            const QByteArrayView message(data.constData(), length);
            const QByteArray expected = QCryptographicHash::hash(message, QCryptographicHash::Md5);
            QCOMPARE(Md5::hash(message), expected);
            // A piece of 63 or 65 bytes straddles the 64-byte block edge, and 7 almost never lands
            // on it; for length 130 in pieces of 65, the second piece starts one byte into the
            // second block.
            for (qsizetype piece : {1, 7, 63, 65}) {
                // The last piece is cut short by min: length 10 in pieces of 7 gives 7 bytes, then
                // 3. Length 0 adds nothing, so result() must give the empty digest.
                for (qsizetype at = 0; at < length; at += piece)
                    md5.addData(message.sliced(at, std::min(piece, length - at)));
                QVERIFY2(md5.result() == expected,
                         qPrintable(QStringLiteral("length %1 in pieces of %2").arg(length).arg(piece)));
            }
        }
    }

    void severalMegabytes()
    {
        // 3 MiB is a whole number of 64-byte blocks; the extra 5 bytes leave a partial final
        // block.
        const QByteArray data = CryptoTesting::randomBytes(3 * 1024 * 1024 + 5, 11);
        QCOMPARE(Md5::hash(data), QCryptographicHash::hash(data, QCryptographicHash::Md5));
    }
};

QTEST_GUILESS_MAIN(tst_Md5)
#include "tst_md5.moc"
