/*
 * Implements the Screen base class that every screen builds on. The first Screen ever constructed
 * installs an accessibility factory that hides the print-request flag from assistive tools. Each
 * constructor sets the palette and font before a subclass makes its controls. Placement is in
 * twips, and the menus a screen builds are recorded in m_menuBarActions for the frame. Save and
 * open outcomes are reported in message boxes. A print goes through askForPrint, which records a
 * request with App's PrintRequests and then shows the printer dialog. saveAsPdf collects
 * prepareForPaper's changes in a PaperChanges, writes the PDF, undoes the changes and puts the
 * focus back, with no print request.
 */
#include "shell/gui/screen.h"

#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/printing.h"
#include "platform/gui/twips.h"
#include "platform/logic/pagestore.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "shell/gui/paperchanges.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPageSize>
#include <QPointer>
#include <QScreen>

namespace {

// A screen as assistive technology sees it: its controls, less the
// print-request flag, a button the user never sees (it lies outside the
// screen's area) and that does nothing.
class ScreenAccessible : public QAccessibleWidget
{
public:
    // The role is fixed when the interface is made: Window if the screen is top-level at that
    // moment, Client otherwise.
    explicit ScreenAccessible(Screen *screen)
        : QAccessibleWidget(screen, screen->isWindow() ? QAccessible::Window : QAccessible::Client)
    { }

    int childCount() const override { return int(offered().size()); }

    // offered() is rebuilt on each call, so an index matches the one from childCount only while
    // the screen's children stay the same.
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = offered();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        // Gives -1 for a null interface, one without an object, or a non-widget. It also gives -1
        // for the print flag or any widget that offered() leaves out, since indexOf finds nothing.
        return int(offered().indexOf(static_cast<QWidget *>(child->object())));
    }

private:
    // As Qt offers a widget's children: the widgets inside it, not the
    // windows and menus it owns.
    QList<QWidget *> offered() const
    {
        // widget() is always a Screen here, as screenAccessible makes this interface only for
        // Screen objects.
        const auto *screen = static_cast<const Screen *>(widget());
        const QAbstractButton *flag = screen->printFlag();
        QList<QWidget *> children;
        for (QObject *object : screen->children()) {
            auto *w = qobject_cast<QWidget *>(object);
            // The flag is nullptr for a screen that does not print, and nullptr equals no child,
            // so such a screen offers all its inner widgets.
            if (w && !w->isWindow() && !qobject_cast<QMenu *>(w) && w != flag)
                children.append(w);
        }
        return children;
    }
};

// Returning nullptr for anything that is not a Screen leaves that object to Qt's other factories
// and its default interfaces.
QAccessibleInterface *screenAccessible(const QString &, QObject *object)
{
    auto *screen = qobject_cast<Screen *>(object);
    return screen ? new ScreenAccessible(screen) : nullptr;
}

} // namespace

Screen::Screen(Kind kind, Look look)
    : QWidget(nullptr)
    , m_kind(kind)
{
    // A function-local static is initialised once per process, so the factory is installed by the
    // first Screen constructed and never again.
    static const bool accessibleScreens = [] {
        QAccessible::installFactory(screenAccessible);
        return true;
    }();
    Q_UNUSED(accessibleScreens);
    // Before any control is made, so that every control starts from it.
    if (look == Look::Paper)
        setPalette(PaperColors::palette());
    setFont(Fonts::screenDefault());
    setWindowIcon(QApplication::windowIcon());
    // A child screen fills its own background, so the frame behind it does not show through.
    if (kind == Kind::Child) {
        setAttribute(Qt::WA_NoSystemBackground, false);
        setAutoFillBackground(true);
    }
}

Screen::~Screen() = default;

void Screen::setIdentity(ScreenId id)
{
    m_id = id;
    // screenName gives an empty objectName for an id the program's list does not have.
    setObjectName(screenName(id));
}

App &Screen::app() const
{
    return App::instance();
}

MainFrame &Screen::frame() const
{
    return App::instance().ensureFrame();
}

void Screen::placeScreen(int left, int top, int width, int height)
{
    Twips::place(this, left, top, width, height);
}

void Screen::centreWindow(int width, int height, QWidget *owner)
{
    const QSize size = Twips::size(width, height);
    resize(size);
    QRect area;
    // Picks the owner's whole window frame if the owner is visible, else the primary screen's free
    // area. If neither exists, the area stays invalid and the window is only resized. Example:
    // area 1920x1080 at the origin, size 800x600, gives a top-left of (560, 240).
    if (owner && owner->isVisible())
        area = owner->window()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        QRect r(QPoint(0, 0), size);
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}

QMenu *Screen::addMenu(const QString &title, const QString &objectName)
{
    auto *menu = new QMenu(title, this);
    // The menu and its action both carry the objectName, so a lookup by name finds either one.
    menu->setObjectName(objectName);
    menu->menuAction()->setObjectName(objectName);
    // Recorded so the frame can show the menu in its bar while this screen is in front; the menu
    // itself is owned by the screen.
    m_menuBarActions.append(menu->menuAction());
    return menu;
}

QAction *Screen::addMenuItem(QMenu *menu, const QString &text, const QString &objectName, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction *Screen::addMenuBarItem(const QString &text, const QString &objectName)
{
    auto *action = new QAction(text, this);
    action->setObjectName(objectName);
    m_menuBarActions.append(action);
    return action;
}

void Screen::addSavePdfItem(QMenu *menu, const QString &defaultName, Paper paper)
{
    QAction *item = paper == Paper::TestPrint
        ? addMenuItem(menu, QStringLiteral("Save Test Print as PDF..."), QStringLiteral("mnuSaveTestPdf"))
        : addMenuItem(menu, tr("Save as P&DF..."), QStringLiteral("mnuSavePdf"));
    // defaultName and paper are copied into the lambda. With `this` as context, the connection
    // ends when the screen is destroyed.
    connect(item, &QAction::triggered, this, [this, defaultName, paper] { saveAsPdf(defaultName, paper); });
}

void Screen::setDefaultButton(QAbstractButton *button)
{
    m_defaultButton = button;
}

void Screen::setCancelButton(QAbstractButton *button)
{
    m_cancelButton = button;
}

void Screen::closeEvent(QCloseEvent *event)
{
    // Closing a window unloads its screen; App destroys it afterwards.
    event->ignore();
    // The close is ignored in every case, so the window only goes if App unloads it. A screen that
    // App does not hold under its id is left open.
    if (App *app = App::current(); app && app->find(m_id) == this)
        app->unload(m_id);
}

bool Screen::reportSave(const Result &saved, const QString &what)
{
    return reportSave(saved, what, Result::success());
}

bool Screen::reportSave(const Result &saved, const QString &what, const Result &backup)
{
    // A failed save is reported alone. The backup warning appears only when the save itself
    // succeeded, so each call shows at most one box.
    if (!saved)
        MessageBox::show(this, what + QStringLiteral(" was not saved.\n\n") + saved.error, MessageBox::appTitle(),
                         MessageBox::Icon::Critical);
    else if (!backup)
        MessageBox::show(
            this, what + QStringLiteral(" was saved, but its earlier version could not be kept.\n\n") + backup.error,
            MessageBox::appTitle(), MessageBox::Icon::Warning);
    return bool(saved);
}

bool Screen::reportSave(const Backups::Saved &saved, const QString &what)
{
    // Only the case "saved, backup kept, record of backups failed" gets this box and returns true.
    // Every other combination goes to the three-argument overload; for example, saved with the
    // backup not kept gives the backup warning there.
    if (saved.result && saved.backup && !saved.record) {
        MessageBox::show(this,
                         what
                             + tr(" was saved and its earlier version kept, but the record of earlier versions "
                                  "could not be used, so no older version was removed.")
                             + QStringLiteral("\n\n") + saved.record.error,
                         MessageBox::appTitle(), MessageBox::Icon::Warning);
        return true;
    }
    return reportSave(saved.result, what, saved.backup);
}

void Screen::reportOpen(const Result &failed, const QString &what)
{
    MessageBox::show(this, what + QStringLiteral(" was not opened.\n\n") + failed.error, MessageBox::appTitle(),
                     MessageBox::Icon::Critical);
}

void Screen::prepareForPaper(PaperChanges &, Paper)
{ }

void Screen::askForPrint(Paper paper)
{
    const std::optional<ScreenId> dialog = ScreenList::printerDialog(m_id);
    // A screen without a printer dialog changes nothing: no request is recorded and its flag is
    // left as it is.
    if (!dialog)
        return;
    // Recorded before the dialog is shown, so the request is already pending when the dialog comes
    // up.
    app().printRequests().ask(*this, *dialog, paper);
    app().show(*dialog);
}

void Screen::saveAsPdf(const QString &defaultName, Paper paper)
{
    CommonDialog dialog;
    dialog.fileName = defaultName;
    dialog.title = QStringLiteral("Save as PDF");
    dialog.filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    // If the file dialog is cancelled, the screen is left untouched and no message is shown.
    if (!dialog.showSave(this))
        return;
    Result written;
    {
        // Hiding the control that has the focus would move it elsewhere.
        const QPointer<QWidget> focus = focusWidget();
        PaperChanges changes; // undone at the end of this block, whatever happens
        prepareForPaper(changes, paper);
        // Private paper gets owner read and write only. Otherwise the permissions are SafeFile's
        // default.
        const SafeFile::Permissions permissions = paperIsPrivate()
            ? SafeFile::Permissions::alwaysThese(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            : SafeFile::Permissions();
        // The page size follows the system locale. The document title is built from the chosen
        // file's complete base name.
        written = Printing::savePdf(this, dialog.fileName, Printing::pdfPaper(QLocale::system()),
                                    QStringLiteral("Vantrel - ") + QFileInfo(dialog.fileName).completeBaseName(),
                                    permissions);
        // Undone before the focus is restored, so the control that had the focus is visible again
        // and can take it.
        changes.undo();
        // The QPointer is null if that control was destroyed meanwhile; the focus is only moved
        // back if it actually moved.
        if (focus && focusWidget() != focus)
            focus->setFocus(Qt::OtherFocusReason);
    }
    // No backup result is passed here, so only a failed write is reported.
    reportSave(written, QStringLiteral("The PDF"));
}
