// How the login answers while it checks a password: a 10 ms timer runs on
// the window's thread from "OK" until the answer, and the longest gap
// between two of its ticks is the longest the window could not paint. Then
// the same for the register's first showing, which follows a good password
// on the same thread, and, for comparison, the gap the same check makes
// when it runs on the window's thread itself.
//
//   login_bench [--runs N]
//
// It stores a password in the settings of the user it runs as: run it
// through bench/login.sh, which gives it a home of its own.
#include "app/program.h"
#include "app/screens.h"
#include "platform/gui/controls.h"
#include "platform/gui/messagebox.h"
#include "register/gui/registerpage.h"
#include "shell/gui/app.h"
#include "shell/gui/loginwindow.h"
#include "shell/logic/passwordstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString Password = QStringLiteral("correct horse battery staple");

// Runs the event loop with a 10 ms timer beside it from start() until
// done() holds; the longest gap between ticks, and the whole time, in ms.
struct Gaps {
    double longest = 0;
    double total = 0;
};

Gaps watch(const std::function<void()> &start, const std::function<bool()> &done)
{
    Gaps g;
    QElapsedTimer clock;
    qint64 last = -1;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        g.longest = std::max(g.longest, double(now - last) / 1e6);
        last = now;
        if (done())
            loop.quit();
    });
    QTimer::singleShot(0, &ticker, [&] {
        clock.start();
        last = clock.nsecsElapsed();
        ticker.start();
        start();
        // What start() itself held the thread for counts as a gap too.
        const qint64 now = clock.nsecsElapsed();
        g.longest = std::max(g.longest, double(now - last) / 1e6);
        last = now;
        if (done())
            loop.quit();
    });
    loop.exec();
    g.total = double(clock.nsecsElapsed()) / 1e6;
    return g;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Program::prepare(application);
    const QStringList args = application.arguments();
    int runs = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    MessageBox::setHandler([](const MessageBox::Request &request) {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return MessageBox::Answer::Ok;
    });
    if (!PasswordStore().save(Password)) {
        std::fprintf(stderr, "the password could not be stored\n");
        return 1;
    }

    std::printf("%-22s %12s %12s\n", "what", "longest gap", "whole");
    for (int run = 0; run < runs; ++run) {
        auto app = std::make_unique<App>();
        // The register that a good password shows is timed apart below.
        app->setFactory([](ScreenId id) { return id == ScreenId::Register ? nullptr : ScreenList::create(id); });
        app->start();
        auto *login = app->find<LoginWindow>();
        login->findChild<TextBox *>(QStringLiteral("txtPassword"))->setText(Password);
        settle(300); // shown and painted, as the user sees it
        auto *ok = login->findChild<QPushButton *>(QStringLiteral("cmdOK"));

        // From "OK" until the answer; the register is not yet there.
        bool answered = false;
        QObject::connect(
            login, &LoginWindow::passwordAccepted, login, [&answered] { answered = true; }, Qt::DirectConnection);
        const Gaps check = watch([ok] { ok->click(); }, [login] { return !login->isChecking(); });
        if (!answered) {
            std::fprintf(stderr, "the password was refused\n");
            return 1;
        }
        std::printf("%-22s %9.1f ms %9.1f ms\n", "check beside window", check.longest, check.total);

        // The same check on the window's thread, as it was made before.
        const Gaps inline_ = watch(
            [] {
                PasswordStore store;
                if (!store.verify(Password))
                    std::fprintf(stderr, "the password was refused\n");
            },
            [] { return true; });
        std::printf("%-22s %9.1f ms %9.1f ms\n", "check on window thread", inline_.longest, inline_.total);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The register's first showing, which a good login ends with (it is on
    // the window's thread by nature: it builds the page's controls).
    for (int run = 0; run < runs; ++run) {
        auto app = std::make_unique<App>();
        const Gaps shown = watch(
            [&app] {
                app->show(ScreenId::Register);
                app->find<RegisterPage>()->openWorkingPage();
            },
            [] { return true; });
        std::printf("%-22s %9.1f ms %9.1f ms\n", "register shown", shown.longest, shown.total);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}
