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
//   keystroke       a digit typed into a payment cell of a full page until
//                   its line's balance is painted;
//   undo-clear      the undo of "Clear All" on a full page until the page
//                   is painted;
//   recovery-write  writing a full page's recovery copy (done a second after
//                   a change, never on a keystroke's path);
//   sheet-picture   recording the booklet sheet's print image (the picture
//                   handed to the printer).
//
// Prints one line per measure: <name> <milliseconds>. The first is measured
// once per process (bench/interaction.sh starts it several times); the
// others are the median of their repeats.
#include "app/program.h"
#include "app/screens.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/printing.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"
#include "register/logic/recovery.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/loginwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPicture>
#include <QTimer>
#include <QUndoStack>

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
        texts[LineMap::cell(line, LineMap::Description)]
            = QStringLiteral("Power & Light Company account 4471-%1").arg(line);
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

// Notes the first paint of a widget inside the register (or of `only`,
// when set) once armed.
class FirstPaint : public QObject
{
public:
    QElapsedTimer timer;
    bool armed = false;
    double ms = -1;
    QWidget *only = nullptr;

    void arm(QWidget *widget = nullptr)
    {
        only = widget;
        ms = -1;
        armed = true;
        timer.start();
    }
    // Runs the event loop until the paint is seen.
    double wait()
    {
        while (ms < 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return ms;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && ms < 0 && event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            App *app = App::current();
            QWidget *page = app ? app->find(ScreenId::Register) : nullptr;
            const bool inside = only ? widget == only
                                     : widget && page && (widget == page || page->isAncestorOf(widget));
            if (inside) {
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

    paint.arm();
    login->findChild<QAbstractButton *>(QStringLiteral("cmdOK"))->click();
    std::printf("ok-to-register %.2f\n", paint.wait());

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

    // The full page's save prompt would open a dialog in the middle of the
    // measures: it is answered at once.
    CommonDialog::setHandler([](const CommonDialog::Request &) { return CommonDialog::Reply{}; });

    // One keystroke in line 20's payment, until its balance is on screen.
    QWidget *payment = page->cell(LineMap::cell(20, LineMap::Payment));
    QWidget *balance = page->cell(LineMap::cell(20, LineMap::Balance));
    payment->setFocus();
    QCoreApplication::processEvents();
    std::vector<double> keystrokes;
    for (int i = 0; i < 51; ++i) {
        const QString digit = QString::number(i % 10);
        paint.arm(balance);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + i % 10, Qt::NoModifier, digit);
        QCoreApplication::sendEvent(payment, &press);
        keystrokes.push_back(paint.wait());
    }
    std::printf("keystroke %.3f\n", median(keystrokes));

    // The undo of "Clear All" on a full page, until it is painted.
    std::vector<double> undos;
    for (int i = 0; i < 21; ++i) {
        page->clearPage();
        QCoreApplication::processEvents();
        paint.arm();
        page->history().undo();
        undos.push_back(paint.wait());
    }
    std::printf("undo-clear %.3f\n", median(undos));

    const QString copyOf = QDir(folder).filePath(QStringLiteral("Recovered.cbk"));
    QString copyPath;
    std::printf("recovery-write %.3f\n", medianMs(51, [&] {
                    copyPath = Recovery::write(copyPath, copyOf, page->model().texts(), page->model().marks()).path;
                }));

    app.show(ScreenId::ShadedSheet);
    QWidget *sheet = app.find(ScreenId::ShadedSheet);
    QCoreApplication::processEvents();
    std::printf("sheet-picture %.3f\n", medianMs(21, [&] { Printing::picture(sheet); }));
    return 0;
}
