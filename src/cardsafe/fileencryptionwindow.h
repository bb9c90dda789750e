#pragma once

#include "platform/filedialog.h"
#include "shell/screen.h"

#include <optional>

class CommandButton;
class Label;
class MultiLineTextBox;
class TextBox;

// The file encryption screen ("frmmainFileEncript"): encrypts or decrypts one
// file in place with a password. A window of its own, shown from the card
// safe, which fills in the file name and disables one of the two commands.
class FileEncryptionWindow : public Screen
{
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::FileEncryption;

    FileEncryptionWindow();
    ~FileEncryptionWindow() override;

    // The commands (also reachable through their buttons).
    void browse();      // "&Browse"
    void encryptFile(); // "&Encrypt"
    void decryptFile(); // "&Decrypt"

    // What the card safe does to this screen: it hands over the name of the
    // file last opened or saved (as if typed into the file-name box), and
    // leaves only one of the two commands to be used.
    void setFileName(const QString &name);
    enum class Command { Encrypt, Decrypt };
    void disableCommand(Command command);

    static const QString Filter;

private:
    struct Texts;
    struct Refusal {
        QString title;
        QString text;
        QWidget *focus = nullptr;
    };
    void run(const Texts &texts);
    // Why the command may not go on, if it may not.
    std::optional<Refusal> checkInput(const Texts &texts) const;
    void refuse(const Refusal &refusal);

    Label *m_lblMessage = nullptr;
    Label *m_lblFileName = nullptr;
    MultiLineTextBox *m_txtFileName = nullptr;
    CommandButton *m_cmdBrowse = nullptr;
    Label *m_lblPassword = nullptr;
    TextBox *m_txtPassword = nullptr;
    CommandButton *m_cmdEncrypt = nullptr;
    CommandButton *m_cmdDecrypt = nullptr;
    CommandButton *m_cmdExit = nullptr;
    CommonDialog m_commonDialog1;
};
