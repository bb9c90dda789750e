// Encrypts or decrypts one file in place, as the file encryption screen
// does, and reports how long it took with the key derivation counted apart,
// and the peak resident memory of the process.
//
//   crypto_bench encrypt|decrypt <file> [--low-kdf]
//
// --low-kdf writes files with the cheapest key derivation, so the peak
// memory shows what the streaming itself needs. Prints one line:
//   <op> <bytes> <seconds> <kdf seconds> <MB/s without kdf> <peak RSS KiB>
#include "crypto/logic/cipher.h"
#include "crypto/logic/filecrypt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3 || (args[1] != u"encrypt" && args[1] != u"decrypt")) {
        std::fprintf(stderr, "usage: crypto_bench encrypt|decrypt <file> [--low-kdf]\n");
        return 2;
    }
    const bool encrypt = args[1] == u"encrypt";
    const QString path = args[2];
    if (args.contains(QStringLiteral("--low-kdf")))
        Cipher::setWriteParamsForTesting(Cipher::LowestParams);

    qint64 kdfNanoseconds = 0;
    Cipher::setKdfForTesting([&](unsigned char *out, std::size_t size, QByteArrayView password, QByteArrayView salt,
                                 const Cipher::KdfParams &params) {
        QElapsedTimer timer;
        timer.start();
        const Cipher::Error e = Cipher::argon2id(out, size, password, salt, params);
        kdfNanoseconds += timer.nsecsElapsed();
        return e;
    });
    // MB/s count the plain content: the file before encryption, after decryption.
    const qint64 sizeBefore = QFileInfo(path).size();
    const QString password = QStringLiteral("correct horse battery staple");
    QElapsedTimer timer;
    timer.start();
    const FileCrypt::Outcome outcome = encrypt ? FileCrypt::encrypt(path, password)
                                               : FileCrypt::decrypt(path, password);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!outcome.replaced()) {
        for (const EncryptionService::Failure &failure : outcome.failures)
            std::fprintf(stderr, "%s: %s\n", qPrintable(failure.title), qPrintable(failure.text));
        std::fprintf(stderr, "failed: %s\n", qPrintable(outcome.error));
        return 1;
    }
    const qint64 bytes = encrypt ? sizeBefore : QFileInfo(path).size();
    const double kdf = double(kdfNanoseconds) / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %lld %.3f %.3f %.1f %ld\n", encrypt ? "encrypt" : "decrypt", static_cast<long long>(bytes), seconds,
                kdf, double(bytes) / 1e6 / (seconds - kdf), usage.ru_maxrss);
    return 0;
}
