#include "shell/gui/loginwindow.h"

#include "platform/gui/controls.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/logic/passwordstore.h"
#include "shell/logic/passwordtexts.h"

#include <QFutureWatcher>
#include <QtConcurrentRun>

#include <mutex>

const QString LoginWindow::AlreadyRunningText = QStringLiteral("This Program is already Running !");
const QString LoginWindow::AlreadyRunningTitle = QStringLiteral("Rozovad[]");
const QString LoginWindow::InvalidPasswordText = PasswordTexts::Invalid;
const QString LoginWindow::ErrorTitle = PasswordTexts::ErrorTitle;
const QString LoginWindow::LockProblemText = QStringLiteral(
    "Vantrel cannot make sure that it is not running already, so it does not start.\n\n");

// What the window hands the check and the check answers, under a plain
// mutex: the future only tells when the check has ended (and its own
// hand-over, inside Qt, is not seen by checking tools).
struct LoginWindow::Check {
    std::mutex lock;
    QString typed;
    bool good = false;
    QString unreadable;

    // On the pool's thread: sets the answer. A check that throws refuses,
    // as a wrong password does.
    void run()
    {
        QString password;
        {
            const std::lock_guard<std::mutex> hold(lock);
            password = typed;
        }
        PasswordStore::Verdict verdict;
        try {
            verdict = PasswordStore().verify(password);
        } catch (...) {
            // The verdict stays a refusal.
        }
        const std::lock_guard<std::mutex> hold(lock);
        good = verdict.accepted;
        unreadable = verdict.unreadable;
    }
};

LoginWindow::LoginWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(QStringLiteral("Vantrel Register  Login"));
    centreWindow(4380, 2430);

    auto *label1 = new Label(
        QStringLiteral("If you don't want to use the password feature, don't type  anything and click OK"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    Twips::place(label1, 195, 60, 3945, 495);

    auto *label2 = new Label(QStringLiteral("If you do want to use the password feature, Click Change/Set Password "),
                             this);
    label2->setObjectName(QStringLiteral("Label2"));
    Twips::place(label2, 150, 585, 3945, 495);

    auto *lblLabels = new Label(QStringLiteral("&Password:"), this);
    lblLabels->setObjectName(QStringLiteral("lblLabels"));
    Twips::place(lblLabels, 240, 1395, 1080, 255);

    m_txtPassword = new TextBox(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setPasswordChar(QLatin1Char('*'));
    Twips::place(m_txtPassword, 1455, 1275, 2565, 345);
    lblLabels->setBuddy(m_txtPassword);

    auto *cmdOK = new CommandButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    Twips::place(cmdOK, 240, 1860, 1140, 495);

    auto *cmdCancel = new CommandButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Twips::place(cmdCancel, 1575, 1830, 1140, 525);

    auto *cmdChangePass = new CommandButton(QStringLiteral("Change/Set  Password"), this);
    cmdChangePass->setObjectName(QStringLiteral("cmdChangePass"));
    Twips::place(cmdChangePass, 2895, 1785, 1140, 585);

    // No default and no cancel button: Enter and Esc press nothing here.
    connect(cmdOK, &QPushButton::clicked, this, &LoginWindow::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &LoginWindow::cancel);
    connect(cmdChangePass, &QPushButton::clicked, this, &LoginWindow::changePassword);

    m_check = std::make_unique<Check>();
    m_watcher = new QFutureWatcher<void>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &LoginWindow::checked);
}

// The check still under way ends before the window goes (it takes most of
// a second); its answer is dropped with the watcher.
LoginWindow::~LoginWindow()
{
    m_watcher->waitForFinished();
}

void LoginWindow::onActivate()
{
    m_txtPassword->setFocus(Qt::OtherFocusReason);
    if (app().anotherCopyRunning()) {
        MessageBox::show(this, AlreadyRunningText, AlreadyRunningTitle, MessageBox::Icon::Critical);
        app().endProgram();
        return;
    }
    if (!app().lockProblem().isEmpty()) {
        MessageBox::show(this, LockProblemText + app().lockProblem(), MessageBox::appTitle(),
                         MessageBox::Icon::Critical);
        app().endProgram();
        return;
    }
    m_txtPassword->clear();
}

void LoginWindow::onUnload()
{
    if (!m_loginSucceeded)
        app().endProgram();
}

void LoginWindow::ok()
{
    // The hash takes most of a second: it runs beside the window, which
    // keeps painting. A second OK meanwhile adds nothing.
    if (isChecking())
        return;
    {
        const std::lock_guard<std::mutex> hold(m_check->lock);
        m_check->typed = m_txtPassword->text();
    }
    m_checking = true;
    setCursor(Qt::BusyCursor);
    m_watcher->setFuture(QtConcurrent::run([check = m_check.get()] { check->run(); }));
}

void LoginWindow::checked()
{
    bool good = false;
    QString unreadable;
    {
        const std::lock_guard<std::mutex> hold(m_check->lock);
        good = m_check->good;
        unreadable = m_check->unreadable;
        m_check->typed.clear();
    }
    m_checking = false;
    unsetCursor();
    answered(good, unreadable);
}

void LoginWindow::answered(bool good, const QString &unreadable)
{
    if (!good) {
        // Settings that cannot be read are named; a wrong password is not.
        MessageBox::show(this, unreadable.isEmpty() ? InvalidPasswordText : unreadable, ErrorTitle,
                         MessageBox::Icon::Critical);
        m_txtPassword->setFocus(Qt::OtherFocusReason);
        m_txtPassword->selectAll();
        m_txtPassword->clear();
        return;
    }
    m_loginSucceeded = true;
    m_txtPassword->clear();
    Q_EMIT passwordAccepted();
    app().hide(id());
}

void LoginWindow::cancel()
{
    m_loginSucceeded = false;
}

void LoginWindow::changePassword()
{
    // Not while a check runs: its answer would open the register behind the
    // change screen.
    if (isChecking())
        return;
    app().hide(id());
    Q_EMIT changePasswordRequested();
}
