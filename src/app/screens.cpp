// The list of screens: every screen's id, name, class, printer dialog and
// connections, one row each. Screens never call each other: a screen emits
// signals, and its row's wiring connects them to the screens that listen.
#include "app/screens.h"

#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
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

#include <iterator>

namespace {

// The windows that show the book read it again when it is written, by
// whichever window or thread wrote it.
template <class Window> void listenToBook(Window &window)
{
    QObject::connect(&BookChanges::instance(), &BookChanges::bookChanged, &window, &Window::bookChanged);
}

// A good password shows the register, which opens the working page;
// "Change/Set  Password" shows the password change.
void wireLogin(App &app, LoginWindow &login)
{
    QObject::connect(&login, &LoginWindow::passwordAccepted, &app, [&app] {
        app.show(ScreenId::Register);
        if (auto *page = app.find<RegisterPage>()) {
            page->openWorkingPage();
            page->offerRecovery();
        }
    });
    QObject::connect(&login, &LoginWindow::changePasswordRequested, &app,
                     [&app] { app.show(ScreenId::ChangePassword); });
}

// A changed password shows the register; leaving without a change goes
// back to the login.
void wireChangePassword(App &app, ChangePasswordWindow &window)
{
    QObject::connect(&window, &ChangePasswordWindow::passwordChanged, &app, [&app] { app.show(ScreenId::Register); });
    QObject::connect(&window, &ChangePasswordWindow::cancelled, &app, [&app] { app.show(ScreenId::Login); });
    QObject::connect(&window, &ChangePasswordWindow::closedUnchanged, &app, [&app] {
        // Rather than leave the program running without a window.
        if (!app.find(ScreenId::Register))
            app.show(ScreenId::Login);
    });
}

// What the book's windows may ask of the register: always the register as
// it is when they ask.
RegisterLink registerLink(App &app)
{
    RegisterLink link;
    link.onScreen = [&app] {
        RegisterPage *page = app.load<RegisterPage>(ScreenId::Register);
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
    if (auto *due = app.load<DueWindow>(ScreenId::DueLines))
        due->check();
}

// Recurring lines: their window from the File menu or from a line, and a
// look for lines due when the register asks.
void wireRecurring(App &app, RegisterPage &page)
{
    QObject::connect(&page, &RegisterPage::recurringRequested, &app, [&app] {
        if (auto *window = app.load<RecurringWindow>(ScreenId::Recurring))
            window->start();
    });
    QObject::connect(&page, &RegisterPage::makeRecurringRequested, &app, [&app](const NewLine &line) {
        if (auto *window = app.load<RecurringWindow>(ScreenId::Recurring))
            window->makeFrom(line);
    });
    QObject::connect(&page, &RegisterPage::dueCheckWanted, &app, [&app] { lookForDueLines(app); });
}

// The register's buttons show the booklet, the card safe and the desk
// tools. File, "&Import Bank Statement..." runs in the import window, which
// shows itself once a statement is read; "&Reconcile..." opens the
// reconciliation afresh; Edit, "&Find..." shows its window again, with the
// book read afresh.
void wireRegister(App &app, RegisterPage &page)
{
    listenToBook(page);
    QObject::connect(&page, &RegisterPage::bookletRequested, &app, [&app] { app.show(ScreenId::ShadedSheet); });
    QObject::connect(&page, &RegisterPage::cardSafeRequested, &app, [&app] {
        app.show(ScreenId::CardSafe);
        if (app.find(ScreenId::CardSafe))
            app.ensureFrame().setSizeTwips(14500, 10710);
    });
    QObject::connect(&page, &RegisterPage::calculatorRequested, &app, [&app] { app.show(ScreenId::Calculator); });
    QObject::connect(&page, &RegisterPage::calendarRequested, &app, [&app] { app.show(ScreenId::Calendar); });
    QObject::connect(&page, &RegisterPage::importStatementRequested, &app, [&app] {
        if (auto *window = app.load<ImportWindow>(ScreenId::ImportStatement))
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
    QObject::connect(&page, &RegisterPage::findRequested, &app, [&app] {
        app.show(ScreenId::Find);
        if (auto *find = app.find<FindWindow>())
            find->start();
    });
}

// A booklet sheet goes back to the register, on to the cover, or over to
// the other sheet.
void wireSheet(App &app, BookletSheet &sheet, ScreenId self, ScreenId other)
{
    QObject::connect(&sheet, &BookletSheet::registerRequested, &app, [&app] { app.show(ScreenId::Register); });
    QObject::connect(&sheet, &BookletSheet::coverRequested, &app, [&app, self, other](bool otherSheetToo) {
        app.show(ScreenId::Cover);
        app.hide(self);
        if (otherSheetToo && app.find(other))
            app.hide(other);
    });
    QObject::connect(&sheet, &BookletSheet::otherShadingRequested, &app, [&app, other] { app.show(other); });
}

void wireShadedSheet(App &app, ShadedBookletSheet &sheet)
{
    wireSheet(app, sheet, ScreenId::ShadedSheet, ScreenId::UnshadedSheet);
}

void wireUnshadedSheet(App &app, UnshadedBookletSheet &sheet)
{
    wireSheet(app, sheet, ScreenId::UnshadedSheet, ScreenId::ShadedSheet);
}

// The cover goes back to a fresh shaded sheet, whichever sheet led there.
void wireCover(App &app, CoverSheet &cover)
{
    QObject::connect(&cover, &CoverSheet::freshSheetRequested, &app, [&app] {
        app.hide(ScreenId::ShadedSheet);
        app.unload(ScreenId::ShadedSheet);
        app.show(ScreenId::ShadedSheet);
    });
}

// The card safe names its file for the file encryption screen and asks for
// it; the file encryption screen tells the card safe which command ran.
// Leaving the card safe shows the register; its File, "Exit" unloads the
// register, which ends the program.
void wireCardSafe(App &app, CardSafePage &cardSafe)
{
    QObject::connect(&cardSafe, &CardSafePage::fileNamed, &app, [&app](const QString &path) {
        // Loaded hidden when it is not open; it is not shown.
        if (auto *encryption = app.load<FileEncryptionWindow>(ScreenId::FileEncryption))
            encryption->setFileName(path);
    });
    QObject::connect(&cardSafe, &CardSafePage::fileEncryptionWanted, &app, [&app](bool encrypt) {
        app.show(ScreenId::FileEncryption);
        if (auto *encryption = app.find<FileEncryptionWindow>())
            encryption->disableCommand(encrypt ? FileEncryptionWindow::Command::Decrypt
                                               : FileEncryptionWindow::Command::Encrypt);
    });
    QObject::connect(&cardSafe, &CardSafePage::registerRequested, &app, [&app] { app.show(ScreenId::Register); });
    QObject::connect(&cardSafe, &CardSafePage::programEndRequested, &app, [&app] {
        app.hide(ScreenId::Register);
        app.unload(ScreenId::Register);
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

void wireReconcile(App &app, ReconcileWindow &reconcile)
{
    listenToBook(reconcile);
    reconcile.setRegisterLink(registerLink(app));
}

// An accepted statement is reconciled next, on its date and with its ending
// balance.
void wireImport(App &app, ImportWindow &window)
{
    listenToBook(window);
    window.setLink(registerLink(app));
    QObject::connect(&window, &ImportWindow::reconcileWanted, &app,
                     [&app](const QDate &statementDate, std::optional<Cents> ending) {
                         app.show(ScreenId::Reconcile);
                         if (auto *reconcile = app.find<ReconcileWindow>())
                             reconcile->startWith(statementDate, ending);
                     });
}

void wireRecurringWindow(App &app, RecurringWindow &window)
{
    window.setLink(registerLink(app));
    QObject::connect(&window, &RecurringWindow::rulesChanged, &app, [&app] { lookForDueLines(app); });
}

void wireDue(App &app, DueWindow &due)
{
    due.setLink(registerLink(app));
}

void wireFind(App &app, FindWindow &find)
{
    listenToBook(find);
    find.setRegisterLink(registerLink(app));
}

// "Compare Pages" applies what the user took to the register's page.
void wireCompare(App &app, CompareWindow &compare)
{
    compare.setApply([&app](const PageCompare::Versions &versions, const PageCompare::Merged &merged) {
        RegisterPage *shown = app.find<RegisterPage>();
        return shown ? shown->applyMerge(versions, merged) : Result::failure(QString());
    });
}

// A screen that tells no other screen anything and is told nothing.
template <class T> void unwired(App &, T &)
{ }

struct Row {
    ScreenId id;
    const char *name; // the objectName
    std::unique_ptr<Screen> (*create)();
    void (*wire)(App &, Screen &);
    std::optional<ScreenId> printerDialog; // for a screen that prints
};

template <class T> std::unique_ptr<Screen> make()
{
    return std::make_unique<T>();
}

template <class T, void (*Wire)(App &, T &)> void wireAs(App &app, Screen &screen)
{
    // A test's own screen in the place of this one is left alone.
    if (auto *typed = qobject_cast<T *>(&screen))
        Wire(app, *typed);
}

// A row: the screen of class T, connected by Wire (unwired<T> when it has
// nothing to connect).
template <class T, void (*Wire)(App &, T &)>
constexpr Row row(ScreenId id, const char *name, std::optional<ScreenId> printerDialog = std::nullopt)
{
    return {id, name, &make<T>, &wireAs<T, Wire>, printerDialog};
}

// clang-format off
constexpr Row Rows[] = {
    row<LoginWindow, wireLogin>(ScreenId::Login, "frmLogin"),
    row<ChangePasswordWindow, wireChangePassword>(ScreenId::ChangePassword, "frmChangePass"),
    row<FrameStrip, unwired>(ScreenId::FrameStrip, "Form3"),
    row<RegisterPage, wireRegister>(ScreenId::Register, "frmCheck2", ScreenId::PagePrinterDialog),
    row<ShadedBookletSheet, wireShadedSheet>(ScreenId::ShadedSheet, "frmCheck", ScreenId::SheetPrinterDialog),
    row<UnshadedBookletSheet, wireUnshadedSheet>(ScreenId::UnshadedSheet, "frmCheck5", ScreenId::SheetPrinterDialog),
    row<CoverSheet, wireCover>(ScreenId::Cover, "frmCheckCover", ScreenId::SheetPrinterDialog),
    row<CardSafePage, wireCardSafe>(ScreenId::CardSafe, "frmCheck4", ScreenId::PagePrinterDialog),
    row<CalculatorWindow, unwired>(ScreenId::Calculator, "CalculatorForm"),
    row<CalendarWindow, unwired>(ScreenId::Calendar, "frmCalendar"),
    row<PagePrinterDialog, unwired>(ScreenId::PagePrinterDialog, "PrinterSelection3"),
    row<SheetPrinterDialog, unwired>(ScreenId::SheetPrinterDialog, "PrinterSelection4"),
    row<FileEncryptionWindow, wireFileEncryption>(ScreenId::FileEncryption, "frmmainFileEncript"),
    row<ReconcileWindow, wireReconcile>(ScreenId::Reconcile, "frmReconcile"),
    row<ImportWindow, wireImport>(ScreenId::ImportStatement, "frmImport"),
    row<RecurringWindow, wireRecurringWindow>(ScreenId::Recurring, "frmRecurring"),
    row<DueWindow, wireDue>(ScreenId::DueLines, "frmDue"),
    row<FindWindow, wireFind>(ScreenId::Find, "frmFind"),
    row<CompareWindow, wireCompare>(ScreenId::Compare, "frmCompare"),
};
// clang-format on

constexpr bool rowsInIdOrder()
{
    for (std::size_t i = 0; i < std::size(Rows); ++i) {
        if (Rows[i].id != ScreenId(i))
            return false;
    }
    return true;
}
static_assert(std::size(Rows) == std::size_t(ScreenId::Count), "every screen id has its row, and every row its id");
static_assert(rowsInIdOrder(), "the rows are in the order of the ids");

const Row *rowOf(ScreenId id)
{
    const auto index = std::size_t(id);
    return index < std::size(Rows) ? &Rows[index] : nullptr;
}

} // namespace

namespace ScreenList {

ScreenId startScreen()
{
    return ScreenId::Login;
}

ScreenId frameStrip()
{
    return ScreenId::FrameStrip;
}

std::unique_ptr<Screen> create(ScreenId id)
{
    const Row *found = rowOf(id);
    return found ? found->create() : nullptr;
}

void wire(App &app, Screen &screen)
{
    if (const Row *found = rowOf(screen.id()))
        found->wire(app, screen);
}

std::optional<ScreenId> printerDialog(ScreenId id)
{
    const Row *found = rowOf(id);
    return found ? found->printerDialog : std::nullopt;
}

std::vector<ScreenId> servedBy(ScreenId dialog)
{
    std::vector<ScreenId> served;
    for (const Row &each : Rows) {
        if (each.printerDialog == dialog)
            served.push_back(each.id);
    }
    return served;
}

} // namespace ScreenList

QString screenName(ScreenId id)
{
    const Row *found = rowOf(id);
    return found ? QString::fromLatin1(found->name) : QString();
}
