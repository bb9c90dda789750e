/*
 * Builds the window that encrypts or decrypts one file with a password, and runs those two
 * commands. The constructor places every control in twips and wires the buttons. encryptFile and
 * decryptFile only fill a Texts record with their messages and FileCrypt routine and hand it to
 * run. run shows the start message under the hourglass, checks the input, calls the routine,
 * reports its failures and outcome, and then tells an open CardSafePage which command ran.
 */
#include "cardsafe/fileencryptionwindow.h"

#include "cardsafe/cardsafepage.h"
#include "crypto/filecrypt.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "shell/app.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QFileInfo>

namespace {

const QString SansSerif = QStringLiteral("MS Sans Serif");

// The hourglass while a command works; the normal pointer again at
// restore() or at the end of the command.
class WaitCursor
{
public:
    // Pushes an override cursor; Qt keeps these on a stack, so each push needs exactly one
    // restoreOverrideCursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void restore()
    {
        // m_on lets restore be called early, before a message box, without the destructor popping
        // a second cursor.
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// A file the commands can work on: it exists and is a plain file; a folder
// or a hidden file counts as missing. Wildcard characters are part of the
// name, never a pattern.
bool namesFile(const QString &name)
{
    const QFileInfo info(name);
    return info.exists() && info.isFile() && !info.isHidden();
}

} // namespace

// Alternates a description and its pattern, separated by bars.
const QString FileEncryptionWindow::Filter = QStringLiteral("CreditCard File|*.ccf|All Files|*.*");

// Everything that differs between the two commands: four message texts, the command whose button
// it is, and the FileCrypt routine that works on a file name and password.
struct FileEncryptionWindow::Texts {
    QString start;
    QString complete;
    QString noFile;
    QString noPassword;
    Command command;
    FileCrypt::Outcome (*routine)(const QString &, const QString &);
};

FileEncryptionWindow::FileEncryptionWindow()
    : Screen(Id, Kind::Window)
{
    setWindowTitle(QStringLiteral("FileEncription"));
    setBackground(this, QApplication::palette().color(QPalette::Base));
    const App *running = App::current();
    // 8385 by 6015 twips, centred on the main frame when an App is running; otherwise a null frame
    // is passed.
    centreWindow(8385, 6015, running ? running->frame() : nullptr);

    const QColor darkRed(192, 0, 0);
    const QFont bold12 = Fonts::design(SansSerif, 12, true);

    m_lblMessage = new Label(QString(), this);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setForeground(m_lblMessage, Qt::red);
    Twips::place(m_lblMessage, 2400, 120, 3375, 495);

    m_lblFileName = new Label(QStringLiteral("File Name:"), this);
    m_lblFileName->setObjectName(QStringLiteral("lblFileName"));
    m_lblFileName->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_lblFileName->setFont(bold12);
    setForeground(m_lblFileName, darkRed);
    Twips::place(m_lblFileName, 60, 600, 1530, 255);

    m_txtFileName = new MultiLineTextBox(this);
    m_txtFileName->setObjectName(QStringLiteral("txtFileName"));
    Twips::place(m_txtFileName, 1680, 600, 4815, 1245);

    m_cmdBrowse = new CommandButton(QStringLiteral("&Browse"), this);
    m_cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    Twips::place(m_cmdBrowse, 6720, 600, 1455, 1290);

    m_lblPassword = new Label(QStringLiteral("Password:"), this);
    m_lblPassword->setObjectName(QStringLiteral("lblPassword"));
    m_lblPassword->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_lblPassword->setFont(bold12);
    setForeground(m_lblPassword, darkRed);
    Twips::place(m_lblPassword, 135, 2040, 1410, 255);

    m_txtPassword = new TextBox(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setFont(Fonts::design(SansSerif, 12));
    m_txtPassword->setPasswordChar(u'*');
    Twips::place(m_txtPassword, 1680, 2040, 4815, 525);

    m_cmdEncrypt = new CommandButton(QStringLiteral("&Encrypt"), this);
    m_cmdEncrypt->setObjectName(QStringLiteral("cmdEncrypt"));
    m_cmdEncrypt->setFont(bold12);
    Twips::place(m_cmdEncrypt, 840, 3600, 1455, 975);

    m_cmdDecrypt = new CommandButton(QStringLiteral("&Decrypt"), this);
    m_cmdDecrypt->setObjectName(QStringLiteral("cmdDecrypt"));
    m_cmdDecrypt->setFont(bold12);
    Twips::place(m_cmdDecrypt, 3360, 3600, 1575, 975);

    m_cmdExit = new CommandButton(QStringLiteral("E&xit"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    m_cmdExit->setFont(bold12);
    Twips::place(m_cmdExit, 6000, 3600, 1575, 975);

    setDefaultButton(m_cmdBrowse);

    connect(m_cmdBrowse, &QPushButton::clicked, this, &FileEncryptionWindow::browse);
    connect(m_cmdEncrypt, &QPushButton::clicked, this, &FileEncryptionWindow::encryptFile);
    connect(m_cmdDecrypt, &QPushButton::clicked, this, &FileEncryptionWindow::decryptFile);
    // Exit unloads the window through the App by its Id.
    connect(m_cmdExit, &QPushButton::clicked, this, [this] { app().unload(Id); });
}

FileEncryptionWindow::~FileEncryptionWindow() = default;

void FileEncryptionWindow::browse()
{
    // No title and no preset: the dialog offers the last choice again.
    m_commonDialog1.Filter = Filter;
    // The file name changes only when the dialog returns true, so a cancelled dialog leaves the
    // box as it was.
    if (m_commonDialog1.ShowOpen(this))
        m_txtFileName->setText(m_commonDialog1.FileName);
}

void FileEncryptionWindow::setFileName(const QString &name)
{
    // The name is not checked here; checkInput tests it only when a command runs.
    m_txtFileName->setText(name);
}

// Encrypt disables the Encrypt button, and any other command disables Decrypt.
void FileEncryptionWindow::disableCommand(Command command)
{
    (command == Command::Encrypt ? m_cmdEncrypt : m_cmdDecrypt)->setEnabled(false);
}

void FileEncryptionWindow::encryptFile()
{
    // The routine is a plain function pointer, so run calls FileCrypt::encrypt directly with the
    // file name and password.
    run(Texts{
        QStringLiteral("Encrypting file.  Please wait...."),
        QStringLiteral("File encryption complete!"),
        QStringLiteral("Please specify file to encrypt!"),
        QStringLiteral("Password required for encrypting file!"),
        Command::Encrypt,
        &FileCrypt::encrypt,
    });
}

void FileEncryptionWindow::decryptFile()
{
    run(Texts{
        QStringLiteral("Decrypting file.  Please wait...."),
        QStringLiteral("File decryption complete!"),
        QStringLiteral("Please specify file to decrypt!"),
        QStringLiteral("Password required for decrypting file!"),
        Command::Decrypt,
        &FileCrypt::decrypt,
    });
}

void FileEncryptionWindow::refuse(const Refusal &refusal)
{
    MessageBox::show(this, refusal.text, refusal.title, MessageBox::Icon::Critical);
    // Removes the start text that run had already put up.
    m_lblMessage->clear();
    // Focus goes to whichever box the refusal names, the file name or the password.
    refusal.focus->setFocus(Qt::OtherFocusReason);
}

std::optional<FileEncryptionWindow::Refusal> FileEncryptionWindow::checkInput(const Texts &texts) const
{
    // Checks run in order and the first failure wins: an empty name, then a name that is no usable
    // file, then an empty password. With both boxes empty, only the file is asked for.
    if (m_txtFileName->text().isEmpty())
        return Refusal{QStringLiteral("No File"), texts.noFile, m_txtFileName};
    if (!namesFile(m_txtFileName->text()))
        return Refusal{QStringLiteral("Invalid File"), QStringLiteral("Invalid file name, or file missing!"),
                       m_txtFileName};
    if (m_txtPassword->text().isEmpty())
        return Refusal{QStringLiteral("No Password"), texts.noPassword, m_txtPassword};
    return std::nullopt;
}

void FileEncryptionWindow::run(const Texts &texts)
{
    // Declared first so the hourglass covers the checks as well, and its destructor pops it on
    // every return path.
    WaitCursor cursor;
    m_lblMessage->setText(texts.start);
    m_lblMessage->repaint(); // the work below keeps the event loop waiting
    // A refusal restores the pointer before its message box appears; refuse then clears the start
    // text.
    if (const std::optional<Refusal> refusal = checkInput(texts)) {
        cursor.restore();
        refuse(*refusal);
        return;
    }

    // Runs on the calling thread and blocks it; file name and password are read again here, after
    // the checks have passed.
    const FileCrypt::Outcome outcome = texts.routine(m_txtFileName->text(), m_txtPassword->text());
    // The service's own failures are told as they come, under the hourglass.
    for (const EncryptionService::Failure &failure : outcome.failures)
        MessageBox::show(this, failure.text, failure.title,
                         failure.information ? MessageBox::Icon::Information : MessageBox::Icon::None);
    // From here on, messages appear with the normal pointer.
    cursor.restore();
    using Status = FileCrypt::Outcome::Status;
    // Unusable returns before the completion text, so the message is cleared and the file box
    // takes focus, as for a missing file.
    if (outcome.status == Status::Unusable) {
        // Found before any work: refused like a missing file.
        refuse(Refusal{QStringLiteral("Invalid File"), outcome.error, m_txtFileName});
        return;
    }
    // Failed is reported but falls through, so the completion text still replaces the start text.
    if (outcome.status == Status::Failed)
        MessageBox::show(this, outcome.error, QStringLiteral("File Error"), MessageBox::Icon::Critical);
    // The command has run its course, also after the service's failures.
    m_lblMessage->setText(texts.complete);
    // find gives null when no CardSafePage is open, and then nothing is told; the flag is true for
    // Encrypt and false for Decrypt.
    if (CardSafePage *cardSafe = app().find<CardSafePage>())
        cardSafe->fileEncryptionRan(texts.command == Command::Encrypt);
}
