#pragma once

#include <QString>

// Every screen of the program, by its name.
enum class ScreenId {
    Login,             // frmLogin
    ChangePass,        // frmChangePass
    Form3,             // Form3, the white strip at the frame's left edge
    Register,          // frmCheck2
    Booklet,           // frmCheck, shaded booklet sheet
    BookletUnshaded,   // frmCheck5
    Cover,             // frmCheckCover
    CardSafe,          // frmCheck4
    Calculator,        // CalculatorForm
    Calendar,          // frmCalendar
    PrinterSelection3, // PrinterSelection3
    PrinterSelection4, // PrinterSelection4
    FileEncrypt,       // frmmainFileEncript
};

// The name of a screen ("frmCheck2", ...), also its objectName.
QString screenName(ScreenId id);
