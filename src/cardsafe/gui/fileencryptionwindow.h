#pragma once

#include "crypto/logic/filecrypt.h"
#include "platform/gui/filedialog.h"
#include "shell/gui/screen.h"

#include <memory>
#include <optional>

class CommandButton;
class FileCryptRunner;
class Label;
class MultiLineTextBox;
class ProgressBar;
class QTimer;
class TextBox;

namespace Cipher {
class Progress;
}

// The file encryption screen ("frmmainFileEncript"): encrypts or decrypts one
// file in place with a password. A window of its own, shown from the card
// safe, which fills in the file name and disables one of the two commands.
//
// The work runs on a thread of its own (FileCryptRunner): the window keeps
// answering, shows the pass in progress and its percent, and may stop the
// run ("Cancel", Esc), leaving the file as it was. Its own commands and
// boxes are disabled while a run goes; closing the window or ending the
// program then asks first.
class FileEncryptionWindow : public Screen
{
    Q_OBJECT
public:
    FileEncryptionWindow();
    // Stops a run that still goes and waits for it to let go of its file.
    ~FileEncryptionWindow() override;

    // The commands (also reachable through their buttons).
    void browse();      // "&Browse"
    void encryptFile(); // "&Encrypt" (starts the run; it ends later)
    void decryptFile(); // "&Decrypt"
    void cancelRun();   // "Cancel", or Esc, while a run goes

    // Whether a run goes, as the user sees it: from the command until its
    // end is told, or until it is cancelled.
    bool isRunning() const { return m_running.has_value(); }
    // Asks "Stop encrypting?" (or decrypting) while a run goes; Yes stops
    // the run and waits for it to let go of the file.
    bool mayUnload() override;

    // What the card safe does to this screen: it hands over the name of the
    // file last opened or saved (as if typed into the file-name box), and
    // leaves only one of the two commands to be used.
    void setFileName(const QString &name);
    enum class Command { Encrypt, Decrypt };
    void disableCommand(Command command);

    static const QString Filter;
    // What the message label says after a cancelled run.
    static const QString CancelledText;
    // The confirmation of an encryption's password differs.
    static const QString MismatchText;

Q_SIGNALS:
    // A run has ended, as the user sees it: its end was told, or it was
    // cancelled.
    void runEnded();
    // A command has run its course on the file (also when the service
    // refused it); not after a cancel or refused input.
    void commandRan(FileEncryptionWindow::Command command);

private:
    struct Texts;
    struct Refusal {
        QString title;
        QString text;
        QWidget *focus = nullptr;
    };
    static Texts textsOf(Command command);
    void run(Command command);
    // Why the command may not go on, if it may not.
    std::optional<Refusal> checkInput(const Texts &texts) const;
    void refuse(const Refusal &refusal);
    // Asks for an encryption's password a second time; false (and told)
    // when it was cancelled or differs.
    bool passwordConfirmed();
    // The controls while a run goes, and again after it.
    void setRunning(bool running);
    // The run is over for the window: it forgets it, and the controls are
    // back.
    void endRun();
    // Shows the run's pass and percent (at most every 50 ms, from a timer).
    void showProgress();
    void runFinished(const FileCrypt::Outcome &outcome);
    void tellOutcome(Command command, const FileCrypt::Outcome &outcome);

    Label *m_lblMessage = nullptr;
    Label *m_lblFileName = nullptr;
    MultiLineTextBox *m_txtFileName = nullptr;
    CommandButton *m_cmdBrowse = nullptr;
    Label *m_lblPassword = nullptr;
    TextBox *m_txtPassword = nullptr;
    CommandButton *m_cmdEncrypt = nullptr;
    CommandButton *m_cmdDecrypt = nullptr;
    CommandButton *m_cmdExit = nullptr;
    ProgressBar *m_progressBar = nullptr; // ProgressBar1
    CommandButton *m_cmdCancelRun = nullptr;
    QTimer *m_progressTimer = nullptr;
    CommonDialog m_browseDialog; // CommonDialog1: keeps the last choice for the next "&Browse"

    FileCryptRunner *m_runner = nullptr;
    std::optional<Command> m_running;
    std::shared_ptr<const Cipher::Progress> m_progress;
    // Whether the two commands may be used when no run goes (the card safe
    // disables one).
    bool m_encryptUsable = true;
    bool m_decryptUsable = true;
    // While "Stop ...?" is asked, a run that ends meanwhile waits here.
    bool m_asking = false;
    std::optional<FileCrypt::Outcome> m_heldOutcome;
};
