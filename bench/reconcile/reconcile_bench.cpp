// The reconciliation on a book of 100 full pages (3,100 lines), under a real
// display:
//
//   open     from File, "&Reconcile..." to the window shown with the book
//            read and listed (every page read from disk);
//   tick     one tick with about 3,000 lines listed, until the difference
//            shows the new figure;
//
// Prints one line per measure: <name> <median ms> <best ms>.
#include "app/program.h"
#include "app/screens.h"
#include "platform/gui/filedialog.h"
#include "platform/logic/clock.h"
#include "register/gui/reconcilewindow.h"
#include "register/logic/linemap.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

RegisterFile::Texts fullPage(int pageNumber)
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("10000");
    const QDate start = QDate(2020, 1, 1).addDays(pageNumber * 31);
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        texts[LineMap::cell(line, LineMap::Check)] = QString::number(1000 + pageNumber * 31 + line);
        texts[LineMap::cell(line, LineMap::Date)] = start.addDays(line).toString(QStringLiteral("M/d/yy"));
        texts[LineMap::cell(line, LineMap::Description)] = QStringLiteral("Grocery store %1").arg(line);
        texts[LineMap::cell(line, LineMap::Payment)] = QString::number(10.25 + line, 'f', 2);
        texts[LineMap::cell(line, LineMap::Sign)] = QStringLiteral("-");
    }
    return texts;
}

// Takes the times by value and sorts them. Prints the element at size/2 as the median and the
// smallest as the best: with 11 opens that median is the sixth, with 231 ticks the 116th.
void report(const char *name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%s %.2f %.2f\n", name, times[times.size() / 2], times.front());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Program::prepare(application);
    // A fixed locale and a fixed today, so the pages' dates read the same on any machine and any
    // day.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setToday(QDate(2029, 12, 31));
    const QDir folder(CommonDialog::documentsFolder());
    // Writes Page000.cbk to Page099.cbk into the documents folder (7 is padded to "007"). The
    // first page that cannot be saved ends the program with 1.
    for (int p = 0; p < 100; ++p) {
        if (!RegisterFile::save(folder.filePath(QStringLiteral("Page%1.cbk").arg(p, 3, 10, QLatin1Char('0'))),
                                fullPage(p))
                 .result) {
            std::fprintf(stderr, "cannot write the book\n");
            return 1;
        }
    }
    App app;
    RegisterLink link;
    // Reports page 0, with its path and texts, as the page on screen.
    link.onScreen = [&folder] {
        return Book::OnScreen{folder.filePath(QStringLiteral("Page000.cbk")), fullPage(0), {}};
    };

    std::vector<double> opens, ticks;
    // Eleven runs, each opening the window afresh. The open is timed from show() until the book is
    // listed, then 21 ticks are timed in that window.
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer timer;
        timer.start();
        app.show(ScreenId::Reconcile);
        auto *window = app.find<ReconcileWindow>();
        window->setRegisterLink(link);
        window->startWith(QDate(), Cents::fromCents(0));
        // The book is read beside the window: shown once it is listed.
        while (window->isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // One more pass over pending events, so that what the end of the reading posted is handled
        // within the time.
        QCoreApplication::processEvents();
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);

        auto *list = window->findChild<QTreeView *>(QStringLiteral("lstLines"));
        auto *difference = window->findChild<QLabel *>(QStringLiteral("lblDifference"));
        // The count goes to stderr, and only once, leaving stdout to the measures.
        if (run == 0)
            std::fprintf(stderr, "%d lines listed\n", list->model()->rowCount());
        // Rows 0, 100, ..., 2000, so each tick falls on another line. The space goes straight to
        // the list, then the events it posted are run, and both fall inside the timed span. A
        // difference left unchanged is reported but still counted.
        for (int i = 0; i < 21; ++i) {
            list->setCurrentIndex(list->model()->index(i * 100, 0));
            const QString before = difference->text();
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            timer.restart();
            QCoreApplication::sendEvent(list, &space);
            QCoreApplication::processEvents();
            ticks.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (difference->text() == before)
                std::fprintf(stderr, "the difference did not change\n");
        }
        // Unloaded so the next run opens the window and reads the book anew.
        app.unload(ScreenId::Reconcile);
        QCoreApplication::processEvents();
    }
    report("open", opens);
    report("tick", ticks);
    return 0;
}
