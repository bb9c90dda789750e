#pragma once

#include "shell/gui/screen.h"

#include <memory>

class CommandButton;
class TextBox;
struct Result;
template <class T> class QFutureWatcher;

// Sets, changes or removes the start-up password ("frmChangePass").
class ChangePasswordWindow : public Screen
{
    Q_OBJECT
public:
    ChangePasswordWindow();
    ~ChangePasswordWindow() override;

    void onLoad() override;
    void onActivate() override;
    void onUnload() override;

    // Commands of the screen (also reachable through their buttons).
    void change(); // "Change"
    void cancel(); // "Cancel"

    // Whether a change is being checked and made: from "Change" until its
    // answer (the hashing runs off the window's thread).
    bool isWorking() const { return m_working; }

    static const QString MismatchText;

Q_SIGNALS:
    // The password was changed: the register is to be shown. The window
    // hides itself afterwards.
    void passwordChanged();
    // "Cancel": the window has hidden itself; the login is to come back.
    void cancelled();
    // The window was closed without a change: the login is to come back,
    // unless the register is there.
    void closedUnchanged();

private:
    struct Work;
    void emptyBoxes();
    // The work has ended: its answer is told.
    void worked();
    void answered(bool good, const QString &unreadable, bool match, const Result &saved);

    TextBox *m_txtCurrent = nullptr;
    TextBox *m_txtChange = nullptr;
    TextBox *m_txtChange2 = nullptr;
    std::unique_ptr<Work> m_work;
    QFutureWatcher<void> *m_watcher = nullptr;
    bool m_working = false;
};
