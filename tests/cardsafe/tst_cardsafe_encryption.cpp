#include "cardsafe/gui/cardsafepage.h"
#include "cardsafe/gui/fileencryptionwindow.h"
#include "platform/gui/controls.h"
#include "shell/gui/app.h"
#include "support/cardsafefixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

#include <sys/stat.h>

using TestSupport::FileDialogStub;
using TestSupport::MessageBoxSpy;

namespace {

// The program at the card safe, with the file encryption screen it leads to.
struct Running : TestSupport::CardSafeRun {
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    void menu(const char *name) const { action(name)->trigger(); }
    Screen *encryption() const { return app->find(ScreenId::FileEncryption); }
    QWidget *encryptionControl(const char *name) const
    {
        return encryption() ? encryption()->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    }
    QString encryptionFileName() const
    {
        auto *box = qobject_cast<MultiLineTextBox *>(encryptionControl("txtFileName"));
        return box ? box->text() : QStringLiteral("(no box)");
    }
    // Types the password and presses the command, as the user does; true
    // once the command's run has ended.
    bool runCommand(const char *command, const QString &password) const
    {
        auto *passwordBox = qobject_cast<QLineEdit *>(encryptionControl("txtPassword"));
        Q_ASSERT(passwordBox);
        passwordBox->clear();
        QTest::keyClicks(passwordBox, password);
        auto *screen = app->find<FileEncryptionWindow>();
        QSignalSpy ended(screen, &FileEncryptionWindow::runEnded);
        QTest::mouseClick(encryptionControl(command), Qt::LeftButton);
        return !screen->isRunning() || ended.wait(120000);
    }
};

QString documents(const QString &name)
{
    return QDir(TestSupport::documentsFolder()).filePath(name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// The card safe with the file encryption screen: the file name handed over,
// the commands it opens the screen with, and a card-safe file that goes
// through encryption and comes back whole.
class CardSafeEncryptionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void fileCommandsHandTheNameOver_data();
    void fileCommandsHandTheNameOver();
    void buttonsShowTheScreenWithOneCommand_data();
    void buttonsShowTheScreenWithOneCommand();
    void encryptedFileComesBackWhole_data();
    void encryptedFileComesBackWhole();
};

void CardSafeEncryptionTest::init()
{
    QDir folder(TestSupport::documentsFolder());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

void CardSafeEncryptionTest::fileCommandsHandTheNameOver_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content"); // of the file opened
    QTest::newRow("Save As") << "mnuSave" << QByteArray();
    QTest::newRow("Open a card-safe file") << "mnuOpen" << QByteArray("card-safe file");
    QTest::newRow("Open a text file") << "mnuOpen" << QByteArray("not a page\r\n");
}

void CardSafeEncryptionTest::fileCommandsHandTheNameOver()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    Running run;
    FileDialogStub dialogs;
    MessageBoxSpy boxes;
    const QString path = documents(QStringLiteral("cards.ccf"));
    if (content == "card-safe file") {
        CardSafeFile::Texts texts;
        texts[1] = QStringLiteral("Visa");
        QVERIFY(CardSafeFile::save(path, texts).ok);
    } else if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(!run.encryption());
    dialogs.accept(path);
    run.menu(qPrintable(command));
    // Created to hold the name, not shown; the card safe stays in front.
    QVERIFY(run.encryption());
    QVERIFY(run.encryption()->isHidden());
    QCOMPARE(run.encryptionFileName(), path);
    QCOMPARE(run.app->activeChild(), run.safe);

    // A cancelled dialog leaves the name as it was.
    dialogs.cancel();
    run.menu(qPrintable(command));
    QCOMPARE(run.encryptionFileName(), path);
}

void CardSafeEncryptionTest::buttonsShowTheScreenWithOneCommand_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("disabled");
    QTest::addColumn<QString>("enabled");
    // clang-format off
    QTest::newRow("Encrypt  File") << "ComDecrypt" << "cmdDecrypt" << "cmdEncrypt";
    QTest::newRow("Decrypt  File") << "ComDe" << "cmdEncrypt" << "cmdDecrypt";
    // clang-format on
}

void CardSafeEncryptionTest::buttonsShowTheScreenWithOneCommand()
{
    QFETCH(QString, button);
    QFETCH(QString, disabled);
    QFETCH(QString, enabled);
    Running run;
    QTest::mouseClick(run.button(qPrintable(button)), Qt::LeftButton);
    QVERIFY(run.encryption());
    QVERIFY(run.encryption()->isVisible());
    QVERIFY(!run.encryptionControl(qPrintable(disabled))->isEnabled());
    QVERIFY(run.encryptionControl(qPrintable(enabled))->isEnabled());
    // The card safe's own buttons stay as they were until a command completes.
    QVERIFY(run.button("ComDecrypt")->isEnabled());
    QVERIFY(run.button("ComDe")->isEnabled());
}

void CardSafeEncryptionTest::encryptedFileComesBackWhole_data()
{
    QTest::addColumn<QString>("decryptPassword");
    QTest::addColumn<bool>("back");
    QTest::newRow("same password") << "correct horse battery" << true;
    QTest::newRow("wrong password") << "correct horse battery!" << false;
}

void CardSafeEncryptionTest::encryptedFileComesBackWhole()
{
    QFETCH(QString, decryptPassword);
    QFETCH(bool, back);
    const QString password = QStringLiteral("correct horse battery");
    Running run;
    FileDialogStub dialogs;
    MessageBoxSpy boxes(MessageBox::Answer::Yes);

    CardSafeFile::Texts texts;
    for (int n = 1; n <= CardGrid::GridCellCount; ++n)
        texts[n] = n % 7 ? QStringLiteral("%1 4111 1111 1111 %2").arg(n).arg(1000 + n) : QString();
    for (int n = CardGrid::FirstTitle; n <= CardGrid::CellCount; ++n)
        texts[n] = CardGrid::defaultTitle(n);
    texts[158] = QStringLiteral("  Bank\r\n\r\n");
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        run.safe->setCellText(n, texts[n]);

    // Save, then encrypt from the card safe's button.
    dialogs.acceptPreset();
    run.menu("mnuSave");
    const QString path = documents(QStringLiteral("CreditCard.ccf"));
    const QByteArray plain = readFile(path);
    QVERIFY(plain.contains("4111 1111 1111"));
    QTest::mouseClick(run.button("ComDecrypt"), Qt::LeftButton);
    QCOMPARE(run.encryptionFileName(), path);
    QVERIFY(run.runCommand("cmdEncrypt", password));
    QCOMPARE(qobject_cast<QLabel *>(run.encryptionControl("lblMessage"))->text(),
             QStringLiteral("File encryption complete!"));
    const QByteArray encrypted = readFile(path);
    QVERIFY(!encrypted.isEmpty());
    QVERIFY(!encrypted.contains("4111"));
    QVERIFY(!encrypted.contains("Name1"));
    QVERIFY(!run.button("ComDecrypt")->isEnabled());
    QCOMPARE(modeOf(path), 0600);
    QTest::mouseClick(run.encryptionControl("cmdExit"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!run.encryption());

    // The encrypted file does not open: nothing changes, the user is told
    // that it is encrypted and how to open it, and its name is ready for
    // decryption.
    run.safe->clearGrid();
    const CardSafeFile::Texts cleared = run.safe->texts();
    boxes.clear();
    dialogs.accept(path);
    run.menu("mnuOpen");
    QCOMPARE(boxes.count(), 1);
    // Said once: what to do, and nothing that says it again otherwise.
    QCOMPARE(boxes.last().text,
             QStringLiteral("The file was not opened.\n\n\"%1\" could not be read: it is "
                            "encrypted.\n\n")
                     .arg(path)
                 + CardSafePage::EncryptedText);
    QVERIFY(boxes.last().text.contains(QStringLiteral("encrypted")));
    QVERIFY(boxes.last().text.contains(QStringLiteral("\"Decrypt  File\"")));
    QCOMPARE(boxes.last().title, MessageBox::appTitle());
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Information);
    QCOMPARE(run.safe->texts(), cleared);
    QCOMPARE(readFile(path), encrypted);

    QTest::mouseClick(run.button("ComDe"), Qt::LeftButton);
    QVERIFY(run.encryption()->isVisible());
    QCOMPARE(run.encryptionFileName(), path);
    QVERIFY(!run.encryptionControl("cmdEncrypt")->isEnabled());
    QVERIFY(run.runCommand("cmdDecrypt", decryptPassword));
    // A wrong password is never reported as a completed decryption.
    QCOMPARE(qobject_cast<QLabel *>(run.encryptionControl("lblMessage"))->text(),
             back ? QStringLiteral("File decryption complete!") : QStringLiteral("The file was not decrypted."));
    QVERIFY(!run.button("ComDe")->isEnabled());
    QCOMPARE(modeOf(path), 0600);

    // Open again: every cell back, or nothing changed at all (and the file
    // said to be encrypted still).
    boxes.clear();
    dialogs.accept(path);
    run.menu("mnuOpen");
    QCOMPARE(boxes.count(), back ? 0 : 1);
    if (back) {
        QCOMPARE(readFile(path), plain);
        for (int n = 1; n <= CardGrid::CellCount; ++n)
            QCOMPARE(run.safe->cellText(n), texts[n]);
    } else {
        QCOMPARE(readFile(path), encrypted);
        QCOMPARE(run.safe->texts(), cleared);
    }
}

VANTREL_TEST_MAIN(CardSafeEncryptionTest)
#include "tst_cardsafe_encryption.moc"
