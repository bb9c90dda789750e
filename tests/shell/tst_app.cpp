// The screen lifecycle: show, hide and unload with their load, activation
// and unload rules, the front child's menus, and the end of the program.
#include "platform/gui/controls.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "shell/gui/screen.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Every Recording rule appends "<screen name> <rule>" here in the order the rules run. Tests clear
// it just before the step they check, so QCOMPARE sees only the events that step caused.
QStringList g_events;

// A screen that writes down every rule it runs.
class Recording : public Screen
{
public:
    // The top of 300 set here is what showLoadsThenActivates reads back through Twips::top. Text1
    // lets tests check whether state survives. The single menu item, titled with the screen's
    // name, lets frontChildMenusInTheFrame tell whose menus the frame is showing.
    Recording(ScreenId id, Kind kind)
        : Screen(kind, Look::Desktop)
    {
        placeScreen(0, 300, 3000, 3000);
        box = new TextBox(this);
        box->setObjectName(QStringLiteral("Text1"));
        QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
        addMenuItem(file, screenName(id), QStringLiteral("mnuItem"));
    }
    void onLoad() override { g_events << screenName(id()) + QStringLiteral(" load"); }
    void onActivate() override { g_events << screenName(id()) + QStringLiteral(" activate"); }
    // The entry is logged before whenUnloaded runs, so anything the hook causes comes after
    // "<name> unload" (see unloadRuleMayShowAnotherScreen).
    void onUnload() override
    {
        g_events << screenName(id()) + QStringLiteral(" unload");
        // whenUnloaded is empty unless a test sets it, and an empty std::function throws when
        // called, so it is tested first.
        if (whenUnloaded)
            whenUnloaded();
    }
    TextBox *box = nullptr;
    std::function<void()> whenUnloaded;
};

} // namespace

class AppTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void showLoadsThenActivates();
    void hideKeepsEverything();
    void hideCreatesHidden();
    void unloadDestroysAndShowStartsAfresh();
    void unloadRuleMayShowAnotherScreen();
    void frontChildMenusInTheFrame();
    void windowsActivateWhenShownAgain();
    void endingTheProgram();
    void enterAndEscapeReachTheScreenButtons();
    void dialogsOfAScreenKeepTheirKeys();

private:
    // The static_cast holds only while the factory from init builds every screen as a Recording.
    // Tests that switch to the real factory use find() directly. A null from find stays null.
    Recording *screen(ScreenId id) const { return static_cast<Recording *>(m_app->find(id)); }
    std::unique_ptr<App> m_app;
};

void AppTest::init()
{
    g_events.clear();
    // Each test gets a new App, so no screen, frame or hook carries over from the test before.
    m_app = std::make_unique<App>();
    m_app->setFactory([](ScreenId id) -> std::unique_ptr<Screen> {
        // Calculator and Calendar become top-level windows; every other id, the frame's strip
        // included, is a child Recording. That is why the strip's own load and activate show up in
        // g_events.
        const bool window = id == ScreenId::Calculator || id == ScreenId::Calendar;
        return std::make_unique<Recording>(id, window ? Screen::Kind::Window : Screen::Kind::Child);
    });
}

void AppTest::cleanup()
{
    m_app.reset();
}

void AppTest::showLoadsThenActivates()
{
    QVERIFY(!m_app->frame());
    m_app->show(ScreenId::Register);
    // No frame exists until the first child is shown.
    QVERIFY(m_app->frame());
    // The frame shows FrameStrip first, when it is created.
    QCOMPARE(g_events, (QStringList{"Form3 load", "Form3 activate", "frmCheck2 load", "frmCheck2 activate"}));
    QCOMPARE(m_app->activeChild(), m_app->find(ScreenId::Register));
    QCOMPARE(screen(ScreenId::Register)->parentWidget(), m_app->frame()->clientArea());
    QCOMPARE(Twips::top(screen(ScreenId::Register)), 300);
    // Showing the front child again runs nothing.
    g_events.clear();
    // Showing the child that is already in front runs neither load nor activate.
    m_app->show(ScreenId::Register);
    QCOMPARE(g_events, QStringList());
}

void AppTest::hideKeepsEverything()
{
    m_app->show(ScreenId::Register);
    screen(ScreenId::Register)->box->setText(QStringLiteral("kept"));
    // Hiding keeps the object, so the "kept" text set above is still there when it is shown again.
    m_app->hide(ScreenId::Register);
    QVERIFY(screen(ScreenId::Register)->isHidden());
    // With another child in front, showing Register again must activate it but must not load it
    // again.
    m_app->show(ScreenId::CardSafe);
    g_events.clear();
    m_app->show(ScreenId::Register);
    QCOMPARE(g_events, QStringList{"frmCheck2 activate"});
    QCOMPARE(screen(ScreenId::Register)->box->text(), QStringLiteral("kept"));
}

void AppTest::hideCreatesHidden()
{
    m_app->show(ScreenId::Register);
    g_events.clear();
    // Hiding a screen that is not loaded still loads it: load runs, activate does not, and it
    // stays hidden.
    m_app->hide(ScreenId::FileEncryption);
    QCOMPARE(g_events, QStringList{"frmmainFileEncript load"});
    QVERIFY(m_app->find(ScreenId::FileEncryption));
    QVERIFY(m_app->find(ScreenId::FileEncryption)->isHidden());
    // load() on a loaded screen hands back the same instance rather than making a second one.
    QCOMPARE(m_app->load(ScreenId::FileEncryption), m_app->find(ScreenId::FileEncryption));
}

void AppTest::unloadDestroysAndShowStartsAfresh()
{
    m_app->show(ScreenId::ShadedSheet);
    QPointer<Recording> first = screen(ScreenId::ShadedSheet);
    first->box->setText(QStringLiteral("changed"));
    g_events.clear();
    m_app->unload(ScreenId::ShadedSheet);
    // The next child in front (here the frame's strip) becomes active.
    QCOMPARE(g_events, (QStringList{"frmCheck unload", "Form3 activate"}));
    QVERIFY(!m_app->find(ScreenId::ShadedSheet));
    m_app->show(ScreenId::ShadedSheet);
    QVERIFY(screen(ScreenId::ShadedSheet) != first);
    // The new instance starts with an empty box, not the "changed" text.
    QCOMPARE(screen(ScreenId::ShadedSheet)->box->text(), QString());
    QTRY_VERIFY(!first);                 // the old one is gone
    // Unloading a screen that was never loaded must not fail and logs nothing.
    m_app->unload(ScreenId::Calculator); // not there: nothing happens
}

void AppTest::unloadRuleMayShowAnotherScreen()
{
    m_app->show(ScreenId::Register);
    m_app->hide(ScreenId::Register);
    m_app->show(ScreenId::CardSafe);
    // The hook hides the screen being unloaded and shows Register. The expected log is the unload,
    // then the strip activating as the next front child, then Register activating. CardSafe must
    // still end up unloaded.
    screen(ScreenId::CardSafe)->whenUnloaded = [this] {
        m_app->hide(ScreenId::CardSafe);
        m_app->frame()->setCaption(QStringLiteral("Pemberlux"));
        m_app->show(ScreenId::Register);
    };
    g_events.clear();
    m_app->unload(ScreenId::CardSafe);
    QCOMPARE(g_events, (QStringList{"frmCheck4 unload", "Form3 activate", "frmCheck2 activate"}));
    QVERIFY(!m_app->find(ScreenId::CardSafe));
    QCOMPARE(m_app->activeChild(), m_app->find(ScreenId::Register));
}

void AppTest::frontChildMenusInTheFrame()
{
    m_app->show(ScreenId::Register);
    // Collects the text of every item in every top-level menu of the frame's menu bar. Each
    // Recording adds one item named after its screen, so the list names the child whose menus are
    // shown.
    auto items = [this] {
        QStringList texts;
        for (QAction *top : m_app->frame()->menuBar()->actions())
            for (QAction *item : top->menu()->actions())
                texts << item->text();
        return texts;
    };
    QCOMPARE(items(), QStringList{"frmCheck2"});
    m_app->show(ScreenId::ShadedSheet);
    QCOMPARE(items(), QStringList{"frmCheck"});
    // Hiding the front child brings the next visible one to the front.
    m_app->hide(ScreenId::ShadedSheet);
    QCOMPARE(m_app->activeChild(), m_app->find(ScreenId::Register));
    QCOMPARE(items(), QStringList{"frmCheck2"});
    // A window never takes the frame's menus.
    m_app->show(ScreenId::Calendar);
    QCOMPARE(items(), QStringList{"frmCheck2"});
    QVERIFY(m_app->find(ScreenId::Calendar)->isWindow());
}

void AppTest::windowsActivateWhenShownAgain()
{
    // A window shown alone creates no frame.
    m_app->show(ScreenId::Calculator);
    QCOMPARE(g_events, (QStringList{"CalculatorForm load", "CalculatorForm activate"}));
    QVERIFY(!m_app->frame()); // a window needs no frame
    g_events.clear();
    m_app->hide(ScreenId::Calculator);
    m_app->show(ScreenId::Calculator);
    QCOMPARE(g_events, QStringList{"CalculatorForm activate"});
    // The close box unloads it.
    g_events.clear();
    // close() takes the same path as the window's close box. It runs the unload rule and drops the
    // screen from the App.
    m_app->find(ScreenId::Calculator)->close();
    QCOMPARE(g_events, QStringList{"CalculatorForm unload"});
    QVERIFY(!m_app->find(ScreenId::Calculator));
}

void AppTest::endingTheProgram()
{
    m_app->show(ScreenId::Register);
    m_app->show(ScreenId::Calendar);
    QPointer<MainFrame> frame = m_app->frame();
    QSignalSpy ended(m_app.get(), &App::programEnded);
    g_events.clear();
    m_app->endProgram();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(g_events, QStringList()); // no unload rule runs
    QVERIFY(!m_app->find(ScreenId::Register));
    QVERIFY(!m_app->find(ScreenId::Calendar));
    QTRY_VERIFY(!frame);
    // Nothing comes back afterwards.
    m_app->show(ScreenId::Register);
    QVERIFY(!m_app->find(ScreenId::Register));
    m_app->endProgram();
    QCOMPARE(ended.count(), 1);
}

void AppTest::enterAndEscapeReachTheScreenButtons()
{
    // Through a real screen: the register's cancel button.
    m_app->setFactory({});
    m_app->show(ScreenId::Register);
    // Key clicks are only delivered as a user's would be once the frame is the active window.
    m_app->frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
    auto *cell = m_app->find(ScreenId::Register)->findChild<TextBox *>(QStringLiteral("Text4"));
    auto *clear = m_app->find(ScreenId::Register)->findChild<QPushButton *>(QStringLiteral("Command11"));
    QSignalSpy clicked(clear, &QPushButton::clicked);
    cell->setFocus();
    QTest::keyClick(cell, Qt::Key_Return); // the register has no default button
    QCOMPARE(clicked.count(), 0);
    cell->setFocus();                                         // Enter took it to the next line
    // Escape with Shift held must not count as Escape.
    QTest::keyClick(cell, Qt::Key_Escape, Qt::ShiftModifier); // not plain Esc
    QCOMPARE(clicked.count(), 0);
    QTest::keyClick(cell, Qt::Key_Escape);
    QCOMPARE(clicked.count(), 1);
}

void AppTest::dialogsOfAScreenKeepTheirKeys()
{
    // A dialog owned by the register, as its file dialogs are, with a text
    // box focused: Esc ends the dialog and never clears the page.
    m_app->setFactory({});
    m_app->show(ScreenId::Register);
    Screen *reg = m_app->find(ScreenId::Register);
    auto *clear = reg->findChild<QPushButton *>(QStringLiteral("Command11"));
    QSignalSpy clicked(clear, &QPushButton::clicked);
    QDialog dialog(reg);
    auto *name = new QLineEdit(&dialog);
    QTimer guard; // ends the dialog if Esc does not reach it
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &dialog, [&] { dialog.done(42); });
    // The zero-delay timer fires once exec() has started the dialog's event loop. If the QVERIFY
    // inside fails, it returns only from the lambda and the guard ends the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Escape);
    });
    guard.start(5000);
    const int result = dialog.exec();
    guard.stop();
    QCOMPARE(result, int(QDialog::Rejected));
    // Esc was consumed by the dialog, so the register's clear button was never clicked.
    QCOMPARE(clicked.count(), 0);
}

VANTREL_TEST_MAIN(AppTest)
#include "tst_app.moc"
