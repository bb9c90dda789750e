#pragma once

#include "shell/gui/screen.h"

class BackgroundTask;
class CommandButton;
class TextBox;
struct Result;

// Sets, changes or removes the start-up password ("frmChangePass").
class ChangePasswordWindow : public Screen
{
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::ChangePassword;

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
    bool isWorking() const;

    static const QString MismatchText;

private:
    void emptyBoxes();
    void answered(bool good, const QString &unreadable, bool match, const Result &saved);

    TextBox *m_txtCurrent = nullptr;
    TextBox *m_txtChange = nullptr;
    TextBox *m_txtChange2 = nullptr;
    BackgroundTask *m_work = nullptr;
};
