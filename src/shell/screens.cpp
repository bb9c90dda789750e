// The one place that knows every screen: its name and its class.
#include "shell/app.h"
#include "shell/screen.h"

#include "booklet/frmcheck.h"
#include "booklet/frmcheckcover.h"
#include "cardsafe/frmcheck4.h"
#include "cardsafe/frmmainfileencript.h"
#include "register/frmcheck2.h"
#include "shell/form3.h"
#include "shell/frmchangepass.h"
#include "shell/frmlogin.h"
#include "tools/calculatorform.h"
#include "tools/frmcalendar.h"
#include "tools/printerselection.h"

QString screenName(ScreenId id)
{
    switch (id) {
    case ScreenId::Login: return QStringLiteral("frmLogin");
    case ScreenId::ChangePass: return QStringLiteral("frmChangePass");
    case ScreenId::Form3: return QStringLiteral("Form3");
    case ScreenId::Register: return QStringLiteral("frmCheck2");
    case ScreenId::Booklet: return QStringLiteral("frmCheck");
    case ScreenId::BookletUnshaded: return QStringLiteral("frmCheck5");
    case ScreenId::Cover: return QStringLiteral("frmCheckCover");
    case ScreenId::CardSafe: return QStringLiteral("frmCheck4");
    case ScreenId::Calculator: return QStringLiteral("CalculatorForm");
    case ScreenId::Calendar: return QStringLiteral("frmCalendar");
    case ScreenId::PrinterSelection3: return QStringLiteral("PrinterSelection3");
    case ScreenId::PrinterSelection4: return QStringLiteral("PrinterSelection4");
    case ScreenId::FileEncrypt: return QStringLiteral("frmmainFileEncript");
    }
    return {};
}

std::unique_ptr<Screen> createScreen(ScreenId id)
{
    switch (id) {
    case ScreenId::Login: return std::make_unique<frmLogin>();
    case ScreenId::ChangePass: return std::make_unique<frmChangePass>();
    case ScreenId::Form3: return std::make_unique<Form3>();
    case ScreenId::Register: return std::make_unique<frmCheck2>();
    case ScreenId::Booklet: return std::make_unique<frmCheck>();
    case ScreenId::BookletUnshaded: return std::make_unique<frmCheck5>();
    case ScreenId::Cover: return std::make_unique<frmCheckCover>();
    case ScreenId::CardSafe: return std::make_unique<frmCheck4>();
    case ScreenId::Calculator: return std::make_unique<CalculatorForm>();
    case ScreenId::Calendar: return std::make_unique<frmCalendar>();
    case ScreenId::PrinterSelection3: return std::make_unique<PrinterSelection3>();
    case ScreenId::PrinterSelection4: return std::make_unique<PrinterSelection4>();
    case ScreenId::FileEncrypt: return std::make_unique<frmmainFileEncript>();
    default: return nullptr;
    }
}
