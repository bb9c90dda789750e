#include "cardsafe/gui/fileencryptionwindow.h"

#include "cardsafe/gui/confirmpassword.h"
#include "crypto/logic/filecrypt.h"
#include "crypto/logic/filecryptrunner.h"
#include "crypto/logic/progress.h"
#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "shell/logic/passwordtexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString SansSerif = QStringLiteral("MS Sans Serif");
const QString PreparingKeyText = QStringLiteral("Preparing the key...");
// How often a run's pass and percent are shown, in ms.
constexpr int ProgressInterval = 50;

// The hourglass while a command works; the normal pointer again at
// restore() or at the end of the command.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void restore()
    {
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

const QString FileEncryptionWindow::Filter = QStringLiteral("CreditCard File|*.ccf|All Files|*.*");
const QString FileEncryptionWindow::CancelledText = QStringLiteral("Cancelled. The file was not changed.");
const QString FileEncryptionWindow::MismatchText = PasswordTexts::Mismatch;

struct FileEncryptionWindow::Texts {
    QString start;
    QString complete;
    QString failed;
    QString already;
    QString noFile;
    QString noPassword;
    QString stopQuestion;
    FileCryptRunner::Operation operation;
};

FileEncryptionWindow::Texts FileEncryptionWindow::textsOf(Command command)
{
    if (command == Command::Encrypt)
        return Texts{
            QStringLiteral("Encrypting file.  Please wait...."),
            QStringLiteral("File encryption complete!"),
            QStringLiteral("The file was not encrypted."),
            QStringLiteral("The file was already encrypted."),
            QStringLiteral("Please specify file to encrypt!"),
            QStringLiteral("Password required for encrypting file!"),
            QStringLiteral("Stop encrypting?"),
            FileCryptRunner::Operation::Encrypt,
        };
    return Texts{
        QStringLiteral("Decrypting file.  Please wait...."),
        QStringLiteral("File decryption complete!"),
        QStringLiteral("The file was not decrypted."),
        QStringLiteral("The file was already decrypted."),
        QStringLiteral("Please specify file to decrypt!"),
        QStringLiteral("Password required for decrypting file!"),
        QStringLiteral("Stop decrypting?"),
        FileCryptRunner::Operation::Decrypt,
    };
}

FileEncryptionWindow::FileEncryptionWindow()
    : Screen(Kind::Window, Look::Paper)
{
    setWindowTitle(QStringLiteral("FileEncription"));
    setBackground(this, PaperColors::windowBackground());
    const App *running = App::current();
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
    m_txtFileName->setAccessibleName(QStringLiteral("File Name"));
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
    m_txtPassword->setAccessibleName(QStringLiteral("Password"));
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

    // Below the commands, shown only while a run goes.
    m_progressBar = new ProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    Twips::place(m_progressBar, 840, 4920, 4935, 375);
    m_progressBar->hide();

    m_cmdCancelRun = new CommandButton(QStringLiteral("Cancel"), this);
    m_cmdCancelRun->setObjectName(QStringLiteral("cmdCancelRun"));
    m_cmdCancelRun->setCursor(Qt::ArrowCursor);
    Twips::place(m_cmdCancelRun, 6000, 4800, 1575, 615);
    m_cmdCancelRun->setEnabled(false);
    m_cmdCancelRun->hide();

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(ProgressInterval);
    m_runner = new FileCryptRunner(this);

    setDefaultButton(m_cmdBrowse);
    // Esc presses it while it is enabled: only while a run goes.
    setCancelButton(m_cmdCancelRun);

    connect(m_cmdBrowse, &QPushButton::clicked, this, &FileEncryptionWindow::browse);
    connect(m_cmdEncrypt, &QPushButton::clicked, this, &FileEncryptionWindow::encryptFile);
    connect(m_cmdDecrypt, &QPushButton::clicked, this, &FileEncryptionWindow::decryptFile);
    connect(m_cmdExit, &QPushButton::clicked, this, [this] { app().unload(id()); });
    connect(m_cmdCancelRun, &QPushButton::clicked, this, &FileEncryptionWindow::cancelRun);
    connect(m_progressTimer, &QTimer::timeout, this, &FileEncryptionWindow::showProgress);
    connect(m_runner, &FileCryptRunner::finished, this, &FileEncryptionWindow::runFinished);
}

// The runner, a child, goes with the window: it cancels what still runs and
// waits for it to let go of its file.
FileEncryptionWindow::~FileEncryptionWindow() = default;

void FileEncryptionWindow::browse()
{
    // No title and no preset: the dialog offers the last choice again.
    m_browseDialog.filter = Filter;
    if (m_browseDialog.showOpen(this))
        m_txtFileName->setText(m_browseDialog.fileName);
}

void FileEncryptionWindow::setFileName(const QString &name)
{
    m_txtFileName->setText(name);
}

void FileEncryptionWindow::disableCommand(Command command)
{
    (command == Command::Encrypt ? m_encryptUsable : m_decryptUsable) = false;
    // During a run both are disabled already; this one stays so after it.
    if (!m_running)
        (command == Command::Encrypt ? m_cmdEncrypt : m_cmdDecrypt)->setEnabled(false);
}

void FileEncryptionWindow::encryptFile()
{
    run(Command::Encrypt);
}

void FileEncryptionWindow::decryptFile()
{
    run(Command::Decrypt);
}

void FileEncryptionWindow::refuse(const Refusal &refusal)
{
    MessageBox::show(this, refusal.text, refusal.title, MessageBox::Icon::Critical);
    m_lblMessage->clear();
    refusal.focus->setFocus(Qt::OtherFocusReason);
}

std::optional<FileEncryptionWindow::Refusal> FileEncryptionWindow::checkInput(const Texts &texts) const
{
    if (m_txtFileName->text().isEmpty())
        return Refusal{QStringLiteral("No File"), texts.noFile, m_txtFileName};
    if (!namesFile(m_txtFileName->text()))
        return Refusal{QStringLiteral("Invalid File"), QStringLiteral("Invalid file name, or file missing!"),
                       m_txtFileName};
    if (m_txtPassword->text().isEmpty())
        return Refusal{QStringLiteral("No Password"), texts.noPassword, m_txtPassword};
    return std::nullopt;
}

void FileEncryptionWindow::run(Command command)
{
    if (m_running)
        return;
    const Texts texts = textsOf(command);
    {
        WaitCursor cursor;
        m_lblMessage->setText(texts.start);
        m_lblMessage->repaint(); // the checks below keep the event loop waiting
        if (const std::optional<Refusal> refusal = checkInput(texts)) {
            cursor.restore();
            refuse(*refusal);
            return;
        }
    }
    if (command == Command::Encrypt && !passwordConfirmed())
        return;
    m_running = command;
    setRunning(true);
    m_lblMessage->setText(PreparingKeyText);
    m_progressBar->setRange(0, 0);
    // Drawn before the worker starts. The key derivation maps and fills its
    // memory (256 MiB) in one call to the system, which meanwhile holds back
    // any other thread of the program that asks for memory; drawing these
    // controls the first time is such a thread, and would stall the window.
    repaint();
    m_progress = m_runner->start(texts.operation, m_txtFileName->text(), m_txtPassword->text());
    m_progressTimer->start();
}

bool FileEncryptionWindow::passwordConfirmed()
{
    // Asked only once the name and the password have passed their checks,
    // and before anything is written: one typo in a password nobody can
    // retrieve would lock the user out of their own file. Nothing is under
    // way while the user types: no "Please wait" meanwhile.
    m_lblMessage->clear();
    const std::optional<QString> again = ConfirmPassword::ask(this);
    if (!again) {
        m_lblMessage->clear();
        return false;
    }
    if (*again != m_txtPassword->text()) {
        refuse(Refusal{PasswordTexts::ErrorTitle, MismatchText, m_txtPassword});
        m_txtPassword->selectAll();
        return false;
    }
    return true;
}

void FileEncryptionWindow::setRunning(bool running)
{
    m_txtFileName->setEnabled(!running);
    m_txtPassword->setEnabled(!running);
    m_cmdBrowse->setEnabled(!running);
    m_cmdEncrypt->setEnabled(!running && m_encryptUsable);
    m_cmdDecrypt->setEnabled(!running && m_decryptUsable);
    m_progressBar->setVisible(running);
    m_cmdCancelRun->setEnabled(running);
    m_cmdCancelRun->setVisible(running);
    if (running) {
        setCursor(Qt::BusyCursor);
        // The focus leaves the boxes it can no longer be in.
        m_cmdCancelRun->setFocus(Qt::OtherFocusReason);
    } else {
        m_progressTimer->stop();
        unsetCursor();
    }
}

void FileEncryptionWindow::endRun()
{
    m_running.reset();
    m_progress.reset();
    setRunning(false);
}

void FileEncryptionWindow::showProgress()
{
    if (!m_running || !m_progress)
        return;
    using Pass = Cipher::Progress::Pass;
    const Pass pass = m_progress->pass();
    QString text;
    switch (pass) {
    case Pass::Waiting: // (behind a cancelled run that lets go of its file)
    case Pass::Key: text = PreparingKeyText; break;
    case Pass::Reading: text = QStringLiteral("Reading the file..."); break;
    case Pass::Encrypting:
    case Pass::Decrypting: text = textsOf(*m_running).start; break;
    }
    if (m_lblMessage->text() != text)
        m_lblMessage->setText(text);
    if (pass == Pass::Waiting || pass == Pass::Key) {
        // A busy bar: the key derivation cannot tell how far it is.
        m_progressBar->setRange(0, 0);
    } else {
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(m_progress->percent());
    }
}

void FileEncryptionWindow::cancelRun()
{
    if (!m_running)
        return;
    // Too late when the file is being replaced: its end is told as usual.
    if (!m_runner->cancel())
        return;
    m_heldOutcome.reset();
    endRun();
    m_lblMessage->setText(CancelledText);
    Q_EMIT runEnded();
}

bool FileEncryptionWindow::mayUnload()
{
    if (!m_running)
        return true;
    m_asking = true;
    const MessageBox::Answer answer = MessageBox::show(this, textsOf(*m_running).stopQuestion, MessageBox::appTitle(),
                                                       MessageBox::Icon::Question, MessageBox::Buttons::YesNo);
    m_asking = false;
    if (answer != MessageBox::Answer::Yes) {
        if (std::optional<FileCrypt::Outcome> held = std::exchange(m_heldOutcome, std::nullopt))
            runFinished(*held);
        return false;
    }
    if (m_running && !m_heldOutcome)
        cancelRun();
    const std::optional<Command> command = m_running;
    {
        // The file is let go before the window goes (and with it the
        // program, perhaps): as it was, or replaced if it was too late to
        // stop. A run that replaced it tells so now, while the window is
        // still there to hear it.
        WaitCursor cursor;
        m_runner->waitUntilIdle();
        m_asking = true;
        m_runner->reportEnded();
        m_asking = false;
    }
    const std::optional<FileCrypt::Outcome> held = std::exchange(m_heldOutcome, std::nullopt);
    if (m_running)
        endRun();
    if (command && held && held->replaced()) {
        // Too late to stop: the user must not take the file for unchanged.
        m_lblMessage->setText(textsOf(*command).complete);
        MessageBox::show(this, textsOf(*command).already, MessageBox::appTitle(), MessageBox::Icon::Information);
        Q_EMIT commandRan(*command);
    }
    return true;
}

void FileEncryptionWindow::runFinished(const FileCrypt::Outcome &outcome)
{
    if (!m_running)
        return;
    if (m_asking) {
        m_heldOutcome = outcome;
        return;
    }
    const Command command = *m_running;
    showProgress(); // the last figures
    endRun();
    tellOutcome(command, outcome);
    Q_EMIT runEnded();
}

void FileEncryptionWindow::tellOutcome(Command command, const FileCrypt::Outcome &outcome)
{
    // The service's own failures are told as they come.
    for (const EncryptionService::Failure &failure : outcome.failures)
        MessageBox::show(this, failure.text, failure.title,
                         failure.information ? MessageBox::Icon::Information : MessageBox::Icon::None);
    using Status = FileCrypt::Outcome::Status;
    if (outcome.status == Status::Unusable) {
        // Found before any work: refused like a missing file.
        refuse(Refusal{QStringLiteral("Invalid File"), outcome.error, m_txtFileName});
        return;
    }
    if (outcome.status == Status::Cancelled) {
        m_lblMessage->setText(CancelledText);
        return;
    }
    if (outcome.status == Status::Failed)
        MessageBox::show(this, outcome.error, QStringLiteral("File Error"), MessageBox::Icon::Critical);
    // A failure is never told as "complete": the user would take a file
    // that is still plain for encrypted.
    m_lblMessage->setText(outcome.replaced() ? textsOf(command).complete : textsOf(command).failed);
    // The command has run its course, also after the service's failures.
    Q_EMIT commandRan(command);
}
