#pragma once

#include "booklet/gui/bookletsheet.h"

// The shaded booklet sheet ("frmCheck"), reached from the register.
class ShadedBookletSheet : public BookletSheet
{
    Q_OBJECT
public:
    ShadedBookletSheet();
};

// The unshaded booklet sheet ("frmCheck5"). It lives until the program ends; unloading it
// ends the program.
class UnshadedBookletSheet : public BookletSheet
{
    Q_OBJECT
public:
    UnshadedBookletSheet();
    void onUnload() override;
};
