#include "shell/gui/app.h"

#include "shell/gui/mainframe.h"
#include "shell/gui/screen.h"
#include "shell/logic/instancelock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {
App *g_app = nullptr;
}

App::App()
{
    Q_ASSERT(!g_app);
    g_app = this;
    qApp->installEventFilter(this);
}

App::~App()
{
    qApp->removeEventFilter(this);
    // Destroy what is left without running any rule.
    for (auto &[id, screen] : m_screens) {
        (void)id;
        delete screen.data();
    }
    m_screens.clear();
    delete m_frame.data();
    g_app = nullptr;
}

App &App::instance()
{
    Q_ASSERT(g_app);
    return *g_app;
}

App *App::current()
{
    return g_app;
}

void App::start()
{
    // Held until this App goes. A lock that cannot be taken for certain
    // keeps the program from starting as a copy that holds it would: two
    // copies on the same files could each save over the other's page.
    m_instanceLock = std::make_unique<InstanceLock>();
    const InstanceLock::Result taken = m_instanceLock->acquire();
    m_anotherCopyRunning = taken == InstanceLock::Result::HeldByAnotherCopy;
    if (taken == InstanceLock::Result::Unavailable)
        m_lockProblem = m_instanceLock->problem();
    show(ScreenList::startScreen());
}

void App::setFactory(Factory factory)
{
    m_factory = std::move(factory);
}

Screen *App::find(ScreenId id) const
{
    const auto it = m_screens.find(id);
    return it == m_screens.end() ? nullptr : it->second.data();
}

MainFrame *App::frame() const
{
    return m_frame.data();
}

Screen *App::activeChild() const
{
    return m_activeChild.data();
}

MainFrame &App::ensureFrame()
{
    if (!m_frame) {
        m_frame = new MainFrame;
        m_frame->show();
        // The frame shows FrameStrip at 0, 0 when it is created.
        show(ScreenList::frameStrip());
    }
    return *m_frame;
}

Screen *App::load(ScreenId id)
{
    if (m_ended)
        return nullptr;
    if (Screen *existing = find(id))
        return existing;
    std::unique_ptr<Screen> created = m_factory ? m_factory(id) : ScreenList::create(id);
    if (!created)
        return nullptr;
    Screen *screen = created.release();
    screen->setIdentity(id);
    if (screen->isChild()) {
        MainFrame &frame = ensureFrame();
        const QRect place = screen->geometry();
        screen->setParent(frame.clientArea());
        screen->setGeometry(place);
        screen->hide();
    }
    m_screens[id] = screen;
    ScreenList::wire(*this, *screen);
    screen->onLoad();
    return find(id);
}

void App::show(ScreenId id)
{
    Screen *screen = load(id);
    if (!screen)
        return;
    if (screen->isChild()) {
        MainFrame &frame = ensureFrame();
        if (!frame.isVisible())
            frame.show();
        screen->show();
        screen->raise();
        m_childOrder.erase(std::remove(m_childOrder.begin(), m_childOrder.end(), screen), m_childOrder.end());
        m_childOrder.emplace_back(screen);
        frame.updateClientExtent();
        makeActive(screen);
        return;
    }
    const bool wasVisible = screen->isVisible();
    screen->show();
    screen->raise();
    screen->activateWindow();
    if (!wasVisible)
        screen->onActivate();
}

void App::makeActive(Screen *screen)
{
    if (m_activeChild == screen)
        return;
    m_activeChild = screen;
    if (m_frame)
        m_frame->showMenusOf(screen);
    if (screen)
        screen->onActivate();
}

void App::hide(ScreenId id)
{
    Screen *screen = load(id);
    if (!screen)
        return;
    screen->hide();
    if (!screen->isChild())
        return;
    if (m_frame)
        m_frame->updateClientExtent();
    if (m_activeChild != screen)
        return;
    // The next visible child in front becomes the active one.
    Screen *next = nullptr;
    for (auto it = m_childOrder.rbegin(); it != m_childOrder.rend(); ++it) {
        if (*it && *it != screen && !(*it)->isHidden()) {
            next = *it;
            break;
        }
    }
    m_activeChild = nullptr;
    makeActive(next);
    if (!next && m_frame)
        m_frame->showMenusOf(nullptr);
}

void App::unload(ScreenId id)
{
    Screen *screen = find(id);
    if (!screen || !screen->mayUnload())
        return;
    const quint64 endsRefused = m_endsRefused;
    screen->onUnload();
    if (m_ended)
        return;
    // An unload rule that ends the program and was refused keeps the screen.
    if (m_endsRefused != endsRefused)
        return;
    // The unload rule may have shown or hidden other screens; this one goes.
    if (find(id) != screen)
        return;
    if (!screen->isHidden())
        hide(id);
    forget(screen);
    screen->setParent(nullptr);
    screen->deleteLater();
}

void App::forget(Screen *screen)
{
    for (auto it = m_screens.begin(); it != m_screens.end(); ++it) {
        if (it->second == screen) {
            m_screens.erase(it);
            break;
        }
    }
    m_childOrder.erase(std::remove(m_childOrder.begin(), m_childOrder.end(), screen), m_childOrder.end());
    if (m_activeChild == screen)
        m_activeChild = nullptr;
}

bool App::endProgram()
{
    if (m_ended)
        return true;
    // A screen asked may show a box, while which anything can happen.
    std::vector<QPointer<Screen>> asked;
    for (const auto &[id, screen] : m_screens) {
        (void)id;
        asked.emplace_back(screen);
    }
    for (const QPointer<Screen> &screen : asked) {
        if (screen && !screen->mayUnload()) {
            ++m_endsRefused;
            return false;
        }
        if (m_ended)
            return true;
    }
    m_ended = true;
    for (auto &[id, screen] : m_screens) {
        (void)id;
        if (screen)
            screen->onProgramEnding();
    }
    for (auto &[id, screen] : m_screens) {
        (void)id;
        if (screen) {
            screen->hide();
            screen->deleteLater();
        }
    }
    m_screens.clear();
    m_childOrder.clear();
    m_activeChild = nullptr;
    if (m_frame) {
        m_frame->hide();
        m_frame->deleteLater();
    }
    Q_EMIT programEnded();
    return true;
}

namespace {

// Whether one of the menus' items, or an item of their submenus, is
// enabled and has this shortcut.
bool menusHaveShortcut(const QList<QAction *> &actions, const QKeySequence &key)
{
    for (QAction *action : actions) {
        if (!action->isEnabled())
            continue;
        if (action->shortcuts().contains(key))
            return true;
        if (QMenu *menu = action->menu(); menu && menusHaveShortcut(menu->actions(), key))
            return true;
    }
    return false;
}

} // namespace

bool App::eventFilter(QObject *watched, QEvent *event)
{
    // A screen's menu shortcuts win over a text box's own keys: on X11 a
    // line edit takes Ctrl+E (end of line), Ctrl+S and others for itself,
    // and the menu item would never see them while the cursor is in a cell.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        auto *widget = qobject_cast<QWidget *>(watched);
        const int k = key->key();
        const bool modifierAlone = k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta
            || k == Qt::Key_AltGr || k == Qt::Key_unknown;
        if (widget && (mods & Qt::ControlModifier) && !modifierAlone) {
            const QKeySequence sequence(QKeyCombination(mods, Qt::Key(k)));
            for (QWidget *w = widget; w; w = w->parentWidget()) {
                auto *s = qobject_cast<Screen *>(w);
                if (s && find(s->id()) == s) {
                    if (menusHaveShortcut(s->menuBarActions(), sequence))
                        return true; // not taken by the box: the shortcut acts
                    break;
                }
                if (w->isWindow())
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    // Enter presses a screen's default button and Esc its cancel button,
    // wherever the focus is on that screen.
    if (event->type() != QEvent::KeyPress || QApplication::activePopupWidget())
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if ((!enter && !escape) || mods != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (!widget->isWindow() && !widget->hasFocus()))
        return QObject::eventFilter(watched, event);
    // Only the screen the widget's own window belongs to: a message box or
    // file dialog that a screen opened is a window of its own, and Enter or
    // Esc there answers it, never the screen's buttons.
    Screen *screen = nullptr;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *s = qobject_cast<Screen *>(w); s && find(s->id()) == s) {
            screen = s;
            break;
        }
        if (w->isWindow())
            break;
    }
    if (!screen)
        return QObject::eventFilter(watched, event);
    if (enter) {
        // Enter on a focused button presses that button.
        if (auto *focused = qobject_cast<QAbstractButton *>(widget)) {
            focused->animateClick();
            return true;
        }
        if (QAbstractButton *button = screen->defaultButton(); button && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    if (QAbstractButton *button = screen->cancelButton(); button && button->isEnabled()) {
        button->click();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
