#include "shell/gui/mainframe.h"

#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/gui/screen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>

MainFrame::MainFrame()
{
    setObjectName(QStringLiteral("MDIForm1"));
    setCaption(QStringLiteral("Vantrel"));
    setWindowIcon(QApplication::windowIcon());
    setFont(Fonts::screenDefault());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("clientArea"));
    // A holder of screens, not a stop of the keyboard's way through them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_desk = new QWidget;
    m_desk->setObjectName(QStringLiteral("desk"));
    setBackground(m_desk, Qt::white);
    setBackground(m_scroll->viewport(), Qt::white);
    m_scroll->setWidget(m_desk);
    setCentralWidget(m_scroll);
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    menuBar()->setNativeMenuBar(false);

    move(Twips::point(75, 450));
    applySize();
    // The keyboard's way through a screen larger than the frame scrolls
    // along with it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_desk->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now, 8, 8);
    });
}

MainFrame::~MainFrame() = default;

void MainFrame::setCaption(const QString &caption)
{
    m_caption = caption;
    // "[*]" is where the desktop's mark of unsaved changes goes; a caption
    // that holds those three characters itself keeps them as they are.
    QString title = caption;
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowModified(false);
    setWindowTitle(title + QStringLiteral("[*]"));
    Q_EMIT captionChanged(caption);
}

void MainFrame::setWidthTwips(int width)
{
    m_widthTwips = width;
    applySize();
}

void MainFrame::setHeightTwips(int height)
{
    m_heightTwips = height;
    applySize();
}

void MainFrame::setSizeTwips(int width, int height)
{
    m_widthTwips = width;
    m_heightTwips = height;
    applySize();
}

void MainFrame::applySize()
{
    // The size is the frame's outer size; take off what the window manager
    // adds around the client (nothing before the frame is first shown).
    const QSize decoration = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    QSize size = Twips::size(m_widthTwips, m_heightTwips) - decoration;
    // Never larger than the screen it is on (a high scale on a small screen):
    // what does not fit is scrolled to. The offscreen platform's screen is
    // a made-up one and bounds nothing.
    if (const QScreen *on = screen(); on && QGuiApplication::platformName() != u"offscreen") {
        const QRect free = on->availableGeometry();
        const QPoint at = isVisible() ? frameGeometry().topLeft() : pos();
        const QSize room(free.right() + 1 - qMax(at.x(), free.left()), free.bottom() + 1 - qMax(at.y(), free.top()));
        size = size.boundedTo(room - decoration);
    }
    resize(size);
}

void MainFrame::showMenusOf(Screen *screen)
{
    QMenuBar *bar = menuBar();
    const QList<QAction *> current = bar->actions();
    for (QAction *action : current)
        bar->removeAction(action);
    if (screen)
        bar->addActions(screen->menuBarActions());
}

void MainFrame::updateClientExtent()
{
    // What the child screens show, not their empty margins nor the controls
    // they keep outside their own area.
    QRect extent;
    for (QObject *object : m_desk->children()) {
        auto *screen = qobject_cast<QWidget *>(object);
        if (!screen || screen->isHidden())
            continue;
        for (QObject *inner : screen->children()) {
            auto *control = qobject_cast<QWidget *>(inner);
            if (!control || control->isHidden() || control->isWindow())
                continue;
            const QRect shown = control->geometry() & screen->rect();
            if (!shown.isEmpty())
                extent |= shown.translated(screen->pos());
        }
    }
    m_desk->setMinimumSize(QSize(qMax(0, extent.right() + 1), qMax(0, extent.bottom() + 1)));
}

void MainFrame::closeEvent(QCloseEvent *event)
{
    // Closing the frame ends the program at once; only work under way on a
    // screen may ask to go on.
    App *app = App::current();
    if (app && !app->endProgram())
        event->ignore();
    else
        event->accept();
}
