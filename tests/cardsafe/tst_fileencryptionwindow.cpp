// The file encryption screen: its controls, its input checks with their
// boxes and focus, its commands on real files, and its link to the card
// safe.
#include "crypto/cryptotesting.h"
#include "support/testsupport.h"

#include "cardsafe/fileencryptionwindow.h"
#include "crypto/cipher.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "shell/app.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace CryptoTesting;

namespace {

const QString Password = QStringLiteral("swordfish");

} // namespace

class tst_frmmainFileEncript : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<App> m_app;
    FileEncryptionWindow *m_screen = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;

    template <class T> T *control(const char *name) const
    {
        auto *widget = m_screen->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    MultiLineTextBox *fileName() const { return control<MultiLineTextBox>("txtFileName"); }
    TextBox *password() const { return control<TextBox>("txtPassword"); }
    QString status() const { return control<QLabel>("lblMessage")->text(); }
    void click(const char *button) const { control<QPushButton>(button)->click(); }

    QString makeFile(const QString &name, const QByteArray &content) const
    {
        const QString path = m_dir->filePath(name);
        writeFile(path, content);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Cipher::setWriteParamsForTesting(Cipher::LowestParams);
    }

    void cleanupTestCase()
    {
        Cipher::setWriteParamsForTesting(std::nullopt);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_app = std::make_unique<App>();
        m_app->show(ScreenId::FileEncryption);
        m_screen = m_app->find<FileEncryptionWindow>();
        QVERIFY(m_screen);
    }

    void cleanup()
    {
        m_app.reset();
        m_screen = nullptr;
        m_dir.reset();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place"); // left, top, width, height in twips
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("points");
        QTest::newRow("lblMessage") << "lblMessage" << QRect(2400, 120, 3375, 495) << "" << false << 8.25;
        QTest::newRow("lblFileName") << "lblFileName" << QRect(60, 600, 1530, 255) << "File Name:" << true << 12.0;
        QTest::newRow("txtFileName") << "txtFileName" << QRect(1680, 600, 4815, 1245) << "" << false << 8.25;
        QTest::newRow("cmdBrowse") << "cmdBrowse" << QRect(6720, 600, 1455, 1290) << "&Browse" << false << 8.25;
        QTest::newRow("lblPassword") << "lblPassword" << QRect(135, 2040, 1410, 255) << "Password:" << true << 12.0;
        QTest::newRow("txtPassword") << "txtPassword" << QRect(1680, 2040, 4815, 525) << "" << false << 12.0;
        QTest::newRow("cmdEncrypt") << "cmdEncrypt" << QRect(840, 3600, 1455, 975) << "&Encrypt" << true << 12.0;
        QTest::newRow("cmdDecrypt") << "cmdDecrypt" << QRect(3360, 3600, 1575, 975) << "&Decrypt" << true << 12.0;
        QTest::newRow("cmdExit") << "cmdExit" << QRect(6000, 3600, 1575, 975) << "E&xit" << true << 12.0;
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(double, points);
        auto *widget = m_screen->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(QRect(Twips::left(widget), Twips::top(widget), Twips::width(widget), Twips::height(widget)),
                 place);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), text);
        QCOMPARE(widget->font().bold(), bold);
        QCOMPARE(widget->font().pointSizeF(), points);
    }

    void window()
    {
        QCOMPARE(m_screen->windowTitle(), QStringLiteral("FileEncription"));
        QVERIFY(m_screen->isWindow());
        QCOMPARE(m_screen->defaultButton(), control<QAbstractButton>("cmdBrowse"));
        QCOMPARE(password()->echoMode(), QLineEdit::Password);
        QCOMPARE(password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password()),
                 int('*'));
        QCOMPARE(control<QLabel>("lblFileName")->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        QCOMPARE(control<QLabel>("lblMessage")->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    // Each refused input: its box (error icon), focus, an empty status, the
    // normal pointer, and the file untouched.
    void checks_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("name"); // in the temporary folder; "" for none
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        const QString invalid = QStringLiteral("Invalid file name, or file missing!");
        for (const bool encrypt : {true, false}) {
            const char *c = encrypt ? "encrypt" : "decrypt";
            const QString noFile = encrypt ? QStringLiteral("Please specify file to encrypt!")
                                           : QStringLiteral("Please specify file to decrypt!");
            const QString noPassword = encrypt ? QStringLiteral("Password required for encrypting file!")
                                               : QStringLiteral("Password required for decrypting file!");
            QTest::addRow("%s no name", c) << encrypt << "" << Password << "No File" << noFile << "txtFileName";
            QTest::addRow("%s no name, no password", c) << encrypt << "" << "" << "No File" << noFile << "txtFileName";
            QTest::addRow("%s missing file", c) << encrypt << "gone.ccf" << Password << "Invalid File" << invalid << "txtFileName";
            QTest::addRow("%s folder", c) << encrypt << "folder" << Password << "Invalid File" << invalid << "txtFileName";
            QTest::addRow("%s hidden file", c) << encrypt << ".hidden.ccf" << Password << "Invalid File" << invalid << "txtFileName";
            QTest::addRow("%s wildcard", c) << encrypt << "*.ccf" << Password << "Invalid File" << invalid << "txtFileName";
            QTest::addRow("%s no password", c) << encrypt << "cards.ccf" << "" << "No Password" << noPassword << "txtPassword";
        }
    }

    void checks()
    {
        QFETCH(bool, encrypt);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        const QString cards = makeFile(QStringLiteral("cards.ccf"), "Name1=Visa");
        makeFile(QStringLiteral(".hidden.ccf"), "Name1=Visa");
        QDir(m_dir->path()).mkpath(QStringLiteral("folder"));
        fileName()->setText(name.isEmpty() ? QString() : m_dir->filePath(name));
        this->password()->setText(password);

        TestSupport::MessageBoxSpy boxes;
        QString statusDuringBox;
        boxes.onShow([&](const MessageBox::Request &) { statusDuringBox = status(); });
        click(encrypt ? "cmdEncrypt" : "cmdDecrypt");

        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, title);
        QCOMPARE(boxes.last().text, text);
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
        QCOMPARE(statusDuringBox, encrypt ? QStringLiteral("Encrypting file.  Please wait....")
                                          : QStringLiteral("Decrypting file.  Please wait...."));
        QCOMPARE(m_screen->focusWidget()->objectName(), focus);
        QCOMPARE(status(), QString());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(readFile(cards), QByteArray("Name1=Visa"));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral(".hidden.ccf"))), QByteArray("Name1=Visa"));
    }

    void encryptAndDecrypt()
    {
        const QByteArray content = randomBytes(200000);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;

        click("cmdEncrypt");
        QCOMPARE(status(), QStringLiteral("File encryption complete!"));
        QVERIFY(readFile(path).startsWith(QByteArray(Cipher::Magic.data(), Cipher::MagicSize)));
        QVERIFY(!QApplication::overrideCursor());

        // Name and password stay for the next command.
        click("cmdDecrypt");
        QCOMPARE(status(), QStringLiteral("File decryption complete!"));
        QCOMPARE(readFile(path), content);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
    }

    // The service's refusal is its own box; the command still completes,
    // with the hourglass up while it works.
    void wrongPassword()
    {
        const QString path = makeFile(QStringLiteral("cards.ccf"), "Name1=Visa");
        fileName()->setText(path);
        password()->setText(Password);
        click("cmdEncrypt");
        const QByteArray encrypted = readFile(path);

        password()->setText(QStringLiteral("guess"));
        TestSupport::MessageBoxSpy boxes;
        bool hourglass = false;
        boxes.onShow([&](const MessageBox::Request &) {
            hourglass = QApplication::overrideCursor()
                && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        click("cmdDecrypt");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Error -2146893819 during CryptDecrypt!"));
        QCOMPARE(boxes.last().title, QStringLiteral("Varnom Crypto"));
        QVERIFY(hourglass);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(status(), QStringLiteral("File decryption complete!"));
        QCOMPARE(readFile(path), encrypted);
    }

    // An empty file encrypts to a file with content, and comes back empty.
    void emptyFile()
    {
        const QString path = makeFile(QStringLiteral("empty.ccf"), QByteArray());
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;
        click("cmdEncrypt");
        QCOMPARE(QFileInfo(path).size(), sealedSize(Cipher::Image::PrefixSize));
        click("cmdDecrypt");
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(QFileInfo(path).exists());
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(status(), QStringLiteral("File decryption complete!"));
    }

    // A file that cannot be written is refused before any work, like a
    // missing one.
    void readOnlyFile()
    {
        const QString path = makeFile(QStringLiteral("cards.ccf"), "Name1=Visa");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;
        click("cmdEncrypt");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Invalid File"));
        QVERIFY2(boxes.last().text.contains(QStringLiteral("read-only")), qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
        QCOMPARE(m_screen->focusWidget(), fileName());
        QCOMPARE(status(), QString());
        QCOMPARE(readFile(path), QByteArray("Name1=Visa"));
    }

    // Enter in either box presses "&Browse" (real keys).
    void enterPressesBrowse_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("file name") << "txtFileName";
        QTest::newRow("password") << "txtPassword";
    }

    void enterPressesBrowse()
    {
        QFETCH(QString, box);
        QVERIFY(QTest::qWaitForWindowActive(m_screen));
        auto *widget = m_screen->findChild<QWidget *>(box);
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        const QString chosen = makeFile(QStringLiteral("chosen.ccf"), "x");
        TestSupport::FileDialogStub dialogs;
        dialogs.accept(chosen);
        QTest::keyClick(widget, Qt::Key_Return);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(fileName()->text(), chosen);
        QVERIFY(!fileName()->text().contains(u'\n'));
    }

    void browse()
    {
        TestSupport::FileDialogStub dialogs;
        const QString first = makeFile(QStringLiteral("first.ccf"), "x");
        dialogs.accept(first);
        click("cmdBrowse");
        QCOMPARE(dialogs.count(), 1);
        const CommonDialog::Request request = dialogs.last();
        QVERIFY(!request.save);
        QCOMPARE(request.title, QString());
        QCOMPARE(request.fileName, QString());
        QCOMPARE(request.filters.size(), 2);
        QCOMPARE(request.filters[0].description, QStringLiteral("CreditCard File"));
        QCOMPARE(request.filters[0].pattern, QStringLiteral("*.ccf"));
        QCOMPARE(request.filters[1].description, QStringLiteral("All Files"));
        QCOMPARE(request.filters[1].pattern, QStringLiteral("*.*"));
        QCOMPARE(fileName()->text(), first);

        // The dialog offers the last choice; a cancel changes nothing.
        fileName()->setText(QStringLiteral("typed"));
        dialogs.cancel();
        click("cmdBrowse");
        QCOMPARE(dialogs.last().fileName, first);
        QCOMPARE(fileName()->text(), QStringLiteral("typed"));
    }

    // "E&xit" unloads: the next showing starts empty, both commands enabled.
    void exitForgetsEverything()
    {
        fileName()->setText(QStringLiteral("/tmp/x.ccf"));
        password()->setText(Password);
        control<QWidget>("cmdDecrypt")->setEnabled(false);
        click("cmdExit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_app->find(ScreenId::FileEncryption));

        m_app->show(ScreenId::FileEncryption);
        m_screen = m_app->find<FileEncryptionWindow>();
        QVERIFY(m_screen && m_screen->isVisible());
        QCOMPARE(fileName()->text(), QString());
        QCOMPARE(password()->text(), QString());
        QVERIFY(control<QWidget>("cmdDecrypt")->isEnabled());
        QVERIFY(control<QWidget>("cmdEncrypt")->isEnabled());
        QCOMPARE(status(), QString());
    }

    // A completed command disables the card safe's matching button, also
    // when the service refused. (A stand-in card safe with the two buttons
    // serves where the build has no card safe of its own.)
    void disablesCardSafeButton()
    {
        m_app->setFactory([](ScreenId id) -> std::unique_ptr<Screen> {
            if (std::unique_ptr<Screen> real = createScreen(id))
                return real;
            if (id != ScreenId::CardSafe)
                return nullptr;
            auto standIn = std::make_unique<Screen>(id, Screen::Kind::Child);
            for (const char *name : {"ComDecrypt", "ComDe"})
                (new QPushButton(standIn.get()))->setObjectName(QString::fromLatin1(name));
            return standIn;
        });
        Screen *cardSafe = m_app->load(ScreenId::CardSafe);
        QVERIFY(cardSafe);
        auto *encryptFile = cardSafe->findChild<QAbstractButton *>(QStringLiteral("ComDecrypt"));
        auto *decryptFile = cardSafe->findChild<QAbstractButton *>(QStringLiteral("ComDe"));
        QVERIFY(encryptFile && decryptFile);
        const QString path = makeFile(QStringLiteral("cards.ccf"), "Name1=Visa");
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;

        click("cmdEncrypt");
        QVERIFY(!encryptFile->isEnabled());
        QVERIFY(decryptFile->isEnabled());
        password()->setText(QStringLiteral("wrong"));
        click("cmdDecrypt");
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!decryptFile->isEnabled());
    }

    // The real box comes up over the screen and is answered.
    void realMessageBox()
    {
        QString seen;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        click("cmdEncrypt");
        QCOMPARE(seen, QStringLiteral("No File|Please specify file to encrypt!"));
        QCOMPARE(m_screen->focusWidget(), fileName());
    }
};

VANTREL_TEST_MAIN(tst_frmmainFileEncript)
#include "tst_fileencryptionwindow.moc"
