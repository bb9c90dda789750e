#pragma once

#include "shell/gui/screen.h"

#include <memory>

class CommandButton;
class Label;
class TextBox;
template <class T> class QFutureWatcher;

// The start-up screen ("frmLogin"): the optional password in front of
// everything else, and the refusal of a second running copy.
class LoginWindow : public Screen
{
    Q_OBJECT
public:
    LoginWindow();
    ~LoginWindow() override;

    void onActivate() override;
    void onUnload() override;

    // Commands of the screen (also reachable through their buttons).
    void ok();             // "OK"
    void cancel();         // "Cancel"
    void changePassword(); // "Change/Set  Password"

    // Whether the password typed is being checked: from "OK" until its
    // answer (the check runs off the window's thread).
    bool isChecking() const { return m_checking; }

    // A good password was given; closing the screen then leaves the program
    // running.
    bool loginSucceeded() const { return m_loginSucceeded; }

    static const QString AlreadyRunningText;
    static const QString AlreadyRunningTitle;
    static const QString InvalidPasswordText;
    static const QString ErrorTitle;
    // The start of the message when the one-copy lock cannot be taken for
    // certain; the lock's own reason and what to do follow.
    static const QString LockProblemText;

Q_SIGNALS:
    // A good password was given: the register is to be shown with the
    // working page opened. The login hides itself afterwards.
    void passwordAccepted();
    // "Change/Set  Password": the password change is to be shown; the login
    // has hidden itself.
    void changePasswordRequested();

private:
    struct Check;
    // The check has ended: its answer is told.
    void checked();
    void answered(bool good, const QString &unreadable);

    TextBox *m_txtPassword = nullptr;
    std::unique_ptr<Check> m_check;
    QFutureWatcher<void> *m_watcher = nullptr;
    bool m_checking = false;
    bool m_loginSucceeded = false;
};
