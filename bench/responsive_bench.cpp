// Encrypts and decrypts one file in place, in turns: by the direct call
// (FileCrypt, as crypto_bench does) and through the file encryption screen,
// whose worker does the work while the window's thread runs a 10 ms timer.
// Reports, for each, the time with the key derivation counted apart, the
// MB/s without it, and for the screen the longest gap between two ticks of
// the timer, over the whole run and during the key derivation alone.
//
//   responsive_bench <file> [--runs N] [--low-kdf] [--screen-only]
//
// --low-kdf writes files with the cheapest key derivation; --screen-only
// leaves the direct calls out (to look at the window). One line per run:
//   <what> <bytes> <seconds> <kdf seconds> <MB/s without kdf> <longest gap ms> <longest gap in kdf ms>
//   <peak RSS KiB> <processor seconds>
// (the gaps are 0 for the direct call, which has no timer). The processor
// seconds are those of every thread of the process, the window's included:
// on a busy machine they tell the cost of the two ways better than MB/s.
#include "app/program.h"
#include "app/screens.h"
#include "cardsafe/gui/confirmpassword.h"
#include "cardsafe/gui/fileencryptionwindow.h"
#include "crypto/logic/cipher.h"
#include "crypto/logic/filecrypt.h"
#include "platform/gui/controls.h"
#include "platform/gui/messagebox.h"
#include "shell/gui/app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <optional>

namespace {

const QString Password = QStringLiteral("correct horse battery staple");

// The key derivation, timed, and whether one is under way.
std::atomic<qint64> g_kdfNanoseconds{0};
std::atomic<bool> g_inKdf{false};

struct Figures {
    double seconds = 0;
    double kdf = 0;
    double longestGap = 0;      // ms
    double longestGapInKdf = 0; // ms
    double processor = 0;       // s, all threads
    bool ok = false;
};

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void print(const char *what, qint64 bytes, const Figures &f)
{
    std::printf("%s %lld %.3f %.3f %.1f %.1f %.1f %ld %.3f\n", what, static_cast<long long>(bytes), f.seconds, f.kdf,
                double(bytes) / 1e6 / (f.seconds - f.kdf), f.longestGap, f.longestGapInKdf, peakKiB(), f.processor);
    std::fflush(stdout);
}

Figures direct(bool encrypt, const QString &path)
{
    g_kdfNanoseconds = 0;
    const double processor = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    const FileCrypt::Outcome outcome = encrypt ? FileCrypt::encrypt(path, Password)
                                               : FileCrypt::decrypt(path, Password);
    Figures f;
    f.seconds = double(timer.nsecsElapsed()) / 1e9;
    f.processor = processorSeconds() - processor;
    f.kdf = double(g_kdfNanoseconds.load()) / 1e9;
    f.ok = outcome.replaced();
    if (!f.ok)
        std::fprintf(stderr, "direct call failed: %s\n", qPrintable(outcome.error));
    return f;
}

// Presses the screen's command and lets the event loop run, with a 10 ms
// timer beside it, until the run has ended.
Figures throughScreen(FileEncryptionWindow &screen, bool encrypt, const QString &path)
{
    g_kdfNanoseconds = 0;
    Figures f;
    QElapsedTimer clock;
    qint64 lastTick = -1;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0) {
            const double gap = double(now - lastTick) / 1e6;
            f.longestGap = std::max(f.longestGap, gap);
            if (g_inKdf.load())
                f.longestGapInKdf = std::max(f.longestGapInKdf, gap);
        }
        lastTick = now;
    });
    QEventLoop loop;
    QObject::connect(&screen, &FileEncryptionWindow::runEnded, &loop, &QEventLoop::quit);
    const QString complete = encrypt ? QStringLiteral("File encryption complete!")
                                     : QStringLiteral("File decryption complete!");

    double processor = 0;
    QTimer::singleShot(0, &screen, [&] {
        processor = processorSeconds();
        clock.start();
        ticker.start();
        lastTick = clock.nsecsElapsed();
        encrypt ? screen.encryptFile() : screen.decryptFile();
    });
    loop.exec();
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    f.processor = processorSeconds() - processor;
    ticker.stop();
    f.kdf = double(g_kdfNanoseconds.load()) / 1e9;
    const auto *message = screen.findChild<QLabel *>(QStringLiteral("lblMessage"));
    f.ok = message && message->text() == complete;
    if (!f.ok)
        std::fprintf(stderr, "the screen did not complete: %s\n", message ? qPrintable(message->text()) : "");
    Q_UNUSED(path);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Program::prepare(application);
    const QStringList args = application.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: responsive_bench <file> [--runs N] [--low-kdf] [--screen-only]\n");
        return 2;
    }
    const QString path = args[1];
    int runs = 1;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    if (args.contains(QStringLiteral("--low-kdf")))
        Cipher::setWriteParamsForTesting(Cipher::LowestParams);
    Cipher::setKdfForTesting([](unsigned char *out, std::size_t size, QByteArrayView password, QByteArrayView salt,
                                const Cipher::KdfParams &params) {
        g_inKdf = true;
        QElapsedTimer timer;
        timer.start();
        const Cipher::Error e = Cipher::argon2id(out, size, password, salt, params);
        g_kdfNanoseconds += timer.nsecsElapsed();
        g_inKdf = false;
        return e;
    });
    // A box would stop the run: say it instead.
    MessageBox::setHandler([](const MessageBox::Request &request) {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return MessageBox::Answer::No;
    });

    // The password typed again before each encryption, without a window.
    ConfirmPassword::setHandler([](QWidget *) { return std::optional<QString>(Password); });

    App app;
    app.show(ScreenId::FileEncryption);
    auto *screen = app.find<FileEncryptionWindow>();
    screen->setFileName(path);
    screen->findChild<TextBox *>(QStringLiteral("txtPassword"))->setText(Password);
    // Shown and painted before the first run, as the user sees it.
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    // MB/s count the plain content.
    const qint64 bytes = QFileInfo(path).size();
    const bool screenOnly = args.contains(QStringLiteral("--screen-only"));
    for (int run = 0; run < runs; ++run) {
        Figures f;
        if (!screenOnly) {
            if (!(f = direct(true, path)).ok)
                return 1;
            print("direct-encrypt", bytes, f);
            if (!(f = direct(false, path)).ok)
                return 1;
            print("direct-decrypt", bytes, f);
        }
        if (!(f = throughScreen(*screen, true, path)).ok)
            return 1;
        print("screen-encrypt", bytes, f);
        if (!(f = throughScreen(*screen, false, path)).ok)
            return 1;
        print("screen-decrypt", bytes, f);
    }
    return 0;
}
