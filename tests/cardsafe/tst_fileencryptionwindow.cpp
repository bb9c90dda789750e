// The file encryption screen: its controls, its input checks with their
// boxes and focus, the password asked twice before an encryption, its
// commands on real files run off the window's thread (progress, cancel, the
// question before closing), the service's failures told through it, and its
// link to the card safe.
#include "support/cryptotesting.h"
#include "support/testsupport.h"

#include "cardsafe/gui/cardsafepage.h"
#include "cardsafe/gui/confirmpassword.h"
#include "cardsafe/gui/fileencryptionwindow.h"
#include "crypto/logic/cipher.h"
#include "crypto/logic/filecrypt.h"
#include "crypto/logic/filecryptrunner.h"
#include "crypto/logic/progress.h"
#include "platform/gui/controls.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <deque>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>

using namespace CryptoTesting;

namespace {

// Typed into the password box in most tests; the confirmation stub answers with what was typed
// unless a test queues another answer, so runs started with this password go ahead.
const QString Password = QStringLiteral("swordfish");
// Expected texts of lblMessage after a cancel and after a refused or failed run, compared exactly
// against the label's text.
const QString Cancelled = QStringLiteral("Cancelled. The file was not changed.");
const QString NotEncrypted = QStringLiteral("The file was not encrypted.");
const QString NotDecrypted = QStringLiteral("The file was not decrypted.");

// Reads the permission bits through POSIX stat, masked to 0777, or -1 when stat fails; for
// example, owner read and write plus group read gives 0640, which the cancel test expects to
// survive a cancelled run.
int modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

using Pass = Cipher::Progress::Pass;

// Holds the worker once, when a pass has counted its first block, until the
// test lets it go or the run is cancelled.
void holdAt(Gate &gate, Pass pass)
{
    // The hook is process-wide and runs for every progress report on the worker thread; it
    // captures the gate by reference, so the gate must outlive the run, which is why gates live in
    // m_gates and cleanup resets the hooks first. Requiring done() to have reached one block means
    // the bar already shows a value above zero while the worker is held.
    Cipher::Progress::setHookForTesting([&gate, pass](const Cipher::Progress &progress) {
        if (progress.pass() == pass && progress.done() >= Cipher::BlockSize)
            gate.holdOnce([&progress] { return progress.cancelRequested(); });
    });
}

// Holds the worker once inside the key derivation, until the test lets it
// go (a cancel cannot interrupt it).
void holdInKeyDerivation(Gate &gate)
{
    // After the hold, the real argon2id does the derivation, so the key is the normal one: a run
    // released from here finishes like an unhooked run, and its file decrypts with
    // FileCrypt::decrypt and the same password.
    Cipher::setKdfForTesting([&gate](unsigned char *out, std::size_t size, QByteArrayView password, QByteArrayView salt,
                                     const Cipher::KdfParams &params) {
        gate.holdOnce();
        return Cipher::argon2id(out, size, password, salt, params);
    });
}

} // namespace

// init builds a fresh temporary folder, confirmation stub and App with the file encryption screen
// shown for every test function, and cleanup tears them down in the reverse order, so no test sees
// another's files, hooks or screens.
class tst_frmmainFileEncript : public QObject
{
    Q_OBJECT

private:
    LowestKeyCost m_lowestKeyCost;
    // Owns the screens; m_screen points into it and is only valid until that screen is deleted, so
    // tests that close the screen set m_screen to nullptr before cleanup.
    std::unique_ptr<App> m_app;
    FileEncryptionWindow *m_screen = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Answers "Confirm Password" with the password typed, unless a test
    // queues another answer or lets the real dialog come up.
    std::unique_ptr<TestSupport::ConfirmPasswordStub> m_confirm;
    // Outlive the test's runs, also when a test fails part way.
    std::deque<Gate> m_gates;
    // A deque keeps references to its earlier elements valid when a new one is added at the back,
    // which the hooks rely on since they hold references to gates returned here.
    Gate &newGate() { return m_gates.emplace_back(); }

    // Looks the control up by objectName among the screen's descendants; qFatal stops the whole
    // test program instead of failing one test, because every caller dereferences the result at
    // once.
    template <class T> T *control(const char *name) const
    {
        auto *widget = m_screen->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    MultiLineTextBox *fileName() const { return control<MultiLineTextBox>("txtFileName"); }
    TextBox *password() const { return control<TextBox>("txtPassword"); }
    // Reads lblMessage, where the screen writes its status texts.
    QString status() const { return control<QLabel>("lblMessage")->text(); }
    QProgressBar *bar() const { return control<QProgressBar>("ProgressBar1"); }
    void click(const char *button) const { control<QPushButton>(button)->click(); }
    // Returns the screen's child runner, or nullptr if the screen has none at that moment.
    FileCryptRunner *runner() const { return m_screen->findChild<FileCryptRunner *>(); }

    // Presses a command and lets its run go to the end (its boxes told).
    bool run(const char *button) const
    {
        // Returns true at once when the click left no run going, as with a refused input or a
        // cancelled confirmation; otherwise it waits up to two minutes for runEnded.
        QSignalSpy ended(m_screen, &FileEncryptionWindow::runEnded);
        click(button);
        return !m_screen->isRunning() || ended.wait(120000);
    }
    // Waits until no run works on or holds a file any longer.
    bool letGo() const
    {
        // runEnded can come before the worker lets go of the file (the cancel tests see it while
        // the worker is still held), so tests that check the folder or the file afterwards wait
        // for idle here too.
        QSignalSpy idle(runner(), &FileCryptRunner::idle);
        return !runner()->busy() || idle.wait(120000);
    }
    // The screen as it is with no run going: its boxes and commands usable,
    // the bar and "Cancel" away.
    void verifyIdle(bool encryptUsable = true, bool decryptUsable = true) const
    {
        QVERIFY(!m_screen->isRunning());
        for (const char *name : {"txtFileName", "txtPassword", "cmdBrowse", "cmdExit"})
            QVERIFY2(control<QWidget>(name)->isEnabled(), name);
        QCOMPARE(control<QWidget>("cmdEncrypt")->isEnabled(), encryptUsable);
        QCOMPARE(control<QWidget>("cmdDecrypt")->isEnabled(), decryptUsable);
        // Hidden is checked for the bar, and for "Cancel" also disabled, so Esc or a stray click
        // has nothing to act on between runs.
        QVERIFY(bar()->isHidden());
        QVERIFY(control<QWidget>("cmdCancelRun")->isHidden());
        QVERIFY(!control<QWidget>("cmdCancelRun")->isEnabled());
    }
    // And with one going: only "E&xit" and "Cancel" to be pressed.
    void verifyRunning() const
    {
        QVERIFY(m_screen->isRunning());
        for (const char *name : {"txtFileName", "txtPassword", "cmdBrowse", "cmdEncrypt", "cmdDecrypt"})
            QVERIFY2(!control<QWidget>(name)->isEnabled(), name);
        QVERIFY(control<QWidget>("cmdExit")->isEnabled());
        QVERIFY(bar()->isVisible());
        QVERIFY(control<QWidget>("cmdCancelRun")->isVisible());
        QVERIFY(control<QWidget>("cmdCancelRun")->isEnabled());
    }

    // Writes the file into this test's temporary folder and returns its full path, which is what
    // the tests type into the file name box.
    QString makeFile(const QString &name, const QByteArray &content) const
    {
        const QString path = m_dir->filePath(name);
        writeFile(path, content);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // The stub is made before the App; realConfirmation resets it to let the real dialog come
        // up.
        m_dir = std::make_unique<QTemporaryDir>();
        m_confirm = std::make_unique<TestSupport::ConfirmPasswordStub>();
        m_app = std::make_unique<App>();
        m_app->show(ScreenId::FileEncryption);
        m_screen = m_app->find<FileEncryptionWindow>();
        // A failed check here fails the current test function, since every test goes through
        // m_screen.
        QVERIFY(m_screen);
    }

    void cleanup()
    {
        // Ends any run before the hooks go.
        m_app.reset();
        // Flushes pending deleteLater calls so the screens and their runner are really destroyed
        // before the hooks are reset and the gates that their lambdas reference are cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The test hooks are process-wide; resetting them here gives the next test the real key
        // derivation, no progress hook and an available library.
        Cipher::Progress::setHookForTesting({});
        Cipher::setKdfForTesting({});
        Cipher::setUnavailableForTesting(false);
        m_gates.clear();
        m_screen = nullptr;
        // The stub and folder go last, after the App that could still use them is gone.
        m_confirm.reset();
        m_dir.reset();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        // Twips are compared exactly, so converting the widget geometry back must give these
        // numbers; for example "&Browse" sits 6720 twips from the left, 1455 wide and 1290 high.
        QTest::addColumn<QRect>("place"); // left, top, width, height in twips
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("points");
        // The status label starts with an empty text and the smaller 8.25 point font.
        QTest::newRow("lblMessage") << "lblMessage" << QRect(2400, 120, 3375, 495) << "" << false << 8.25;
        QTest::newRow("lblFileName") << "lblFileName" << QRect(60, 600, 1530, 255) << "File Name:" << true << 12.0;
        QTest::newRow("txtFileName") << "txtFileName" << QRect(1680, 600, 4815, 1245) << "" << false << 8.25;
        QTest::newRow("cmdBrowse") << "cmdBrowse" << QRect(6720, 600, 1455, 1290) << "&Browse" << false << 8.25;
        QTest::newRow("lblPassword") << "lblPassword" << QRect(135, 2040, 1410, 255) << "Password:" << true << 12.0;
        QTest::newRow("txtPassword") << "txtPassword" << QRect(1680, 2040, 4815, 525) << "" << false << 12.0;
        QTest::newRow("cmdEncrypt") << "cmdEncrypt" << QRect(840, 3600, 1455, 975) << "&Encrypt" << true << 12.0;
        QTest::newRow("cmdDecrypt") << "cmdDecrypt" << QRect(3360, 3600, 1575, 975) << "&Decrypt" << true << 12.0;
        QTest::newRow("cmdExit") << "cmdExit" << QRect(6000, 3600, 1575, 975) << "E&xit" << true << 12.0;
        // Below the commands, inside the window; shown during a run only.
        QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(840, 4920, 4935, 375) << "" << false << 8.25;
        // "Cancel" sits to the right of the bar, under "E&xit"; verifyIdle and verifyRunning check
        // its visibility.
        QTest::newRow("cmdCancelRun") << "cmdCancelRun" << QRect(6000, 4800, 1575, 615) << "Cancel" << false << 8.25;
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
        // A control missing from the screen fails on the QVERIFY before it, not here.
        QCOMPARE(QRect(Twips::left(widget), Twips::top(widget), Twips::width(widget), Twips::height(widget)), place);
        // The text is compared only for labels and push buttons; text boxes start empty, which
        // other tests check through their own getters.
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), text);
        QCOMPARE(widget->font().bold(), bold);
        QCOMPARE(widget->font().pointSizeF(), points);
        // Every control must fit inside an 8385 by 6015 twips area; for example the bar ends at
        // 840 + 4935 = 5775 across and 4920 + 375 = 5295 down.
        QVERIFY(QRect(0, 0, 8385, 6015).contains(place));
    }

    void window()
    {
        // The title is compared exactly as spelled here.
        QCOMPARE(m_screen->windowTitle(), QStringLiteral("FileEncription"));
        QVERIFY(m_screen->isWindow());
        // With "&Browse" as the default button, Enter in either text box presses it, which
        // enterPressesBrowse checks with real keys.
        QCOMPARE(m_screen->defaultButton(), control<QAbstractButton>("cmdBrowse"));
        QCOMPARE(password()->echoMode(), QLineEdit::Password);
        // The mask character is asked of the box's own style, since the echo mode alone does not
        // fix which character is drawn.
        QCOMPARE(password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password()), int('*'));
        // The file name label uses a darker red, 192 instead of the 255 of Qt::red used by the
        // status label.
        QCOMPARE(control<QLabel>("lblFileName")->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        QCOMPARE(control<QLabel>("lblMessage")->palette().color(QPalette::WindowText), QColor(Qt::red));
        verifyIdle();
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
        // One text serves every row where a name is given but is not an existing, usable file.
        const QString invalid = QStringLiteral("Invalid file name, or file missing!");
        // Each row is added once per command, its name prefixed with "encrypt" or "decrypt".
        for (const bool encrypt : {true, false}) {
            const char *c = encrypt ? "encrypt" : "decrypt";
            const QString noFile = encrypt ? QStringLiteral("Please specify file to encrypt!")
                                           : QStringLiteral("Please specify file to decrypt!");
            const QString noPassword = encrypt ? QStringLiteral("Password required for encrypting file!")
                                               : QStringLiteral("Password required for decrypting file!");
            // clang-format off
            QTest::addRow("%s no name", c) << encrypt << "" << Password << "No File" << noFile << "txtFileName";
            // With both boxes empty only the file name is told and focus goes to its box, so the
            // name is checked before the password.
            QTest::addRow("%s no name, no password", c) << encrypt << "" << "" << "No File" << noFile << "txtFileName";
            QTest::addRow("%s missing file", c) << encrypt << "gone.ccf" << Password << "Invalid File" << invalid << "txtFileName";
            // The folder, the hidden file and cards.ccf are all created by checks; "gone.ccf" is
            // not, and the wildcard row is refused even though cards.ccf matches the pattern.
            QTest::addRow("%s folder", c) << encrypt << "folder" << Password << "Invalid File" << invalid << "txtFileName";
            QTest::addRow("%s hidden file", c) << encrypt << ".hidden.ccf" << Password << "Invalid File" << invalid << "txtFileName";
            QTest::addRow("%s wildcard", c) << encrypt << "*.ccf" << Password << "Invalid File" << invalid << "txtFileName";
            // cards.ccf exists, so this row reaches the password check and focus goes to the
            // password box.
            QTest::addRow("%s no password", c) << encrypt << "cards.ccf" << "" << "No Password" << noPassword << "txtPassword";
            // clang-format on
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
        // The files every row needs: the hidden one is made so that refusing it cannot be put down
        // to it being missing.
        const QString cards = makeFile(QStringLiteral("cards.ccf"), "Name1=Visa");
        makeFile(QStringLiteral(".hidden.ccf"), "Name1=Visa");
        QDir(m_dir->path()).mkpath(QStringLiteral("folder"));
        // An empty name column types nothing, clearing the box.
        fileName()->setText(name.isEmpty() ? QString() : m_dir->filePath(name));
        this->password()->setText(password);

        TestSupport::MessageBoxSpy boxes;
        QString statusDuringBox;
        // Records the status while the box is up; the screen shows its "Please wait" text before
        // checking and clears it after the box, so status() is empty again afterwards.
        boxes.onShow([&](const MessageBox::Request &) { statusDuringBox = status(); });
        click(encrypt ? "cmdEncrypt" : "cmdDecrypt");

        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, title);
        QCOMPARE(boxes.last().text, text);
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
        QCOMPARE(statusDuringBox,
                 encrypt ? QStringLiteral("Encrypting file.  Please wait....")
                         : QStringLiteral("Decrypting file.  Please wait...."));
        QCOMPARE(m_screen->focusWidget()->objectName(), focus);
        QCOMPARE(status(), QString());
        // No override cursor may remain once the box has been answered.
        QVERIFY(!QApplication::overrideCursor());
        // Both existing files keep their content, so a refused command changes nothing on disk.
        QCOMPARE(readFile(cards), QByteArray("Name1=Visa"));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral(".hidden.ccf"))), QByteArray("Name1=Visa"));
        // The password is asked again only once the checks have passed.
        QCOMPARE(m_confirm->count(), 0);
    }

    void encryptAndDecrypt()
    {
        // 200000 random bytes, so the round trip compares real content and not a short text.
        const QByteArray content = randomBytes(200000);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;

        QVERIFY(run("cmdEncrypt"));
        QCOMPARE(m_confirm->count(), 1);
        QCOMPARE(status(), QStringLiteral("File encryption complete!"));
        // An encrypted file begins with the format's magic bytes.
        QVERIFY(readFile(path).startsWith(QByteArray(Cipher::Magic.data(), Cipher::MagicSize)));
        QVERIFY(!QApplication::overrideCursor());
        verifyIdle();

        // Name and password stay for the next command.
        QVERIFY(run("cmdDecrypt"));
        // The stub's count staying at one after the decrypt means decrypting did not ask for the
        // password again.
        QCOMPARE(m_confirm->count(), 1); // decrypting asks once
        QCOMPARE(status(), QStringLiteral("File decryption complete!"));
        QCOMPARE(readFile(path), content);
        QCOMPARE(boxes.count(), 0);
        // Only cards.ccf remains in the folder, so neither command leaves a temporary file beside
        // it.
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
    }

    // Every failure of the service reaches the user through the screen,
    // box after box with the service's text, title and icon, once the run
    // has ended; the status says that nothing was done, never "complete";
    // the file stays as it was.
    void serviceFailures_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("file"); // what the file holds
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("boxes"); // "text|title|icon"
        // Appended to texts of boxes that carry this title and no icon, in the "text|title|icon"
        // form the test builds from each request.
        const QString crypto = QStringLiteral("|Varnom Crypto|none");
        // clang-format off
        QTest::newRow("wrong password") << false << "encrypted" << "wrong password"
                                        << QStringList{"Error -2146893819 during CryptDecrypt!" + crypto};
        QTest::newRow("not encrypted") << false << "plain" << ""
                                       << QStringList{"Error -2146893814 during CryptDecrypt!" + crypto};
        QTest::newRow("newer version") << false << "newer version" << ""
                                       << QStringList{"Error -2146893817 during CryptDecrypt!" + crypto};
        // The damaged file is told with its own title and an information icon, unlike the other
        // rows.
        QTest::newRow("damaged") << false << "damaged" << ""
                                 << QStringList{"File has been corrupted since original encryption!|File Error|information"};
        QTest::newRow("no memory, encrypting") << true << "plain" << "no memory"
                                               << QStringList{"Error -2146893810 during CryptDeriveKey!" + crypto};
        QTest::newRow("no memory, decrypting") << false << "encrypted" << "no memory"
                                               << QStringList{"Error -2146893810 during CryptDeriveKey!" + crypto};
        QTest::newRow("library refuses") << true << "plain" << "refuses"
                                         << QStringList{"Error -2146893792 during CryptDeriveKey!" + crypto};
        // Without the library, three boxes come one after another, both when encrypting and when
        // decrypting.
        QTest::newRow("no library, encrypting")
            << true << "plain" << "no library"
            << QStringList{"Error creating key container - -2146893795" + crypto,
                           "Unable to initialize CryptoAPI." + crypto,
                           "Error -2146893795 during CryptCreateHash!" + crypto};
        QTest::newRow("no library, decrypting")
            << false << "encrypted" << "no library"
            << QStringList{"Error creating key container - -2146893795" + crypto,
                           "Unable to initialize CryptoAPI." + crypto,
                           "Error -2146893795 during CryptCreateHash!" + crypto};
        // clang-format on
    }

    void serviceFailures()
    {
        QFETCH(bool, encrypt);
        QFETCH(QString, file);
        QFETCH(QString, fault);
        QFETCH(QStringList, boxes);
        const QString path = makeFile(QStringLiteral("cards.ccf"), randomBytes(300000));
        // Rows that need an encrypted file encrypt it directly through FileCrypt with Password,
        // outside the screen, before any tampering.
        if (file != u"plain")
            QCOMPARE(FileCrypt::encrypt(path, Password).status, FileCrypt::Outcome::Status::Replaced);
        QByteArray bytes = readFile(path);
        // The header is parsed, its version raised one above the current format version and
        // written back over the first HeaderSize bytes.
        if (file == u"newer version") {
            Cipher::Header header;
            QCOMPARE(Cipher::parseHeader(bytes, header), Cipher::Error::None);
            header.version = Cipher::FormatVersion + 1;
            bytes.replace(0, Cipher::HeaderSize, header.serialize());
        } else if (file == u"damaged") {
            // Flips the lowest bit of one byte 200000 bytes past the header, leaving the header
            // itself as it was.
            bytes[Cipher::HeaderSize + 200000] = char(bytes[Cipher::HeaderSize + 200000] ^ 1);
        }
        QVERIFY(writeFile(path, bytes));
        fileName()->setText(path);
        // Only the wrong password row types "guess"; the others type the password the file was
        // encrypted with.
        password()->setText(fault == u"wrong password" ? QStringLiteral("guess") : Password);
        if (fault == u"no memory" || fault == u"refuses") {
            const Cipher::Error e = fault == u"no memory" ? Cipher::Error::OutOfMemory : Cipher::Error::Failed;
            // The replacement returns the chosen error without writing the key, for encrypting as
            // well as decrypting.
            Cipher::setKdfForTesting([e](unsigned char *, std::size_t, QByteArrayView, QByteArrayView,
                                         const Cipher::KdfParams &) { return e; });
        }
        // Set for the "no library" rows and cleared for the others, so every row states it
        // explicitly.
        Cipher::setUnavailableForTesting(fault == u"no library");

        TestSupport::MessageBoxSpy spy;
        bool endedFirst = true;
        // Stays true only if the screen had stopped running when each box came up, that is, boxes
        // are shown after the run has ended.
        spy.onShow([&](const MessageBox::Request &) { endedFirst = endedFirst && !m_screen->isRunning(); });
        QVERIFY(run(encrypt ? "cmdEncrypt" : "cmdDecrypt"));
        // Cleared right after the run so the later checks and a failing row leave the library
        // available; cleanup clears it again.
        Cipher::setUnavailableForTesting(false);

        QStringList told;
        for (const MessageBox::Request &request : spy.requests()) {
            // Icons other than none and information map to "other", which no expected row
            // contains, so such an icon makes the compare fail.
            const char *icon = request.icon == MessageBox::Icon::None ? "none"
                : request.icon == MessageBox::Icon::Information       ? "information"
                                                                      : "other";
            told << request.text + u'|' + request.title + u'|' + QLatin1String(icon);
        }
        QCOMPARE(told, boxes);
        QVERIFY(endedFirst);
        QCOMPARE(status(), encrypt ? NotEncrypted : NotDecrypted);
        // Compared with the bytes written after any tampering, not with the random content before
        // encryption.
        QCOMPARE(readFile(path), bytes);
        // Waits for the worker to let go before looking at the folder, since runEnded may come
        // first.
        QVERIFY(letGo());
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
        QVERIFY(!QApplication::overrideCursor());
        verifyIdle();
    }

    // Whatever the run throws becomes a failure told like a file error; the
    // file stays as it was and the program goes on.
    void runThatThrows()
    {
        const QByteArray content = randomBytes(100000);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        fileName()->setText(path);
        password()->setText(Password);
        // The exception is thrown on the worker thread inside the key derivation; the screen
        // catches it and tells it as a file error.
        Cipher::setKdfForTesting(
            [](unsigned char *, std::size_t, QByteArrayView, QByteArrayView,
               const Cipher::KdfParams &) -> Cipher::Error { throw std::runtime_error("out of luck"); });
        TestSupport::MessageBoxSpy boxes;
        QVERIFY(run("cmdEncrypt"));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("File Error"));
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
        // The box carries the exception's own message and ends with the sentence that the file was
        // not changed.
        QVERIFY2(boxes.last().text.contains(QStringLiteral("out of luck")), qPrintable(boxes.last().text));
        QVERIFY2(boxes.last().text.endsWith(QStringLiteral("The file was not changed.")),
                 qPrintable(boxes.last().text));
        QCOMPARE(status(), NotEncrypted);
        QCOMPARE(readFile(path), content);
        QVERIFY(letGo());
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
        verifyIdle();
    }

    // An empty file encrypts to a file with content, and comes back empty.
    void emptyFile()
    {
        const QString path = makeFile(QStringLiteral("empty.ccf"), QByteArray());
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;
        QVERIFY(run("cmdEncrypt"));
        // Even an empty input becomes a file of the size sealedSize gives for
        // Cipher::Image::PrefixSize bytes, so the encrypted file has content.
        QCOMPARE(QFileInfo(path).size(), sealedSize(Cipher::Image::PrefixSize));
        QVERIFY(run("cmdDecrypt"));
        QCOMPARE(QFileInfo(path).size(), 0);
        // Decrypting gives back an existing file of size zero, not a removed one.
        QVERIFY(QFileInfo(path).exists());
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(status(), QStringLiteral("File decryption complete!"));
    }

    // A file that cannot be written is refused before any work, like a
    // missing one.
    void readOnlyFile()
    {
        const QString path = makeFile(QStringLiteral("cards.ccf"), "Name1=Visa");
        // Owner read only, so the file cannot be written; write permission is given back right
        // after the run.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;
        // The command is refused before a run starts, so run() returns without waiting.
        QVERIFY(run("cmdEncrypt"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Invalid File"));
        // The refusal uses the same title as a missing file; only its text mentions that the file
        // is read-only.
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
        // Keys are delivered only to an active window, so the test waits for activation before
        // typing.
        QVERIFY(QTest::qWaitForWindowActive(m_screen));
        auto *widget = m_screen->findChild<QWidget *>(box);
        widget->setFocus();
        // Focus changes arrive through the event loop, hence the retrying check.
        QTRY_VERIFY(widget->hasFocus());
        const QString chosen = makeFile(QStringLiteral("chosen.ccf"), "x");
        TestSupport::FileDialogStub dialogs;
        dialogs.accept(chosen);
        // A real Return key on the box; the default button answers it and opens the stubbed dialog
        // once.
        QTest::keyClick(widget, Qt::Key_Return);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(fileName()->text(), chosen);
        // The multi-line file name box must not take the Return as a line break.
        QVERIFY(!fileName()->text().contains(u'\n'));
    }

    void browse()
    {
        TestSupport::FileDialogStub dialogs;
        const QString first = makeFile(QStringLiteral("first.ccf"), "x");
        dialogs.accept(first);
        click("cmdBrowse");
        QCOMPARE(dialogs.count(), 1);
        // The first request opens a file rather than saving one, with no title and no file name
        // offered.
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
        // Disables "&Decrypt" as the card safe may, to check the next showing does not keep it.
        control<QWidget>("cmdDecrypt")->setEnabled(false);
        click("cmdExit");
        // "E&xit" deletes the screen later; flushing the deferred deletes makes find see it gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_app->find(ScreenId::FileEncryption));

        // A new screen is built, so m_screen is fetched again.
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
    // when the service refused; a cancelled one leaves them alone.
    void disablesCardSafeButton()
    {
        // The card safe is loaded without being shown; its "ComDecrypt" button is the one the
        // encrypt command disables, and "ComDe" the one the decrypt command disables.
        Screen *cardSafe = m_app->load(ScreenId::CardSafe);
        QVERIFY(cardSafe);
        auto *encryptFile = cardSafe->findChild<QAbstractButton *>(QStringLiteral("ComDecrypt"));
        auto *decryptFile = cardSafe->findChild<QAbstractButton *>(QStringLiteral("ComDe"));
        QVERIFY(encryptFile && decryptFile);
        // 3 << 20 is 3 MiB of random content.
        const QString path = makeFile(QStringLiteral("cards.ccf"), randomBytes(3 << 20));
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;

        Gate &gate = newGate();
        holdAt(gate, Pass::Reading);
        click("cmdEncrypt");
        QVERIFY(gate.waitUntilHeld());
        // The run is cancelled while held in the reading pass; after the worker lets go neither
        // card safe button has changed.
        click("cmdCancelRun");
        QVERIFY(letGo());
        QVERIFY(encryptFile->isEnabled());
        QVERIFY(decryptFile->isEnabled());

        QVERIFY(run("cmdEncrypt"));
        QVERIFY(!encryptFile->isEnabled());
        QVERIFY(decryptFile->isEnabled());
        // A wrong password makes the decrypt fail with one box, yet "ComDe" is disabled all the
        // same.
        password()->setText(QStringLiteral("wrong"));
        QVERIFY(run("cmdDecrypt"));
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!decryptFile->isEnabled());
    }

    // The card safe leaves one command to be used; a run in between
    // disables both and gives back only that one.
    void commandLeftByCardSafeStaysAlone()
    {
        const QString path = makeFile(QStringLiteral("cards.ccf"), randomBytes(3 << 20));
        fileName()->setText(path);
        password()->setText(Password);
        // Before the run only "&Encrypt" is left usable, as the card safe may leave it.
        m_screen->disableCommand(FileEncryptionWindow::Command::Decrypt);
        Gate &gate = newGate();
        holdAt(gate, Pass::Encrypting);
        click("cmdEncrypt");
        QVERIFY(gate.waitUntilHeld());
        verifyRunning();
        // Disabling "&Encrypt" during the run means neither command is given back when the run
        // ends.
        m_screen->disableCommand(FileEncryptionWindow::Command::Encrypt); // as the card safe may, meanwhile
        gate.release();
        QSignalSpy ended(m_screen, &FileEncryptionWindow::runEnded);
        QVERIFY(ended.wait(120000));
        verifyIdle(false, false);
    }

    // Progress as the user sees it: a busy bar and "Preparing the key..."
    // while the key is derived, then each pass named with its percent, and
    // at the end 100 % and the completion text.
    void progress_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::newRow("encrypt") << true;
        QTest::newRow("decrypt") << false;
    }

    void progress()
    {
        QFETCH(bool, encrypt);
        // (3 << 20) + 5000 bytes, so the content does not end on a whole number of MiB.
        const QByteArray content = randomBytes((3 << 20) + 5000);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, FileCrypt::Outcome::Status::Replaced);
        fileName()->setText(path);
        password()->setText(Password);
        Gate &key = newGate();
        Gate &reading = newGate();
        Gate &stream = newGate();
        holdInKeyDerivation(key);
        // One hook for every pass: reports from the reading pass hold the reading gate, any other
        // pass the stream gate; a gate holds only once, so later reports pass straight through.
        Cipher::Progress::setHookForTesting([&](const Cipher::Progress &p) {
            if (p.done() >= Cipher::BlockSize)
                (p.pass() == Pass::Reading ? reading : stream).holdOnce();
        });
        TestSupport::MessageBoxSpy boxes;
        QSignalSpy values(bar(), &QProgressBar::valueChanged);
        QSignalSpy ended(m_screen, &FileEncryptionWindow::runEnded);

        click(encrypt ? "cmdEncrypt" : "cmdDecrypt");
        QVERIFY(key.waitUntilHeld());
        verifyRunning();
        // While the worker is held in the key derivation, the status names the key and the bar has
        // a maximum of 0, which QProgressBar draws as a busy bar.
        QTRY_COMPARE(status(), QStringLiteral("Preparing the key..."));
        QCOMPARE(bar()->maximum(), 0); // busy
        key.release();
        // True only for a determinate bar part way through, strictly between 0 and 100.
        const auto partWay = [this] { return bar()->maximum() == 100 && bar()->value() > 0 && bar()->value() < 100; };
        // Only the encryption is expected to report a reading pass before its stream pass.
        if (encrypt) {
            QVERIFY(reading.waitUntilHeld());
            QTRY_COMPARE(status(), QStringLiteral("Reading the file..."));
            QTRY_VERIFY(partWay());
            reading.release();
        }
        QVERIFY(stream.waitUntilHeld());
        QTRY_COMPARE(status(),
                     encrypt ? QStringLiteral("Encrypting file.  Please wait....")
                             : QStringLiteral("Decrypting file.  Please wait...."));
        QTRY_VERIFY(partWay());
        stream.release();
        QVERIFY(ended.wait(120000));

        QCOMPARE(status(),
                 encrypt ? QStringLiteral("File encryption complete!") : QStringLiteral("File decryption complete!"));
        QCOMPARE(bar()->value(), 100);
        // The last value the bar reported is 100, and each value reported along the way stayed
        // within 0 to 100.
        QCOMPARE(values.last().first().toInt(), 100);
        for (const QList<QVariant> &value : values)
            QVERIFY(value.first().toInt() >= 0 && value.first().toInt() <= 100);
        QCOMPARE(boxes.count(), 0);
        verifyIdle();
        // For the decrypt the file must come back byte for byte as the original content.
        if (!encrypt)
            QCOMPARE(readFile(path), content);
    }

    // "Cancel" or Esc stops a run in the key derivation or part way through
    // a pass. The screen is usable again at once, even while the worker
    // still finishes the key derivation; the file stays byte for byte as it
    // was with its mode, and no temporary file is left. A command pressed
    // again at once waits for the cancelled run to let go, and the file is
    // encrypted or decrypted once.
    void cancel_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("again");
        QTest::newRow("encrypt, key derivation") << true << "key" << false << false;
        QTest::newRow("encrypt, key derivation, again at once") << true << "key" << false << true;
        QTest::newRow("encrypt, reading, Esc") << true << "reading" << true << false;
        QTest::newRow("encrypt, encrypting") << true << "stream" << false << false;
        QTest::newRow("encrypt, encrypting, Esc, again at once") << true << "stream" << true << true;
        QTest::newRow("decrypt, key derivation, Esc") << false << "key" << true << false;
        QTest::newRow("decrypt, key derivation, again at once") << false << "key" << false << true;
        QTest::newRow("decrypt, decrypting") << false << "stream" << false << false;
        QTest::newRow("decrypt, decrypting, again at once") << false << "stream" << false << true;
    }

    void cancel()
    {
        QFETCH(bool, encrypt);
        QFETCH(QString, where);
        QFETCH(bool, escape);
        QFETCH(bool, again);
        // (3 << 20) + 5000 bytes, so the held pass has more blocks still to do when it is
        // cancelled.
        const QByteArray content = randomBytes((3 << 20) + 5000);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, FileCrypt::Outcome::Status::Replaced);
        // Mode 0640 is set before the run so the test can see that a cancelled run keeps the
        // file's mode.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QByteArray before = readFile(path);
        fileName()->setText(path);
        password()->setText(Password);
        Gate &gate = newGate();
        // "key" holds in the key derivation, "reading" in the reading pass, "stream" in the
        // encrypting or decrypting pass of the chosen command.
        if (where == u"key")
            holdInKeyDerivation(gate);
        else
            holdAt(gate, where == u"reading" ? Pass::Reading : encrypt ? Pass::Encrypting : Pass::Decrypting);
        TestSupport::MessageBoxSpy boxes;
        QSignalSpy ended(m_screen, &FileEncryptionWindow::runEnded);
        const char *command = encrypt ? "cmdEncrypt" : "cmdDecrypt";

        click(command);
        QVERIFY(gate.waitUntilHeld());
        verifyRunning();
        if (escape)
            QTest::keyClick(m_screen, Qt::Key_Escape);
        else
            click("cmdCancelRun");
        // At once, with the worker still held.
        QCOMPARE(ended.count(), 1);
        // runEnded has already come once, at the cancel, while the worker is still held, and the
        // screen is back to its idle state.
        QCOMPARE(status(), Cancelled);
        verifyIdle();
        QVERIFY(runner()->busy());

        if (again) {
            // The command is pressed again while the cancelled worker still holds; the screen
            // shows a run going at once.
            click(command);
            verifyRunning();
            // Releasing the gate lets the cancelled run let go, after which the new run goes to
            // its end.
            gate.release();
            QVERIFY(ended.wait(120000));
            QCOMPARE(status(),
                     encrypt ? QStringLiteral("File encryption complete!")
                             : QStringLiteral("File decryption complete!"));
            // Decrypting once directly must give the content back, so the file was encrypted a
            // single time and not twice.
            if (encrypt)
                QCOMPARE(FileCrypt::decrypt(path, Password).status, FileCrypt::Outcome::Status::Replaced);
            QCOMPARE(readFile(path), content);
        } else {
            // Without a second command the worker is released and the test waits until it has let
            // go of the file.
            gate.release();
            QVERIFY(letGo());
            QCOMPARE(readFile(path), before);
            QCOMPARE(modeOf(path), 0640);
            QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
            // ended still at one: the released run reports nothing after its cancel.
            QCOMPARE(status(), Cancelled); // the cancelled run tells nothing more
            QCOMPARE(ended.count(), 1);
            // Usable again: the same command runs to its end.
            QVERIFY(run(command));
            QCOMPARE(status(),
                     encrypt ? QStringLiteral("File encryption complete!")
                             : QStringLiteral("File decryption complete!"));
            // After the run the file differs from the content when encrypted and equals it when
            // decrypted.
            QCOMPARE(readFile(path) == content, !encrypt);
        }
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(modeOf(path), 0640);
        QVERIFY(letGo());
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
    }

    // The window answers while a run goes: an event posted to it is
    // handled, and it repaints, while the run is held part way.
    void answersDuringRun()
    {
        // Counts events arriving at the screen by type; returning false lets every event go on to
        // the screen.
        class Watcher : public QObject
        {
        public:
            int posted = 0;
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                posted += event->type() == QEvent::User;
                paints += event->type() == QEvent::Paint;
                return false;
            }
        };
        // 4 MiB, so the held encrypting pass has many blocks left.
        const QString path = makeFile(QStringLiteral("cards.ccf"), randomBytes(4 << 20));
        fileName()->setText(path);
        password()->setText(Password);
        Gate &gate = newGate();
        holdAt(gate, Pass::Encrypting);
        QSignalSpy ended(m_screen, &FileEncryptionWindow::runEnded);
        click("cmdEncrypt");
        QVERIFY(gate.waitUntilHeld());

        Watcher watcher;
        m_screen->installEventFilter(&watcher);
        // A posted event and a repaint handled while the worker is held show the window's thread
        // is not blocked by the run.
        QCoreApplication::postEvent(m_screen, new QEvent(QEvent::User));
        m_screen->update();
        QTRY_VERIFY(watcher.posted == 1 && watcher.paints > 0);
        // Above zero because the hook holds only after at least one block has been counted.
        QTRY_VERIFY(bar()->value() > 0);
        QVERIFY(m_screen->isRunning());
        QVERIFY(runner()->busy());
        QCOMPARE(ended.count(), 0);

        gate.release();
        QVERIFY(ended.wait(120000));
        QCOMPARE(status(), QStringLiteral("File encryption complete!"));
        m_screen->removeEventFilter(&watcher);
    }

    // Closing the screen or ending the program during a run asks first:
    // No goes on with the run; Yes stops it, waits until the file is let go
    // (as it was) and then closes.
    void closeDuringRun_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("encrypt");
        QTest::newRow("E&xit") << "exit" << true;
        QTest::newRow("E&xit, decrypting") << "exit" << false;
        QTest::newRow("close box") << "close box" << true;
        QTest::newRow("end of the program") << "end" << true;
        QTest::newRow("main frame closed") << "frame" << true;
        QTest::newRow("card safe's Exit") << "card safe" << false;
    }

    void closeDuringRun()
    {
        QFETCH(QString, way);
        QFETCH(bool, encrypt);
        // The ways that end the program; for them the register and card safe screens are shown
        // too, so the test can see they stay while the run goes on.
        const bool ends = way == u"end" || way == u"frame" || way == u"card safe";
        if (ends) {
            m_app->show(ScreenId::Register);
            m_app->show(ScreenId::CardSafe);
        }
        const QByteArray content = randomBytes(3 << 20);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, FileCrypt::Outcome::Status::Replaced);
        const QByteArray before = readFile(path);
        fileName()->setText(path);
        password()->setText(Password);
        Gate &gate = newGate();
        holdAt(gate, encrypt ? Pass::Encrypting : Pass::Decrypting);
        click(encrypt ? "cmdEncrypt" : "cmdDecrypt");
        QVERIFY(gate.waitUntilHeld());

        TestSupport::MessageBoxSpy boxes;
        // Answers in order: No to the first question, Yes to the second.
        boxes.queue(MessageBox::Answer::No);
        boxes.queue(MessageBox::Answer::Yes);
        const auto close = [&] {
            if (way == u"exit")
                click("cmdExit");
            else if (way == u"close box")
                m_screen->close();
            else if (way == u"end")
                m_app->endProgram();
            else if (way == u"frame")
                m_app->frame()->close();
            else
                m_app->find<CardSafePage>()->findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
        };

        close();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, encrypt ? QStringLiteral("Stop encrypting?") : QStringLiteral("Stop decrypting?"));
        QCOMPARE(boxes.last().title, MessageBox::appTitle());
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Question);
        QCOMPARE(boxes.last().buttons, MessageBox::Buttons::YesNo);
        // After No, deferred deletes are flushed, and the screen must still be the same object,
        // the program not ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_app->find(ScreenId::FileEncryption), m_screen);
        QVERIFY(!m_app->hasEnded());
        if (ends) {
            QVERIFY(m_app->find(ScreenId::Register));
            QVERIFY(m_app->frame()->isVisible());
        }
        verifyRunning();
        QVERIFY(runner()->busy());

        // QPointer, because the runner may be deleted once the screen closes.
        const QPointer<FileCryptRunner> worker = runner();
        close();
        QCOMPARE(boxes.count(), 2);
        // The run has let go of the file before anything closed.
        QVERIFY(!worker || !worker->busy());
        QCOMPARE(readFile(path), before);
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_screen = nullptr;
        // Only the ways in the ends flag end the program; the others close just this screen.
        QCOMPARE(m_app->hasEnded(), ends);
        QVERIFY(!m_app->find(ScreenId::FileEncryption));
    }

    // Encrypting asks for the password again: only the same text goes on;
    // a different one is told and Cancel is quiet, and neither touches the
    // file.
    void confirmation_data()
    {
        // The stub receives std::nullopt for the null text, which stands for Cancel; the empty
        // text is a typed, empty answer.
        QTest::addColumn<QString>("typed"); // a null text: Cancel
        QTest::addColumn<bool>("encrypts");
        QTest::newRow("the same") << Password << true;
        QTest::newRow("a typo") << QStringLiteral("swordfisj") << false;
        // The comparison is case sensitive: a different capital is refused like a typo.
        QTest::newRow("other capitals") << QStringLiteral("Swordfish") << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("Cancel") << QString() << false;
    }

    void confirmation()
    {
        QFETCH(QString, typed);
        QFETCH(bool, encrypts);
        const QByteArray content = randomBytes(5000);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        fileName()->setText(path);
        password()->setText(Password);
        TestSupport::MessageBoxSpy boxes;
        // Queued before the click, so the first confirmation the screen asks gets this answer.
        m_confirm->queue(typed.isNull() ? std::nullopt : std::optional<QString>(typed));
        QVERIFY(run("cmdEncrypt"));

        QCOMPARE(m_confirm->count(), 1);
        QVERIFY(!QApplication::overrideCursor());
        verifyIdle();
        if (encrypts) {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(status(), QStringLiteral("File encryption complete!"));
            QVERIFY(readFile(path) != content);
            return;
        }
        // No runner is busy: a refused confirmation starts no run.
        QVERIFY(!runner()->busy());
        QCOMPARE(readFile(path), content);
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("cards.ccf")});
        QCOMPARE(status(), QString());
        // The password box keeps its text after a refused confirmation.
        QCOMPARE(this->password()->text(), Password);
        if (typed.isNull()) {
            QCOMPARE(boxes.count(), 0);
            return;
        }
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("The passwords don't match!"));
        QCOMPARE(boxes.last().title, QStringLiteral("Error"));
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
        // After a mismatch, focus goes to the password box.
        QCOMPARE(m_screen->focusWidget(), this->password());
    }

    // The real "Confirm Password" dialog: its controls, Enter for "OK" and
    // Esc for "Cancel".
    void realConfirmation()
    {
        // Without the stub the real dialog comes up.
        m_confirm.reset();
        const QByteArray content = randomBytes(5000);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        fileName()->setText(path);
        password()->setText(Password);
        QStringList seen;
        const auto answer = [&](const QString &text, Qt::Key key) {
            // The zero timer fires once the dialog's own event loop runs; it records the title,
            // label, button texts and three flags (OK is the default button, the box masks its
            // text, the box has focus), then types the answer and presses the key.
            QTimer::singleShot(0, this, [&seen, text, key] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog || dialog->objectName() != u"frmConfirmPassword")
                    return;
                auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("txtConfirm"));
                auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"));
                auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
                auto *label = dialog->findChild<QLabel *>();
                if (!box || !ok || !cancel || !label)
                    return;
                seen << dialog->windowTitle() + u'|' + label->text() + u'|' + ok->text() + u'|' + cancel->text() + u'|'
                        + QString::number(ok->isDefault()) + QString::number(box->echoMode() == QLineEdit::Password)
                        + QString::number(dialog->focusWidget() == box);
                QTest::keyClicks(box, text);
                QTest::keyClick(box, key);
            });
        };
        // "111" means all three flags are true.
        const QString expected = QStringLiteral("Confirm Password|Type the password again.|OK|Cancel|111");

        // Esc cancels even with the right password typed: the file stays, the status stays empty.
        answer(Password, Qt::Key_Escape);
        QVERIFY(run("cmdEncrypt"));
        QCOMPARE(seen, QStringList{expected});
        QCOMPARE(readFile(path), content);
        QCOMPARE(status(), QString());

        // Return presses OK, and the run encrypts.
        answer(Password, Qt::Key_Return);
        QVERIFY(run("cmdEncrypt"));
        QCOMPARE(seen, (QStringList{expected, expected}));
        QCOMPARE(status(), QStringLiteral("File encryption complete!"));
        QVERIFY(readFile(path) != content);
    }

    // "Stop encrypting?" answered Yes after the run has already replaced
    // the file: the user hears that the file was encrypted (or decrypted)
    // after all, whether its end reached the window during the question or
    // only after it.
    void stopAfterTheEnd_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<bool>("toldDuringQuestion");
        QTest::newRow("encrypt, end told during the question") << true << true;
        QTest::newRow("encrypt, end not yet told") << true << false;
        QTest::newRow("decrypt, end told during the question") << false << true;
        QTest::newRow("decrypt, end not yet told") << false << false;
    }

    void stopAfterTheEnd()
    {
        QFETCH(bool, encrypt);
        QFETCH(bool, toldDuringQuestion);
        // Loaded now so the test can check its button once the screen has closed.
        Screen *cardSafe = m_app->load(ScreenId::CardSafe);
        // (2 << 20) + 100 bytes.
        const QByteArray content = randomBytes((2 << 20) + 100);
        const QString path = makeFile(QStringLiteral("cards.ccf"), content);
        if (!encrypt)
            QCOMPARE(FileCrypt::encrypt(path, Password).status, FileCrypt::Outcome::Status::Replaced);
        fileName()->setText(path);
        password()->setText(Password);
        Gate &gate = newGate();
        holdAt(gate, encrypt ? Pass::Encrypting : Pass::Decrypting);
        click(encrypt ? "cmdEncrypt" : "cmdDecrypt");
        QVERIFY(gate.waitUntilHeld());

        // Every box is answered Yes: the question and the information box that follows.
        TestSupport::MessageBoxSpy boxes(MessageBox::Answer::Yes);
        const QPointer<FileCryptRunner> worker = runner();
        // Runs only for the Yes/No question; the later information box passes through.
        boxes.onShow([&](const MessageBox::Request &request) {
            if (request.buttons != MessageBox::Buttons::YesNo)
                return;
            // The run ends while the user reads the question.
            gate.release();
            // qWaitFor runs the event loop until the worker is idle, and reportEnded delivers the
            // end to the window while the question is still up.
            if (toldDuringQuestion) {
                QVERIFY(QTest::qWaitFor([&] { return !worker->busy(); }, 120000));
                worker->reportEnded();
            } else {
                // Polls up to 24000 times 5 ms, that is two minutes, without running the event
                // loop, so the end reaches the window only after the question is answered.
                for (int i = 0; i < 24000 && worker->busy(); ++i)
                    QThread::msleep(5);
            }
        });
        // "E&xit" during the run brings up the question.
        click("cmdExit");

        // Exactly two boxes: the question, then the notice that the command had already been done.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.requests()[0].text,
                 encrypt ? QStringLiteral("Stop encrypting?") : QStringLiteral("Stop decrypting?"));
        QCOMPARE(boxes.last().text,
                 encrypt ? QStringLiteral("The file was already encrypted.")
                         : QStringLiteral("The file was already decrypted."));
        QCOMPARE(boxes.last().title, MessageBox::appTitle());
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Information);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_screen = nullptr;
        QVERIFY(!m_app->find(ScreenId::FileEncryption));
        // It did what the command does: the file is changed, and the card
        // safe's button is used up.
        if (encrypt)
            QCOMPARE(FileCrypt::decrypt(path, Password).status, FileCrypt::Outcome::Status::Replaced);
        // Decrypting once directly gives the content back, so the file was changed a single time.
        QCOMPARE(readFile(path), content);
        // The card safe's matching button is disabled, as after a completed command.
        QVERIFY(
            !cardSafe->findChild<QAbstractButton *>(encrypt ? QStringLiteral("ComDecrypt") : QStringLiteral("ComDe"))
                 ->isEnabled());
    }

    // The real box comes up over the screen and is answered.
    void realMessageBox()
    {
        QString seen;
        // With no message box spy, the real QMessageBox comes up; the zero timer fires inside its
        // event loop, records its title and text and clicks OK.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // Both boxes are empty, so encrypting is refused for the missing file name.
        click("cmdEncrypt");
        QCOMPARE(seen, QStringLiteral("No File|Please specify file to encrypt!"));
        // After the box, focus goes back to the file name box.
        QCOMPARE(m_screen->focusWidget(), fileName());
    }
};

VANTREL_TEST_MAIN(tst_frmmainFileEncript)
#include "tst_fileencryptionwindow.moc"
