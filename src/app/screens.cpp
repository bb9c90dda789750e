// The one place that knows every screen: its name, its class, and which
// screen listens to which.
#include "shell/gui/app.h"
#include "shell/gui/screen.h"

#include "booklet/gui/bookletsheets.h"
#include "booklet/gui/coversheet.h"
#include "cardsafe/gui/cardsafepage.h"
#include "cardsafe/gui/fileencryptionwindow.h"
#include "register/gui/comparewindow.h"
#include "register/gui/duewindow.h"
#include "register/gui/findwindow.h"
#include "register/gui/importwindow.h"
#include "register/gui/reconcilewindow.h"
#include "register/gui/recurringwindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/bookchanges.h"
#include "shell/gui/changepasswordwindow.h"
#include "shell/gui/framestrip.h"
#include "shell/gui/loginwindow.h"
#include "tools/gui/calculatorwindow.h"
#include "tools/gui/calendarwindow.h"
#include "tools/gui/printerdialog.h"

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
    case ScreenId::Reconcile: return QStringLiteral("frmReconcile");
    case ScreenId::ImportStatement: return QStringLiteral("frmImport");
    case ScreenId::Recurring: return QStringLiteral("frmRecurring");
    case ScreenId::DueLines: return QStringLiteral("frmDue");
    case ScreenId::Find: return QStringLiteral("frmFind");
    case ScreenId::Compare: return QStringLiteral("frmCompare");
    }
    return {};
}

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
    case ScreenId::Reconcile: return std::make_unique<ReconcileWindow>();
    case ScreenId::ImportStatement: return std::make_unique<ImportWindow>();
    case ScreenId::Recurring: return std::make_unique<RecurringWindow>();
    case ScreenId::DueLines: return std::make_unique<DueWindow>();
    case ScreenId::Find: return std::make_unique<FindWindow>();
    case ScreenId::Compare: return std::make_unique<CompareWindow>();
    default: return nullptr;
    }
}

namespace {

// The card safe names its file for the file encryption screen and asks for
// it; the file encryption screen tells the card safe which command ran.
void wireCardSafe(App &app, CardSafePage &cardSafe)
{
    QObject::connect(&cardSafe, &CardSafePage::fileNamed, &app, [&app](const QString &path) {
        // Loaded hidden when it is not open; it is not shown.
        if (auto *encryption = app.load<FileEncryptionWindow>())
            encryption->setFileName(path);
    });
    QObject::connect(&cardSafe, &CardSafePage::fileEncryptionWanted, &app, [&app](bool encrypt) {
        app.show(ScreenId::FileEncryption);
        if (auto *encryption = app.find<FileEncryptionWindow>())
            encryption->disableCommand(encrypt ? FileEncryptionWindow::Command::Decrypt
                                               : FileEncryptionWindow::Command::Encrypt);
    });
}

void wireFileEncryption(App &app, FileEncryptionWindow &encryption)
{
    QObject::connect(&encryption, &FileEncryptionWindow::commandRan, &app,
                     [&app](FileEncryptionWindow::Command command) {
                         // Only a card safe that is open: a later one starts
                         // with both buttons.
                         if (auto *cardSafe = app.find<CardSafePage>())
                             cardSafe->fileEncryptionRan(command == FileEncryptionWindow::Command::Encrypt);
                     });
}

// What the book's windows may ask of the register: always the register as
// it is when they ask.
RegisterLink registerLink(App &app)
{
    RegisterLink link;
    link.onScreen = [&app] {
        RegisterPage *page = app.load<RegisterPage>();
        return page ? page->bookOnScreen() : Book::OnScreen{};
    };
    link.setMarks = [&app](const LineMarks &marks, const QString &step, bool saved) {
        if (RegisterPage *page = app.find<RegisterPage>())
            page->setBookMarks(marks, step, saved);
    };
    link.addLines = [&app](const QList<NewLine> &lines) {
        RegisterPage *page = app.find<RegisterPage>();
        return page ? page->addStatementLines(lines) : 0;
    };
    link.showLine = [&app](const QString &pagePath, int line) {
        app.show(ScreenId::Register);
        if (RegisterPage *page = app.find<RegisterPage>())
            page->showLine(pagePath, line);
    };
    link.freeLines = [&app] {
        RegisterPage *page = app.find<RegisterPage>();
        return page ? page->freeLines() : 0;
    };
    link.postLines = [&app](const QList<NewLine> &lines, std::function<Result(bool)> undone) {
        RegisterPage *page = app.find<RegisterPage>();
        return page ? page->postRecurringLines(lines, std::move(undone)) : 0;
    };
    link.mayReplacePage = [&app] {
        RegisterPage *page = app.find<RegisterPage>();
        return !page || page->mayReplacePageFile();
    };
    return link;
}

// A look for recurring lines due; the window is made only when the book
// keeps recurring lines at all.
void lookForDueLines(App &app)
{
    if (!app.find<DueWindow>() && !DueWindow::worthALook(registerLink(app)))
        return;
    if (auto *due = app.load<DueWindow>())
        due->check();
}

// Recurring lines: their window from the File menu or from a line, and a
// look for lines due when the register asks.
void wireRecurring(App &app, RegisterPage &page)
{
    QObject::connect(&page, &RegisterPage::recurringRequested, &app, [&app] {
        if (auto *window = app.load<RecurringWindow>())
            window->start();
    });
    QObject::connect(&page, &RegisterPage::makeRecurringRequested, &app, [&app](const NewLine &line) {
        if (auto *window = app.load<RecurringWindow>())
            window->makeFrom(line);
    });
    QObject::connect(&page, &RegisterPage::dueCheckWanted, &app, [&app] { lookForDueLines(app); });
}

void wireRecurringWindow(App &app, RecurringWindow &window)
{
    window.setLink(registerLink(app));
    QObject::connect(&window, &RecurringWindow::rulesChanged, &app, [&app] { lookForDueLines(app); });
}

// File, "&Import Bank Statement..." runs in the import window, which shows
// itself once a statement is read; "&Reconcile..." opens the reconciliation
// afresh.
void wireRegister(App &app, RegisterPage &page)
{
    QObject::connect(&page, &RegisterPage::importStatementRequested, &app, [&app] {
        if (auto *window = app.load<ImportWindow>())
            window->importStatement();
    });
    QObject::connect(&page, &RegisterPage::reconcileRequested, &app, [&app] {
        app.show(ScreenId::Reconcile);
        if (auto *reconcile = app.find<ReconcileWindow>())
            reconcile->start();
    });
    wireRecurring(app, page);
    // Two versions of the page side by side.
    QObject::connect(&page, &RegisterPage::compareRequested, &app, [&app, &page](const PageCompare::Versions &v) {
        app.show(ScreenId::Compare);
        if (auto *compare = app.find<CompareWindow>())
            compare->start(v, page.model().locale());
    });
    // Edit, "&Find...": the window again, with the book read afresh.
    QObject::connect(&page, &RegisterPage::findRequested, &app, [&app] {
        app.show(ScreenId::Find);
        if (auto *find = app.find<FindWindow>())
            find->start();
    });
}

// An accepted statement is reconciled next, on its date and with its ending
// balance.
void wireImport(App &app, ImportWindow &window)
{
    window.setLink(registerLink(app));
    QObject::connect(&window, &ImportWindow::reconcileWanted, &app,
                     [&app](const QDate &statementDate, std::optional<Cents> ending) {
                         app.show(ScreenId::Reconcile);
                         if (auto *reconcile = app.find<ReconcileWindow>())
                             reconcile->startWith(statementDate, ending);
                     });
}

// A good password shows the register, which opens the working page.
void wireLogin(App &app, LoginWindow &login)
{
    QObject::connect(&login, &LoginWindow::passwordAccepted, &app, [&app] {
        app.show(ScreenId::Register);
        if (auto *page = app.find<RegisterPage>()) {
            page->openWorkingPage();
            page->offerRecovery();
        }
    });
}

// The windows that show the book read it again when it is written, by
// whichever window or thread wrote it.
template <class Window> void listenToBook(Window &window)
{
    QObject::connect(&BookChanges::instance(), &BookChanges::bookChanged, &window, &Window::bookChanged);
}

} // namespace

void wireScreen(App &app, Screen &screen)
{
    if (auto *page = qobject_cast<RegisterPage *>(&screen))
        listenToBook(*page);
    else if (auto *reconcile = qobject_cast<ReconcileWindow *>(&screen))
        listenToBook(*reconcile);
    else if (auto *import = qobject_cast<ImportWindow *>(&screen))
        listenToBook(*import);
    else if (auto *find = qobject_cast<FindWindow *>(&screen))
        listenToBook(*find);

    if (auto *page = qobject_cast<RegisterPage *>(&screen))
        wireRegister(app, *page);
    else if (auto *reconcile = qobject_cast<ReconcileWindow *>(&screen))
        reconcile->setRegisterLink(registerLink(app));
    else if (auto *cardSafe = qobject_cast<CardSafePage *>(&screen))
        wireCardSafe(app, *cardSafe);
    else if (auto *encryption = qobject_cast<FileEncryptionWindow *>(&screen))
        wireFileEncryption(app, *encryption);
    else if (auto *login = qobject_cast<LoginWindow *>(&screen))
        wireLogin(app, *login);
    else if (auto *import = qobject_cast<ImportWindow *>(&screen))
        wireImport(app, *import);
    else if (auto *recurring = qobject_cast<RecurringWindow *>(&screen))
        wireRecurringWindow(app, *recurring);
    else if (auto *due = qobject_cast<DueWindow *>(&screen))
        due->setLink(registerLink(app));
    else if (auto *find = qobject_cast<FindWindow *>(&screen))
        find->setRegisterLink(registerLink(app));
    else if (auto *compare = qobject_cast<CompareWindow *>(&screen))
        compare->setApply([&app](const PageCompare::Versions &versions, const PageCompare::Merged &merged) {
            RegisterPage *shown = app.find<RegisterPage>();
            return shown ? shown->applyMerge(versions, merged) : Result::failure(QString());
        });
}
