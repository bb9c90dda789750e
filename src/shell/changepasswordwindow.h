#pragma once

#include "shell/screen.h"

class CommandButton;
class TextBox;

// Sets, changes or removes the start-up password ("frmChangePass").
class ChangePasswordWindow : public Screen
{
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::ChangePassword;

    ChangePasswordWindow();

    void onLoad() override;
    void onActivate() override;
    void onUnload() override;

    // Commands of the screen (also reachable through their buttons).
    void change(); // "Change"
    void cancel(); // "Cancel"

    static const QString MismatchText;

private:
    void emptyBoxes();

    TextBox *m_txtCurrent = nullptr;
    TextBox *m_txtChange = nullptr;
    TextBox *m_txtChange2 = nullptr;
};
