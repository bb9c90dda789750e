/*
 * Checks the login and change-password screens by starting a whole App in this process and driving
 * its widgets by object name. MessageBoxSpy records the boxes in most slots; realMessageBoxes lets
 * real ones appear and answers them. init removes the settings file and writes a working page with
 * one known text in one cell. Every test therefore begins with no stored password and can tell
 * whether the page was opened. The helpers type into boxes, click buttons and then settle, which
 * waits while a password screen checks or hashes off its thread, so the checks after each click
 * see the finished answer. Several slots put a pipe, a folder, an unreadable file or a cut file
 * where the settings, lock or working page belong, and expect a message rather than a hang or a
 * silent login.
 */
#include "platform/gui/controls.h"
#include "platform/logic/pagestore.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "shell/gui/changepasswordwindow.h"
#include "shell/gui/loginwindow.h"
#include "shell/gui/mainframe.h"
#include "shell/logic/instancelock.h"
#include "shell/logic/passwordstore.h"
#include "support/hostilefiles.h"
#include "support/testsupport.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

using TestSupport::MessageBoxSpy;

namespace {

// The description cell of the first line; init writes PageText there and leaves every other cell
// empty.
const int PageCell = LineMap::cell(1, LineMap::Description);
const QString PageText = QStringLiteral("from the working page");

QString settingsFile()
{
    // Taken from a fresh PasswordStore so the tests use the same path the program reads.
    return PasswordStore().settingsFile();
}

QString workingPage()
{
    return QDir(TestSupport::documentsFolder()).filePath(QStringLiteral("Currentpage.cbk"));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An empty array for a missing or unreadable file, so before-and-after comparisons still work
    // when no settings exist.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRawEntry(const QByteArray &value)
{
    // The settings folder is made first, so writing does not fail on a location that has never
    // been used.
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written as a bare value, not the way PasswordStore saves it; the rows using this expect such
    // an entry to let nothing in, not even its own text.
    file.write("[Settings]\nPassSet=" + value + "\n");
}

// The stored password before the program starts: nothing (null), a
// password set through the program, or a hand-written entry.
void prepareEntry(const QString &stored, bool raw)
{
    if (stored.isNull())
        return;
    if (raw)
        writeRawEntry(stored.toUtf8());
    else
        QVERIFY(PasswordStore().save(stored));
}

template <class T> T *control(QWidget *screen, const char *name)
{
    // A missing screen or control gives null and a warning naming what was looked for.
    T *found = screen ? screen->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qWarning("no control %s", name);
    return found;
}

TextBox *box(QWidget *screen, const char *name)
{
    return control<TextBox>(screen, name);
}

// The password screens check and hash passwords off their thread: waits
// until the answer is in (nothing for other screens).
void settle(QWidget *screen)
{
    // A QPointer, so a screen deleted during the wait reads as null and counts as not working
    // instead of being touched.
    const QPointer<QWidget> watched = screen;
    const auto working = [&watched] {
        if (auto *login = qobject_cast<LoginWindow *>(watched.data()))
            return login->isChecking();
        if (auto *change = qobject_cast<ChangePasswordWindow *>(watched.data()))
            return change->isWorking();
        return false;
    };
    if (working())
        QVERIFY(QTest::qWaitFor([&] { return !working(); }, 120000));
}

void click(QWidget *screen, const char *name)
{
    // Clicks only when the button exists, then waits for whatever check the click started.
    if (auto *button = control<QPushButton>(screen, name)) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle(screen);
    }
}

void type(QWidget *screen, const char *name, const QString &text)
{
    if (TextBox *b = box(screen, name)) {
        // Focus first, so the keys land in this box as a user's typing would.
        b->setFocus();
        QTest::keyClicks(b, text);
    }
}

// Shows "*" for each character, and lets nothing be copied out.
bool isMasked(TextBox *b)
{
    // Both the echo mode and the style's mask character must agree, so a style masking with
    // another character does not count.
    return b && b->echoMode() == QLineEdit::Password
        && b->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, b) == '*';
}

bool sameRequest(const MessageBox::Request &r, const QString &text, const QString &title)
{
    // Only an error with the Critical icon and a single OK button counts as the expected request.
    return r.text == text && r.title == title && r.icon == MessageBox::Icon::Critical
        && r.buttons == MessageBox::Buttons::Ok;
}

} // namespace

class LoginTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void captionsMasksAndKeys();
    void okButton_data();
    void okButton();
    void enterAndEscPressNothing();
    void closingTheLogin_data();
    void closingTheLogin();
    void changeScreenComesAndGoes();
    void changeRefused_data();
    void changeRefused();
    void passwordAcrossRuns();
    void alreadyRunning();
    void lockThatCannotBeTakenEndsTheProgram();
    void realMessageBoxes();
    void unreadableSettingsAreSaid_data();
    void unreadableSettingsAreSaid();
    void pipeInPlaceOfTheWorkingPage_data();
    void pipeInPlaceOfTheWorkingPage();
    void checkRunsBesideTheWindow();
    void closedWhileChecking();
};

void LoginTest::init()
{
    // Without a settings file the program is in its first-run state: no password stored.
    QFile::remove(settingsFile());
    QFile::remove(workingPage());
    // A working page in the documents folder, to see whether it is opened.
    PageStore page;
    // Every cell is written, empty except PageCell, so an opened page shows exactly PageText there
    // and nothing else.
    for (int n = 1; n <= LineMap::CellCount; ++n)
        page.writeProperty(QStringLiteral("Name") + QString::number(n), n == PageCell ? PageText : QString());
    QVERIFY(PageFile::save(workingPage(), page));
}

void LoginTest::captionsMasksAndKeys()
{
    MessageBoxSpy spy;
    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    QVERIFY(login);
    QVERIFY(login->isVisible() && login->isWindow());
    QVERIFY(!app.frame()); // nothing else exists before the password
    QCOMPARE(login->windowTitle(), QStringLiteral("Vantrel Register  Login"));
    QCOMPARE(login->focusWidget(), box(login, "txtPassword"));
    // Neither a default nor a cancel button, so Return and Esc on the login press nothing (see
    // enterAndEscPressNothing).
    QVERIFY(!login->defaultButton() && !login->cancelButton());
    QVERIFY(isMasked(box(login, "txtPassword")));

    click(login, "cmdChangePass");
    auto *change = app.find<ChangePasswordWindow>();
    QVERIFY(change && change->isVisible() && change->isWindow());
    QCOMPARE(change->windowTitle(), QStringLiteral("Change Password"));
    // Change is the change screen's default button, so Return there changes the password; there is
    // no cancel button for Esc to press.
    QCOMPARE(change->defaultButton(), control<QPushButton>(change, "cmdChange"));
    QVERIFY(!change->cancelButton());
    for (const char *name : {"txtCurrent", "txtChange", "txtChange2"})
        QVERIFY2(isMasked(box(change, name)), name);
    QCOMPARE(spy.count(), 0);
}

void LoginTest::okButton_data()
{
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<bool>("raw");       // written into the settings as it is
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // With nothing stored, only an empty entry is accepted; a blank or any word is refused.
    QTest::newRow("first run, empty") << QString() << false << QString() << true;
    QTest::newRow("first run, a blank") << QString() << false << QStringLiteral(" ") << false;
    QTest::newRow("first run, a word") << QString() << false << QStringLiteral("secret") << false;
    QTest::newRow("exact") << QStringLiteral("Secret") << false << QStringLiteral("Secret") << true;
    QTest::newRow("other capitals") << QStringLiteral("Secret") << false << QStringLiteral("SECRET") << false;
    QTest::newRow("added blank") << QStringLiteral("Secret") << false << QStringLiteral("Secret ") << false;
    QTest::newRow("empty") << QStringLiteral("Secret") << false << QString() << false;
    // A hand-written plain entry is refused even when exactly its own text is typed.
    QTest::newRow("plain-text entry, its text")
        << QStringLiteral("Secret") << true << QStringLiteral("Secret") << false;
    QTest::newRow("plain-text entry, empty") << QStringLiteral("Secret") << true << QString() << false;
}

void LoginTest::okButton()
{
    QFETCH(QString, stored);
    QFETCH(bool, raw);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    prepareEntry(stored, raw);

    MessageBoxSpy spy;
    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    type(login, "txtPassword", typed);
    click(login, "cmdOK");

    // The box is emptied after either answer.
    QCOMPARE(box(login, "txtPassword")->text(), QString());
    QCOMPARE(login->loginSucceeded(), accepted);
    if (accepted) {
        QCOMPARE(spy.count(), 0);
        auto *page = app.find<RegisterPage>();
        QVERIFY(page && page->isVisible());
        QVERIFY(app.frame());
        // The working page was opened.
        QCOMPARE(page->cellText(PageCell), PageText);
        // The frame's caption is the working page's path, showing that this file is the one
        // opened.
        QCOMPARE(app.frame()->caption(), workingPage());
        // Hidden, not gone.
        QCOMPARE(app.find<LoginWindow>(), login);
        QVERIFY(login->isHidden());
    } else {
        QCOMPARE(spy.count(), 1);
        QVERIFY(sameRequest(spy.last(), QStringLiteral("Invalid Password!"), QStringLiteral("Error")));
        QVERIFY(login->isVisible());
        QCOMPARE(login->focusWidget(), box(login, "txtPassword"));
        // A refused password opens neither the register nor the frame, and focus goes back to the
        // password box.
        QVERIFY(!app.find(ScreenId::Register));
        QVERIFY(!app.frame());
    }
}

void LoginTest::enterAndEscPressNothing()
{
    // With no password set, an empty OK would open the register.
    MessageBoxSpy spy;
    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    TextBox *password = box(login, "txtPassword");
    password->setFocus();
    // Return, Enter and Esc are each pressed on the box; none may reach OK, which with no password
    // set would open the register.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(password, key);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!app.find(ScreenId::Register));
    QVERIFY(!app.find(ScreenId::ChangePassword));
    QVERIFY(login->isVisible());
    QVERIFY(!app.hasEnded());
}

void LoginTest::closingTheLogin_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("ends");
    QTest::newRow("closed at once") << QString() << true;
    QTest::newRow("closed after Cancel") << QStringLiteral("cancel") << true;
    QTest::newRow("unloaded after a good password") << QStringLiteral("good") << false;
    QTest::newRow("unloaded after good, then Cancel") << QStringLiteral("good+cancel") << true;
}

void LoginTest::closingTheLogin()
{
    QFETCH(QString, before);
    QFETCH(bool, ends);
    MessageBoxSpy spy;
    App app;
    app.start();
    QPointer<LoginWindow> login = app.find<LoginWindow>();
    if (before.startsWith(QLatin1String("good"))) {
        // ok() is called straight away with the box empty, which the first-run state accepts;
        // settle waits for that answer.
        login->ok();
        settle(login);
    }
    if (before.endsWith(QLatin1String("cancel"))) {
        type(login, "txtPassword", QStringLiteral("abc"));
        // Cancel on the login does nothing visible: the typed text stays, and so does the
        // visibility the screen had.
        click(login, "cmdCancel");
        // Nothing visible happens.
        QCOMPARE(box(login, "txtPassword")->text(), QStringLiteral("abc"));
        // After a good password the login is already hidden, so only the plain cancel row still
        // shows it.
        QCOMPARE(login->isVisible(), before == QLatin1String("cancel"));
        QVERIFY(!app.hasEnded());
    }
    // A visible login is closed through its close box; a hidden one can only be unloaded through
    // the app.
    if (login->isVisible())
        login->close(); // the close box
    else
        app.unload(ScreenId::Login);
    // Per the rows, only a good password with no Cancel after it keeps the program running, with
    // the register showing.
    QCOMPARE(app.hasEnded(), ends);
    QCOMPARE(spy.count(), 0);
    if (!ends)
        QVERIFY(app.find<RegisterPage>()->isVisible());
}

void LoginTest::changeScreenComesAndGoes()
{
    MessageBoxSpy spy;
    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    type(login, "txtPassword", QStringLiteral("typed before"));
    click(login, "cmdChangePass");
    // Opening the change screen hides the login instead of closing it.
    QVERIFY(login->isHidden());
    auto *change = app.find<ChangePasswordWindow>();
    QVERIFY(change && change->isVisible());
    QCOMPARE(change->focusWidget(), box(change, "txtCurrent"));

    const char *boxes[] = {"txtCurrent", "txtChange", "txtChange2"};
    for (const char *name : boxes)
        type(change, name, QStringLiteral("x"));
    click(change, "cmdCancel");
    QVERIFY(change->isHidden());
    QVERIFY(login->isVisible());
    QCOMPARE(box(login, "txtPassword")->text(), QString()); // its activation emptied it

    // Shown again, the change screen starts empty.
    click(login, "cmdChangePass");
    // The same object comes back, so its boxes must be emptied each time it is shown, not only
    // when it is made.
    QCOMPARE(app.find<ChangePasswordWindow>(), change);
    for (const char *name : boxes)
        QCOMPARE(box(change, name)->text(), QString());

    // Its close box brings the login back, as Cancel does.
    change->close();
    // After its close box the app no longer finds the change screen, whereas Cancel only hid it.
    QVERIFY(!app.find(ScreenId::ChangePassword));
    QVERIFY(login->isVisible());
    QVERIFY(!app.hasEnded());
    QCOMPARE(spy.count(), 0);
}

void LoginTest::changeRefused_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QStringList>("typed"); // current, new, new again
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("leftIn"); // the three boxes afterwards
    QTest::addColumn<QString>("focus");
    const QString invalid = QStringLiteral("Invalid Password!");
    const QString mismatch = QStringLiteral("The passwords don't match!");
    const QString old = QStringLiteral("old");
    // In every row, a refused current password empties only the current box and focuses it;
    // mismatched new passwords keep the current one, empty both new boxes and focus the first of
    // them.
    QTest::newRow("wrong current") << old << false << QStringList{"bad", "n1", "n1"} << invalid
                                   << QStringList{"", "n1", "n1"} << "txtCurrent";
    QTest::newRow("current in other capitals")
        << old << false << QStringList{"OLD", "n1", "n1"} << invalid << QStringList{"", "n1", "n1"} << "txtCurrent";
    // With no password set, only an empty current password is right.
    QTest::newRow("current given though none is set")
        << QString() << false << QStringList{"x", "n1", "n1"} << invalid << QStringList{"", "n1", "n1"} << "txtCurrent";
    QTest::newRow("plain-text entry") << old << true << QStringList{"old", "", ""} << invalid << QStringList{"", "", ""}
                                      << "txtCurrent";
    QTest::newRow("new ones differ") << old << false << QStringList{"old", "n1", "n2"} << mismatch
                                     << QStringList{"old", "", ""} << "txtChange";
    QTest::newRow("new ones differ by a blank")
        << old << false << QStringList{"old", "n1", "n1 "} << mismatch << QStringList{"old", "", ""} << "txtChange";
    // Here the empty current password is right, so the mismatch of the new ones is what gets
    // reported.
    QTest::newRow("only the second new one given")
        << QString() << false << QStringList{"", "", "n1"} << mismatch << QStringList{"", "", ""} << "txtChange";
}

void LoginTest::changeRefused()
{
    QFETCH(QString, stored);
    QFETCH(bool, raw);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QStringList, leftIn);
    QFETCH(QString, focus);
    prepareEntry(stored, raw);
    // Read before the app starts, so the end can show the refused change wrote nothing.
    const QByteArray settingsBefore = readAll(settingsFile());

    MessageBoxSpy spy;
    App app;
    app.start();
    click(app.find<LoginWindow>(), "cmdChangePass");
    auto *change = app.find<ChangePasswordWindow>();
    const char *boxes[] = {"txtCurrent", "txtChange", "txtChange2"};
    for (int i = 0; i < 3; ++i)
        type(change, boxes[i], typed[i]);
    click(change, "cmdChange");

    QCOMPARE(spy.count(), 1);
    QVERIFY(sameRequest(spy.last(), message, QStringLiteral("Error")));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(box(change, boxes[i])->text(), leftIn[i]);
    // The focus column holds the object name of the box expected to have focus.
    QCOMPARE(change->focusWidget(), box(change, qPrintable(focus)));
    QVERIFY(change->isVisible());
    QVERIFY(!app.find(ScreenId::Register));
    QCOMPARE(readAll(settingsFile()), settingsBefore);
}

void LoginTest::passwordAcrossRuns()
{
    // Each run is a fresh program on the same settings file.
    const auto loginRun = [](const QString &typed) {
        MessageBoxSpy spy;
        App app;
        app.start();
        auto *login = app.find<LoginWindow>();
        type(login, "txtPassword", typed);
        click(login, "cmdOK");
        return app.find<RegisterPage>() != nullptr && spy.count() == 0;
    };
    const auto changeRun = [this](const QString &current, const QString &next, bool byEnter) {
        MessageBoxSpy spy;
        App app;
        app.start();
        auto *login = app.find<LoginWindow>();
        click(login, "cmdChangePass");
        auto *change = app.find<ChangePasswordWindow>();
        type(change, "txtCurrent", current);
        type(change, "txtChange", next);
        type(change, "txtChange2", next);
        if (byEnter) {
            QTest::keyClick(box(change, "txtChange2"), Qt::Key_Return);
            settle(change);
        } else
            click(change, "cmdChange");
        QCOMPARE(spy.count(), 0);
        // The register, without the working page; neither password screen.
        auto *page = app.find<RegisterPage>();
        QVERIFY(page && page->isVisible());
        // A successful change opens the register without the working page: PageCell stays empty.
        QCOMPARE(page->cellText(PageCell), QString());
        // With no page opened, the frame shows this fixed caption instead of a file path.
        QCOMPARE(app.frame()->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
        QVERIFY(login->isHidden());
        QVERIFY(change->isHidden());
        for (const char *name : {"txtCurrent", "txtChange", "txtChange2"})
            QCOMPARE(box(change, name)->text(), QString());
    };
    // stat follows a link to the settings file, so its mode is the file's own.
    const auto modeOf = [](const QString &path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };

    // Set a first password (Enter presses "Change").
    changeRun(QString(), QStringLiteral("First pw"), true);
    // A failed check inside the lambda returns only from the lambda, so the test stops here if the
    // run failed.
    QVERIFY(!QTest::currentTestFailed());
    const QByteArray settings = readAll(settingsFile());
    // The stored value is a quoted argon2id hash string, and the typed password appears nowhere in
    // the file.
    QVERIFY(settings.contains("PassSet=\"$argon2id$"));
    QVERIFY(!settings.contains("First pw"));
    // The settings file is readable and writable by its owner only.
    QCOMPARE(modeOf(settingsFile()), 0600);
    // Once a password is set, an empty entry and a change of capitals are both refused.
    QVERIFY(!loginRun(QString()));
    QVERIFY(!loginRun(QStringLiteral("first pw")));
    QVERIFY(loginRun(QStringLiteral("First pw")));

    // Change it.
    changeRun(QStringLiteral("First pw"), QStringLiteral("Second"), false);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(!loginRun(QStringLiteral("First pw")));
    QVERIFY(loginRun(QStringLiteral("Second")));

    // Remove it: empty new passwords.
    changeRun(QStringLiteral("Second"), QString(), false);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(readAll(settingsFile()).contains("\nPassSet=\"\"\n")); // no password, said so
    QVERIFY(!loginRun(QStringLiteral("Second")));
    QVERIFY(loginRun(QString()));
}

void LoginTest::alreadyRunning()
{
    // Another copy holds the lock (here: this process, through another lock
    // object, which QLockFile treats as a live holder).
    InstanceLock other;
    QCOMPARE(other.acquire(), InstanceLock::Result::Acquired);

    MessageBoxSpy spy;
    App app;
    app.start();
    // This copy reports another copy running and ends before any frame exists.
    QVERIFY(app.anotherCopyRunning());
    QCOMPARE(spy.count(), 1);
    QVERIFY(sameRequest(spy.last(), QStringLiteral("This Program is already Running !"), QStringLiteral("Rozovad[]")));
    QVERIFY(app.hasEnded());
    QVERIFY(!app.frame());
    // The refused app did not release or remove the lock it could not take.
    QVERIFY(other.isHeld());
    QVERIFY(QFile::exists(other.fileName()));
}

void LoginTest::lockThatCannotBeTakenEndsTheProgram()
{
    // A folder with files in it where the lock file goes: the lock cannot be
    // taken, so this copy cannot be sure it is the only one, and ends with
    // a message that says why and what to do.
    const QString lockFile = InstanceLock::defaultFileName();
    // The default lock name is made a folder, and a file put inside keeps it from being an empty
    // folder the lock could take over.
    QVERIFY(QDir().mkpath(lockFile));
    // Removed even if a check fails, since the same default path is used by the other tests.
    const auto cleanUp = qScopeGuard([&lockFile] { QDir(lockFile).removeRecursively(); });
    QFile inside(lockFile + QStringLiteral("/kept"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.close();

    MessageBoxSpy spy;
    App app;
    app.start();
    // A lock that cannot be taken is not the same as another copy running, and is reported with
    // its own message.
    QVERIFY(!app.anotherCopyRunning());
    QCOMPARE(spy.count(), 1);
    const MessageBox::Request box = spy.last();
    QVERIFY2(box.text.startsWith(LoginWindow::LockProblemText), qPrintable(box.text));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(lockFile)), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("start Vantrel again")), qPrintable(box.text));
    // The title is the program's own, not "Error".
    QCOMPARE(box.title, MessageBox::appTitle());
    QCOMPARE(box.icon, MessageBox::Icon::Critical);
    QVERIFY(app.hasEnded());
    QVERIFY(!app.frame());
    QVERIFY(QFile::exists(inside.fileName())); // what was in the way is left alone
}

void LoginTest::realMessageBoxes()
{
    // Real boxes, answered with Enter on the box as soon as they come up; the
    // key must answer the box and press nothing on the screen behind it.
    struct Seen {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    QList<Seen> seen;
    QList<QPointer<QMessageBox>> answered;
    QObject watching; // ends the watch with the test
    // Polls every 10 ms for a modal message box, records it, and presses Return on it.
    std::function<void()> watch = [&] {
        // A fresh timer each time, so that it also fires inside a box that
        // an answer might open.
        QTimer::singleShot(10, &watching, watch);
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (seen.size() >= 5) {
            box->done(0); // runaway boxes: end them all, so that the test fails instead of hanging
            return;
        }
        // A box answered with Return may still show on the next tick; remembering it keeps it from
        // being recorded or answered twice.
        if (answered.contains(box))
            return;
        answered.append(box);
        seen.append({box->text(), box->windowTitle(), box->icon()});
        QTest::keyClick(box, Qt::Key_Return);
    };
    watch();

    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    type(login, "txtPassword", QStringLiteral("wrong"));
    click(login, "cmdOK");
    // QTRY_COMPARE waits with the event loop running, so the timer gets to find and answer the
    // box.
    QTRY_COMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Invalid Password!"));
    QCOMPARE(seen[0].title, QStringLiteral("Error"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QVERIFY(login->isVisible());

    click(login, "cmdChangePass");
    auto *change = app.find<ChangePasswordWindow>();
    type(change, "txtChange", QStringLiteral("a"));
    type(change, "txtChange2", QStringLiteral("b"));
    click(change, "cmdChange");
    // First wait for at least two, then demand exactly two: Return on the box must not also press
    // Change and bring a third.
    QTRY_VERIFY(seen.size() >= 2);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[1].text, QStringLiteral("The passwords don't match!"));
    QCOMPARE(seen[1].title, QStringLiteral("Error"));
    QCOMPARE(seen[1].icon, QMessageBox::Critical);
    QVERIFY(change->isVisible());
    QVERIFY(!app.find(ScreenId::Register));
}

void LoginTest::unreadableSettingsAreSaid_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no read permission") << "unreadable";
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("a named pipe in its place") << "pipe";
    QTest::newRow("cut inside the key") << "cut";
}

void LoginTest::unreadableSettingsAreSaid()
{
    // The settings may hold a password that cannot be read: nobody gets in,
    // and the box says why and where the settings are.
    QFETCH(QString, kind);
    const QString file = settingsFile();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    if (kind == u"unreadable") {
        QVERIFY(PasswordStore().save(QStringLiteral("Secret")));
        // A real hashed password is saved, then all permissions on the file are taken away.
        QVERIFY(QFile::setPermissions(file, {}));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(file));
    } else if (kind == u"pipe") {
        QVERIFY(HostileFiles::makePipe(file));
    } else if (kind == u"cut") {
        QFile cut(file);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The file ends partway through its entry line.
        cut.write("[Settings]\nPass");
    }
    // Undoes whichever kind was made: permissions back first, then a folder or a file removed.
    const auto cleanUp = qScopeGuard([&file] {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QDir(file).removeRecursively();
        QFile::remove(file);
    });
    std::optional<HostileFiles::PipeFeeder> feeder;
    // Offers settings text on the pipe; fed() being 0 at the end shows nothing was read from it.
    if (kind == u"pipe")
        feeder.emplace(file, "[Settings]\n");
    const auto saysUnreadable = [&file](const MessageBox::Request &r) {
        return r.text.contains(QStringLiteral("cannot be read")) && r.text.contains(QDir::toNativeSeparators(file))
            && r.title == QStringLiteral("Error") && r.icon == MessageBox::Icon::Critical;
    };

    MessageBoxSpy spy;
    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    // Even an empty password must not get in when the stored one cannot be read.
    click(login, "cmdOK");
    QCOMPARE(spy.count(), 1);
    QVERIFY2(saysUnreadable(spy.last()), qPrintable(spy.last().text));
    QVERIFY(!login->loginSucceeded());
    QVERIFY(login->isVisible());
    QVERIFY(!app.find(ScreenId::Register));

    // Nor can the password be changed.
    click(login, "cmdChangePass");
    auto *change = app.find<ChangePasswordWindow>();
    type(change, "txtChange", QStringLiteral("new"));
    type(change, "txtChange2", QStringLiteral("new"));
    // Changing the password would also rewrite the settings, so it is refused with the same
    // message.
    click(change, "cmdChange");
    QCOMPARE(spy.count(), 2);
    QVERIFY2(saysUnreadable(spy.last()), qPrintable(spy.last().text));
    QVERIFY(!app.find(ScreenId::Register));
    // The refused change left the cut file byte for byte as it was.
    if (kind == u"cut")
        QCOMPARE(readAll(file), QByteArray("[Settings]\nPass"));
    if (feeder)
        QCOMPARE(feeder->fed(), 0);
}

void LoginTest::pipeInPlaceOfTheWorkingPage_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("named pipe") << false;
    QTest::newRow("link to a named pipe") << true;
}

void LoginTest::pipeInPlaceOfTheWorkingPage()
{
    // The login goes on to the register, which opens nothing, instead of
    // waiting for ever on the pipe.
    QFETCH(bool, throughLink);
    // init's page is removed so the pipe, or the link to it, can take its name.
    QVERIFY(QFile::remove(workingPage()));
    const QString pipe = throughLink ? QDir(TestSupport::documentsFolder()).filePath(QStringLiteral("pipe"))
                                     : workingPage();
    QVERIFY(HostileFiles::makePipe(pipe));
    if (throughLink)
        QVERIFY(QFile::link(pipe, workingPage()));
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(pipe);
        QFile::remove(workingPage());
    });
    PageStore fed;
    for (int n = 1; n <= LineMap::CellCount; ++n)
        fed.writeProperty(QStringLiteral("Name") + QString::number(n), QStringLiteral("from the pipe"));
    // A full page is offered on the pipe; had the register read it, every cell would hold "from
    // the pipe".
    const HostileFiles::PipeFeeder feeder(pipe, fed.contents());

    MessageBoxSpy spy;
    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    click(login, "cmdOK");
    QVERIFY(login->loginSucceeded());
    auto *page = app.find<RegisterPage>();
    QVERIFY(page && page->isVisible());
    // The cell is empty rather than PageText or the pipe's text: no page was opened.
    QCOMPARE(page->cellText(PageCell), QString());
    // It says why the working page was not opened.
    QCOMPARE(spy.count(), 1);
    QVERIFY2(spy.last().text.startsWith(QStringLiteral("The page was not opened.")), qPrintable(spy.last().text));
    QVERIFY2(spy.last().text.contains(QStringLiteral("not a regular file")), qPrintable(spy.last().text));
    QCOMPARE(feeder.fed(), 0);
}

// The password's hash takes most of a second: it is checked beside the
// window, which keeps painting under a busy cursor; a second "OK" meanwhile
// adds nothing.
void LoginTest::checkRunsBesideTheWindow()
{
    prepareEntry(QStringLiteral("pw"), false);
    MessageBoxSpy spy;
    App app;
    app.start();
    auto *login = app.find<LoginWindow>();
    // Counts paint events that arrive while the check is still running, proving the window kept
    // painting during the hash.
    struct Painted : QObject {
        const LoginWindow *login = nullptr;
        int whileChecking = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The bool adds 1 only when both hold; returning false lets each event go on to the
            // window.
            whileChecking += event->type() == QEvent::Paint && login->isChecking();
            return false;
        }
    } painted;
    painted.login = login;
    login->installEventFilter(&painted);

    type(login, "txtPassword", QStringLiteral("guess"));
    // A plain mouseClick rather than click(), so the state during the check can be seen before
    // settle waits it out.
    QTest::mouseClick(control<QPushButton>(login, "cmdOK"), Qt::LeftButton);
    QVERIFY(login->isChecking());
    QCOMPARE(login->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(spy.count(), 0); // the answer comes later
    // A second OK during the check; one message box follows in all, so it added no second check.
    QTest::mouseClick(control<QPushButton>(login, "cmdOK"), Qt::LeftButton);
    // Asks for a paint so that one can arrive while the check is still running.
    login->update();
    settle(login);
    login->removeEventFilter(&painted);

    QVERIFY(painted.whileChecking > 0);
    QCOMPARE(spy.count(), 1);
    QVERIFY(sameRequest(spy.last(), QStringLiteral("Invalid Password!"), QStringLiteral("Error")));
    // The busy cursor is taken away once the answer is in.
    QCOMPARE(login->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!app.find(ScreenId::Register));

    // A good one now goes through as before.
    type(login, "txtPassword", QStringLiteral("pw"));
    click(login, "cmdOK");
    // Still one box: the good password added none.
    QCOMPARE(spy.count(), 1);
    QVERIFY(login->loginSucceeded());
    QVERIFY(app.find<RegisterPage>() && app.find<RegisterPage>()->isVisible());
}

// Closing the login while a good password is being checked ends the
// program, as closing it does before "OK"; the answer is dropped.
void LoginTest::closedWhileChecking()
{
    MessageBoxSpy spy;
    // Held in a unique_ptr so the app is destroyed at a chosen point, after the queued answer has
    // had its chance.
    auto app = std::make_unique<App>();
    app->start();
    QPointer<LoginWindow> login = app->find<LoginWindow>();
    // OK with the box empty, which the first-run state would accept once the check finished.
    QTest::mouseClick(control<QPushButton>(login, "cmdOK"), Qt::LeftButton);
    QVERIFY(login->isChecking());
    login->close();
    QVERIFY(app->hasEnded());
    // Runs pending deleteLater calls, so the closed login is really destroyed and the QPointer
    // reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!login);
    QTest::qWait(50); // whatever was queued has its chance
    // The dropped answer opened neither the register nor a frame, and showed no box.
    QVERIFY(!app->find(ScreenId::Register));
    QVERIFY(!app->frame());
    QCOMPARE(spy.count(), 0);
    app.reset();
}

VANTREL_TEST_MAIN(LoginTest)
#include "tst_login.moc"
