#pragma once

#include "shell/screen.h"

class CommandButton;
class Label;
class TextBox;

// The start-up screen ("frmLogin"): the optional password in front of
// everything else, and the refusal of a second running copy.
class LoginWindow : public Screen
{
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Login;

    LoginWindow();

    void onActivate() override;
    void onUnload() override;

    // Commands of the screen (also reachable through their buttons).
    void ok();             // "OK"
    void cancel();         // "Cancel"
    void changePassword(); // "Change/Set  Password"

    // A good password was given; closing the screen then leaves the program
    // running.
    bool LoginSucceeded = false;

    static const QString AlreadyRunningText;
    static const QString AlreadyRunningTitle;
    static const QString InvalidPasswordText;
    static const QString ErrorTitle;
    // The start of the message when the one-copy lock cannot be taken for
    // certain; the lock's own reason and what to do follow.
    static const QString LockProblemText;

private:
    TextBox *m_txtPassword = nullptr;
};
