#pragma once

#include <QString>

// Every screen of the program. Each screen's objectName (its name in the
// program's texts and for accessibility tools) is screenName(id).
enum class ScreenId {
    Login,              // LoginWindow, "frmLogin"
    ChangePassword,     // ChangePasswordWindow, "frmChangePass"
    FrameStrip,         // FrameStrip, "Form3": the white strip at the frame's left edge
    Register,           // RegisterPage, "frmCheck2"
    ShadedSheet,        // ShadedBookletSheet, "frmCheck"
    UnshadedSheet,      // UnshadedBookletSheet, "frmCheck5"
    Cover,              // CoverSheet, "frmCheckCover"
    CardSafe,           // CardSafePage, "frmCheck4"
    Calculator,         // CalculatorWindow, "CalculatorForm"
    Calendar,           // CalendarWindow, "frmCalendar"
    PagePrinterDialog,  // PagePrinterDialog, "PrinterSelection3"
    SheetPrinterDialog, // SheetPrinterDialog, "PrinterSelection4"
    FileEncryption,     // FileEncryptionWindow, "frmmainFileEncript"
    Reconcile,          // ReconcileWindow, "frmReconcile"
    ImportStatement,    // ImportWindow, "frmImport"
    Recurring,          // RecurringWindow, "frmRecurring"
    DueLines,           // DueWindow, "frmDue"
    Find,               // FindWindow, "frmFind"
    Compare,            // CompareWindow, "frmCompare"
};

// The screen's objectName ("frmCheck2", ...).
QString screenName(ScreenId id);
