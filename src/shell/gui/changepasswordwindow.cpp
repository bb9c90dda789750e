#include "shell/gui/changepasswordwindow.h"

#include "platform/gui/controls.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/logic/passwordstore.h"
#include "shell/logic/passwordtexts.h"

#include <QFutureWatcher>
#include <QtConcurrentRun>

#include <mutex>

const QString ChangePasswordWindow::MismatchText = PasswordTexts::Mismatch;

// What the window hands the work and the work answers, under a plain mutex:
// the future only tells when the work has ended (and its own hand-over,
// inside Qt, is not seen by checking tools).
struct ChangePasswordWindow::Work {
    std::mutex lock;
    QString current;
    QString wanted;
    bool match = false;
    bool good = false;
    QString unreadable;
    Result saved;

    // On the pool's thread: checks the current password, then stores the
    // new one when both boxes agree, and sets the answer. Work that throws
    // refuses and changes nothing it had not changed already.
    void run()
    {
        QString given;
        QString asked;
        bool same = false;
        {
            const std::lock_guard<std::mutex> hold(lock);
            given = current;
            asked = wanted;
            same = match;
        }
        PasswordStore::Verdict verdict;
        Result stored = Result::failure(QStringLiteral("The password could not be checked."));
        try {
            PasswordStore store;
            verdict = store.verify(given);
            if (verdict.accepted && same)
                stored = store.save(asked);
        } catch (...) {
            // What was found so far is told.
        }
        const std::lock_guard<std::mutex> hold(lock);
        good = verdict.accepted;
        unreadable = verdict.unreadable;
        saved = stored;
    }
};

ChangePasswordWindow::ChangePasswordWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(QStringLiteral("Change Password"));
    centreWindow(3045, 2100);

    auto *lblCurrent = new Label(QStringLiteral("Enter current password here."), this);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    Twips::place(lblCurrent, 360, 120, 2295, 255);
    lblCurrent->keepOnOneLine();

    m_txtCurrent = new TextBox(this);
    m_txtCurrent->setObjectName(QStringLiteral("txtCurrent"));
    Twips::place(m_txtCurrent, 360, 360, 2295, 285);

    auto *lblChange = new Label(QStringLiteral("Enter new password here twice."), this);
    lblChange->setObjectName(QStringLiteral("lblChange"));
    Twips::place(lblChange, 360, 720, 2295, 255);
    lblChange->keepOnOneLine();

    m_txtChange = new TextBox(this);
    m_txtChange->setObjectName(QStringLiteral("txtChange"));
    Twips::place(m_txtChange, 360, 960, 2295, 285);

    m_txtChange2 = new TextBox(this);
    m_txtChange2->setObjectName(QStringLiteral("txtChange2"));
    Twips::place(m_txtChange2, 360, 1320, 2295, 285);

    for (TextBox *box : {m_txtCurrent, m_txtChange, m_txtChange2})
        box->setPasswordChar(QLatin1Char('*'));
    m_txtCurrent->setAccessibleName(QStringLiteral("Current Password"));
    m_txtChange->setAccessibleName(QStringLiteral("New Password"));
    m_txtChange2->setAccessibleName(QStringLiteral("New Password Again"));

    auto *cmdChange = new CommandButton(QStringLiteral("Change"), this);
    cmdChange->setObjectName(QStringLiteral("cmdChange"));
    Twips::place(cmdChange, 360, 1680, 1095, 375);
    // Enter presses it, and it shows so.
    cmdChange->setDefault(true);
    setDefaultButton(cmdChange);

    auto *cmdCancel = new CommandButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Twips::place(cmdCancel, 1560, 1680, 1095, 375);

    connect(cmdChange, &QPushButton::clicked, this, &ChangePasswordWindow::change);
    connect(cmdCancel, &QPushButton::clicked, this, &ChangePasswordWindow::cancel);

    m_work = std::make_unique<Work>();
    m_watcher = new QFutureWatcher<void>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &ChangePasswordWindow::worked);
}

// Work still under way ends before the window goes; its answer is dropped
// with the watcher.
ChangePasswordWindow::~ChangePasswordWindow()
{
    m_watcher->waitForFinished();
}

void ChangePasswordWindow::emptyBoxes()
{
    m_txtCurrent->clear();
    m_txtChange->clear();
    m_txtChange2->clear();
}

void ChangePasswordWindow::onLoad()
{
    emptyBoxes();
}

void ChangePasswordWindow::onActivate()
{
    emptyBoxes();
    m_txtCurrent->setFocus(Qt::OtherFocusReason);
}

void ChangePasswordWindow::onUnload()
{
    // Closed before a change was made: back to the login, as "Cancel" does,
    // rather than leave the program running without a window.
    Q_EMIT closedUnchanged();
}

void ChangePasswordWindow::change()
{
    // Checking the current password and hashing the new one take a second
    // or more: they run beside the window, which keeps painting. A second
    // "Change" meanwhile adds nothing.
    if (isWorking())
        return;
    {
        const std::lock_guard<std::mutex> hold(m_work->lock);
        m_work->current = m_txtCurrent->text();
        m_work->wanted = m_txtChange->text();
        m_work->match = m_work->wanted == m_txtChange2->text();
    }
    m_working = true;
    setCursor(Qt::BusyCursor);
    m_watcher->setFuture(QtConcurrent::run([work = m_work.get()] { work->run(); }));
}

void ChangePasswordWindow::worked()
{
    bool good = false;
    QString unreadable;
    bool match = false;
    Result saved;
    {
        const std::lock_guard<std::mutex> hold(m_work->lock);
        good = m_work->good;
        unreadable = m_work->unreadable;
        match = m_work->match;
        saved = m_work->saved;
        m_work->current.clear();
        m_work->wanted.clear();
    }
    m_working = false;
    unsetCursor();
    answered(good, unreadable, match, saved);
}

void ChangePasswordWindow::answered(bool good, const QString &unreadable, bool match, const Result &saved)
{
    if (!good) {
        MessageBox::show(this, unreadable.isEmpty() ? PasswordTexts::Invalid : unreadable, PasswordTexts::ErrorTitle,
                         MessageBox::Icon::Critical);
        m_txtCurrent->clear();
        m_txtCurrent->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!match) {
        MessageBox::show(this, MismatchText, PasswordTexts::ErrorTitle, MessageBox::Icon::Critical);
        m_txtChange->clear();
        m_txtChange->setFocus(Qt::OtherFocusReason);
        m_txtChange2->clear();
        return;
    }
    if (!saved) {
        // Nothing changed; the user may try again or cancel.
        MessageBox::show(this, QStringLiteral("The password was not changed.\n\n") + saved.error,
                         PasswordTexts::ErrorTitle, MessageBox::Icon::Critical);
        return;
    }
    emptyBoxes();
    Q_EMIT passwordChanged();
    app().hide(id());
}

void ChangePasswordWindow::cancel()
{
    // Not while a change is being made: it would go on behind the login.
    if (isWorking())
        return;
    app().hide(id());
    Q_EMIT cancelled();
}
