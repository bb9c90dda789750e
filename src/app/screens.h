#pragma once

#include "shell/gui/screenlist.h"

// Every screen of the program. Each id has its row in the list of screens
// (screens.cpp): its objectName, its class, its printer dialog and what it
// is connected to. A new screen is one id here, before Count, and its row
// there; the compiler refuses the one without the other.
enum class ScreenId : int {
    Login,
    ChangePassword,
    FrameStrip, // the white strip at the frame's left edge
    Register,
    ShadedSheet,
    UnshadedSheet,
    Cover,
    CardSafe,
    Calculator,
    Calendar,
    PagePrinterDialog,
    SheetPrinterDialog,
    FileEncryption,
    Reconcile,
    ImportStatement,
    Recurring,
    DueLines,
    Find,
    Compare,
    Count // the number of screens, not a screen
};
