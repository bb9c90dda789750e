#pragma once

#include "booklet/bookletsheet.h"

// The shaded booklet sheet, reached from the register.
class frmCheck : public BookletSheet
{
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Booklet;
    frmCheck();
};

// The unshaded booklet sheet. It lives until the program ends; unloading it
// ends the program.
class frmCheck5 : public BookletSheet
{
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::BookletUnshaded;
    frmCheck5();
    void onUnload() override;
};
