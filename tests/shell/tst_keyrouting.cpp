#include "platform/controls.h"
#include "register/frmcheck2.h"
#include "shell/app.h"
#include "support/testsupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

// Enter and Esc reach a screen's default and cancel buttons only from the
// screen itself, never from a dialog the screen owns.
class KeyRoutingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escapeInAScreensDialogStaysInTheDialog();
};

void KeyRoutingTest::escapeInAScreensDialogStaysInTheDialog()
{
    TestSupport::MessageBoxSpy spy;
    App app;
    app.start();
    auto *reg = app.find<frmCheck2>();
    QVERIFY(reg);
    reg->setCellText(1, QStringLiteral("101"));

    // Like the file dialogs, owned by the register, with a text box focused.
    QDialog dialog(reg);
    auto *name = new QLineEdit(&dialog);
    int result = -1;
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Escape);
    });
    QTimer guard; // ends a dialog that Esc did not reach
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &dialog, [&] { dialog.done(42); });
    guard.start(5000);
    result = dialog.exec();
    guard.stop();
    QCOMPARE(result, int(QDialog::Rejected));
    // The register's Esc button ("Clear All Text Boxes ...") was not pressed.
    QCOMPARE(reg->cellText(1), QStringLiteral("101"));

    // On the register itself Esc still clears.
    reg->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(reg->window()));
    reg->cell(2)->setFocus();
    QTest::keyClick(reg->cell(2), Qt::Key_Escape);
    QCOMPARE(reg->cellText(1), QString());
}

VANTREL_TEST_MAIN(KeyRoutingTest)
#include "tst_keyrouting.moc"
