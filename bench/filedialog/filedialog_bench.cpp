// Memory across file dialogs: the register's File, "Open" is chosen and its
// real dialog cancelled with Esc once it has listed the documents folder
// (forty pages) and stood on screen a while, again and again, as a user
// looking for a page would. Prints, after a warm-up of 50 dialogs and after
// the cycles, the resident memory and the heap in use, in KiB:
//
//   cycles <n>
//   rss-before <KiB>
//   rss-after <KiB>
//   rss-growth <KiB> (<bytes per cycle>)
//   heap-before <KiB>
//   heap-after <KiB>
//
// Usage: filedialog_bench [cycles] [milliseconds on screen] (default 1000
// and 200). Needs a display (bench/filedialog.sh runs it under Xvfb).
#include "app/program.h"
#include "app/screens.h"
#include "platform/gui/filedialog.h"
#include "register/gui/registerpage.h"
#include "shell/gui/app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// What the program's objects hold on the heap, without the memory the
// allocator keeps for later.
qint64 heapInUseKiB()
{
    return qint64(mallinfo2().uordblks / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Program::prepare(application);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int dwell = argc > 2 ? std::atoi(argv[2]) : 200;

    // Pages to list, as a user's folder has them.
    const QDir documents(CommonDialog::documentsFolder());
    for (int i = 1; i <= 40; ++i) {
        QFile page(documents.filePath(QStringLiteral("OldPage%1.cbk").arg(i)));
        if (!page.open(QIODevice::WriteOnly) || page.write("{}\n") != 3) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(page.fileName()));
            return 1;
        }
    }

    App app;
    app.show(ScreenId::Register);
    auto *page = app.find<RegisterPage>();
    if (!page) {
        std::fprintf(stderr, "no register\n");
        return 1;
    }

    // Presses Esc in each dialog once it has listed the folder and stood
    // on screen for the dwell time.
    int cancelled = 0;
    QPointer<QFileDialog> seen;
    QElapsedTimer shown;
    QTimer canceller;
    canceller.setInterval(2);
    QObject::connect(&canceller, &QTimer::timeout, &canceller, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (dialog != seen) {
            seen = dialog;
            shown.start();
        }
        const auto *model = dialog->findChild<QFileSystemModel *>();
        const bool listed = model && model->rowCount(model->index(dialog->directory().absolutePath())) >= 40;
        if ((!listed && shown.elapsed() < 2000) || shown.elapsed() < dwell)
            return;
        QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        QApplication::sendEvent(focus, &release);
        ++cancelled;
        seen = nullptr;
    });
    canceller.start();

    const auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            page->openPage();
            QCoreApplication::processEvents();
        }
    };
    // Caches fill up in the first dialogs (fonts, the folder's listing);
    // only what grows after them counts.
    const int warmUp = 50;
    run(warmUp);
    const qint64 rssBefore = residentKiB();
    const qint64 heapBefore = heapInUseKiB();
    run(cycles);
    const qint64 rssAfter = residentKiB();
    const qint64 heapAfter = heapInUseKiB();
    if (cancelled != warmUp + cycles) {
        std::fprintf(stderr, "%d dialogs cancelled of %d\n", cancelled, warmUp + cycles);
        return 1;
    }
    std::printf("cycles %d\nrss-before %lld\nrss-after %lld\nrss-growth %lld (%lld bytes per cycle)\n"
                "heap-before %lld\nheap-after %lld\n",
                cycles, static_cast<long long>(rssBefore), static_cast<long long>(rssAfter),
                static_cast<long long>(rssAfter - rssBefore),
                static_cast<long long>((rssAfter - rssBefore) * 1024 / (cycles > 0 ? cycles : 1)),
                static_cast<long long>(heapBefore), static_cast<long long>(heapAfter));
    return 0;
}
