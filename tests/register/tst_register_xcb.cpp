// The register's keys where the window system has a say: on X (xcb) a line
// edit takes some Ctrl keys for itself (Ctrl+E is "end of line" there), so
// the menus' shortcuts must be seen to act from inside a cell; and a frame
// larger than its screen scrolls so that every line can be reached by the
// keyboard. Run on xcb under Xvfb (xcb-run.sh); on the offscreen platform
// the same checks run where they mean something.
#include "platform/logic/clock.h"
#include "register/gui/reconcilewindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

using namespace TestSupport;
using LineMap::cell;

class RegisterXcbTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void menuShortcutsActInACell_data();
    void menuShortcutsActInACell();
    void everyLineIsReachedByTheKeyboard();

private:
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    std::unique_ptr<App> m_app;
};

void RegisterXcbTest::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setToday(QDate(2026, 12, 14));
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    reg()->openWorkingPage();
    reg()->savePromptTimer()->stop();
    m_app->frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->frame()));
    QTRY_COMPARE(QApplication::focusWindow(), m_app->frame()->windowHandle());
}

void RegisterXcbTest::cleanup()
{
    m_app.reset();
    Clock::setToday({});
}

void RegisterXcbTest::menuShortcutsActInACell_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Ctrl+E: Exit") << QKeySequence(Qt::CTRL | Qt::Key_E) << "ended";
    QTest::newRow("Ctrl+S: Save") << QKeySequence(Qt::CTRL | Qt::Key_S) << "saved";
    QTest::newRow("Ctrl+O: Open") << QKeySequence(Qt::CTRL | Qt::Key_O) << "dialog";
    QTest::newRow("Ctrl+Shift+R: Reconcile") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R) << "reconcile";
    QTest::newRow("F9: Recompute Balances") << QKeySequence(Qt::Key_F9) << "recomputed";
}

void RegisterXcbTest::menuShortcutsActInACell()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, effect);
    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("100"));
    reg()->setCellText(cell(1, LineMap::Payment), QStringLiteral("10"));
    reg()->setCellText(cell(2, LineMap::Payment), QStringLiteral("5"));
    reg()->setCellText(cell(1, LineMap::Payment), QStringLiteral("20")); // line 2 now stale
    QWidget *payment = reg()->cell(cell(1, LineMap::Payment));
    payment->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), payment);
    FileDialogStub dialogs;
    // Through the window, as the window system hands a key over.
    QTest::keySequence(m_app->frame()->windowHandle(), key);
    if (effect == u"ended") {
        QTRY_VERIFY(m_app->hasEnded());
    } else if (effect == u"saved") {
        QTRY_VERIFY(QFileInfo::exists(QDir(documentsFolder()).filePath(QStringLiteral("Currentpage.cbk"))));
        QVERIFY(reg()->history().isClean());
    } else if (effect == u"dialog") {
        QTRY_COMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().title, QStringLiteral("CheckBook files only"));
    } else if (effect == u"reconcile") {
        QTRY_VERIFY(m_app->find<ReconcileWindow>() && m_app->find<ReconcileWindow>()->isVisible());
    } else {
        QTRY_VERIFY(reg()->model().staleBalances().isEmpty());
        QCOMPARE(reg()->cellText(cell(2, LineMap::Balance)), QStringLiteral("75"));
    }
    // The cell itself took nothing: the payment is as it was.
    if (!m_app->hasEnded())
        QCOMPARE(reg()->cellText(cell(1, LineMap::Payment)), QStringLiteral("20"));
}

void RegisterXcbTest::everyLineIsReachedByTheKeyboard()
{
    const QRect screen = m_app->frame()->screen()->availableGeometry();
    // Enter goes down the lines from line 1's check number.
    QWidget *first = reg()->cell(cell(1, LineMap::Check));
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        QWidget *focused = QApplication::focusWidget();
        QCOMPARE(focused, reg()->cell(cell(line, LineMap::Check)));
        const QRect shown(focused->mapToGlobal(QPoint(0, 0)), focused->size());
        // Whole on the screen and within the frame's visible part.
        QVERIFY2(screen.contains(shown),
                 qPrintable(QStringLiteral("line %1 at %2,%3 %4x%5 is off the screen")
                                .arg(line)
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())));
        const QRect frameShown(m_app->frame()->mapToGlobal(QPoint(0, 0)), m_app->frame()->size());
        QVERIFY2(frameShown.contains(shown), qPrintable(QStringLiteral("line %1 is outside the frame").arg(line)));
        QTest::keyClick(focused, Qt::Key_Return);
    }
}

VANTREL_TEST_MAIN(RegisterXcbTest)
#include "tst_register_xcb.moc"
