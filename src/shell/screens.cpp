// The one place that knows every screen: its name and its class.
#include "shell/app.h"
#include "shell/screen.h"

#include "booklet/bookletsheets.h"
#include "booklet/coversheet.h"
#include "cardsafe/cardsafepage.h"
#include "cardsafe/fileencryptionwindow.h"
#include "register/registerpage.h"
#include "shell/framestrip.h"
#include "shell/changepasswordwindow.h"
#include "shell/loginwindow.h"
#include "tools/calculatorwindow.h"
#include "tools/calendarwindow.h"
#include "tools/printerdialog.h"

// Returns the name for each listed id, the same string the screen carries as its objectName. A new
// screen needs a case both here and in createScreen below, or its name and its class come apart.
QString screenName(ScreenId id)
{
    switch (id) {
    case ScreenId::Login: return QStringLiteral("frmLogin");
    case ScreenId::ChangePassword: return QStringLiteral("frmChangePass");
    case ScreenId::FrameStrip: return QStringLiteral("Form3");
    case ScreenId::Register: return QStringLiteral("frmCheck2");
    case ScreenId::ShadedSheet: return QStringLiteral("frmCheck");
    case ScreenId::UnshadedSheet: return QStringLiteral("frmCheck5");
    case ScreenId::Cover: return QStringLiteral("frmCheckCover");
    case ScreenId::CardSafe: return QStringLiteral("frmCheck4");
    case ScreenId::Calculator: return QStringLiteral("CalculatorForm");
    case ScreenId::Calendar: return QStringLiteral("frmCalendar");
    case ScreenId::PagePrinterDialog: return QStringLiteral("PrinterSelection3");
    case ScreenId::SheetPrinterDialog: return QStringLiteral("PrinterSelection4");
    case ScreenId::FileEncryption: return QStringLiteral("frmmainFileEncript");
    }
    // Reached only by a value outside the listed enumerators, which gets the empty string.
    return {};
}

// Makes a new screen object of the class that belongs to id on every call, so nothing is shared
// between two windows of the same kind. The caller owns the result through the unique_ptr.
std::unique_ptr<Screen> createScreen(ScreenId id)
{
    switch (id) {
    case ScreenId::Login: return std::make_unique<LoginWindow>();
    case ScreenId::ChangePassword: return std::make_unique<ChangePasswordWindow>();
    case ScreenId::FrameStrip: return std::make_unique<FrameStrip>();
    case ScreenId::Register: return std::make_unique<RegisterPage>();
    case ScreenId::ShadedSheet: return std::make_unique<ShadedBookletSheet>();
    case ScreenId::UnshadedSheet: return std::make_unique<UnshadedBookletSheet>();
    case ScreenId::Cover: return std::make_unique<CoverSheet>();
    case ScreenId::CardSafe: return std::make_unique<CardSafePage>();
    case ScreenId::Calculator: return std::make_unique<CalculatorWindow>();
    case ScreenId::Calendar: return std::make_unique<CalendarWindow>();
    case ScreenId::PagePrinterDialog: return std::make_unique<PagePrinterDialog>();
    case ScreenId::SheetPrinterDialog: return std::make_unique<SheetPrinterDialog>();
    case ScreenId::FileEncryption: return std::make_unique<FileEncryptionWindow>();
    // Any id without a case yields nullptr, so callers must check the pointer before using it.
    default: return nullptr;
    }
}
