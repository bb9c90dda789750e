// How long the everyday interactions take, in the real program under a real
// display:
//
//   ok-to-register  from the login's OK to the register painted, with a full
//                   working page (Currentpage.cbk) opened at start-up;
//   page-save       writing a full register page file (the register's Save
//                   As after the dialog);
//   page-open       reading a full page file into the register's cells, with
//                   every cell's change rule (the register's Open after the
//                   dialog);
//   sheet-picture   recording the booklet sheet's print image (the picture
//                   handed to the printer).
//
// Prints one line per measure: <name> <milliseconds>. The first is measured
// once per process (bench/interaction.sh starts it several times); the
// others are the median of their repeats.
#include "platform/filedialog.h"
#include "platform/printing.h"
#include "register/linemap.h"
#include "register/registerfile.h"
#include "register/registerpage.h"
#include "shell/app.h"
#include "shell/loginwindow.h"
#include "shell/program.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPicture>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A page as a careful user keeps it: every line used.
RegisterFile::Texts fullPage()
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("1000");
    double balance = 1000;
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        const double amount = 10.25 * line;
        balance -= amount;
        texts[LineMap::cell(line, LineMap::Check)] = QString::number(1000 + line);
        texts[LineMap::cell(line, LineMap::Date)] = QStringLiteral("12/%1/2026").arg(line, 2, 10, QLatin1Char('0'));
        texts[LineMap::cell(line, LineMap::Description)] = QStringLiteral("Power & Light Company account 4471-%1").arg(line);
        texts[LineMap::cell(line, LineMap::Payment)] = QString::number(amount);
        texts[LineMap::cell(line, LineMap::Sign)] = QStringLiteral("-");
        texts[LineMap::cell(line, LineMap::Balance)] = QString::number(balance);
    }
    return texts;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> double medianMs(int runs, F &&f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// Notes the first paint of any widget inside the register once armed.
class FirstPaint : public QObject
{
public:
    QElapsedTimer timer;
    bool armed = false;
    double ms = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && ms < 0 && event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            App *app = App::current();
            QWidget *page = app ? app->find(ScreenId::Register) : nullptr;
            if (widget && page && (widget == page || page->isAncestorOf(widget))) {
                armed = false;
                // The window's whole repaint runs in this one pass; a zero
                // timer fires once it is on screen.
                QTimer::singleShot(0, this, [this] { ms = double(timer.nsecsElapsed()) / 1e6; });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Program::prepare(application);
    const QString folder = CommonDialog::documentsFolder();
    const QString working = QDir(folder).filePath(QStringLiteral("Currentpage.cbk"));
    if (!RegisterFile::save(working, fullPage()).result) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(working));
        return 1;
    }

    App app;
    FirstPaint paint;
    application.installEventFilter(&paint);
    app.start();
    auto *login = app.find<LoginWindow>();
    if (!login) {
        std::fprintf(stderr, "no login screen\n");
        return 1;
    }
    login->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    paint.armed = true;
    paint.timer.start();
    login->findChild<QAbstractButton *>(QStringLiteral("cmdOK"))->click();
    while (paint.ms < 0 && paint.timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("ok-to-register %.2f\n", paint.ms);

    auto *page = app.find<RegisterPage>();
    if (!page || page->cellText(LineMap::LastBalance).isEmpty()) {
        std::fprintf(stderr, "the working page was not opened\n");
        return 1;
    }
    const QString copy = QDir(folder).filePath(QStringLiteral("Bench.cbk"));
    RegisterFile::Texts texts;
    for (int n = 1; n <= LineMap::CellCount; ++n)
        texts[n] = page->cellText(n);
    std::printf("page-save %.3f\n", medianMs(51, [&] { RegisterFile::save(copy, texts); }));
    std::printf("page-open %.3f\n", medianMs(51, [&] {
                    const RegisterFile::Loaded loaded = RegisterFile::load(copy);
                    for (int n = 1; n <= LineMap::CellCount; ++n)
                        page->setCellText(n, loaded.texts[n]);
                }));

    app.show(ScreenId::ShadedSheet);
    QWidget *sheet = app.find(ScreenId::ShadedSheet);
    QCoreApplication::processEvents();
    std::printf("sheet-picture %.3f\n", medianMs(21, [&] { Printing::picture(sheet); }));
    return 0;
}
