#pragma once

#include "cardsafe/logic/cardsafefile.h"
#include "shell/gui/paperchanges.h"
#include "shell/gui/screen.h"

#include <array>

class CommandButton;
class Label;
class QFrame;
class QPushButton;

// The card safe ("frmCheck4"): a grid of 31 lines by 5 columns of free-text cells under
// five editable column titles, for card numbers and similar facts. Its files
// are encrypted and decrypted in place through the file encryption screen,
// which it hands the name of the file last opened or saved.
class CardSafePage : public Screen
{
    Q_OBJECT
public:
    CardSafePage();
    ~CardSafePage() override;

    // Cell N (1 ... 160): a TextBox for the grid, a MultiLineTextBox for the
    // column titles.
    QWidget *cell(int n) const;
    QString cellText(int n) const;
    // Sets the cell's text as a user edit would.
    void setCellText(int n, const QString &text);
    CardSafeFile::Texts texts() const;

    void onLoad() override;
    void onActivate() override;
    void onUnload() override;
    QAbstractButton *printFlag() const override;
    QString paperTitle() const override { return QStringLiteral("Card Safe"); }
    bool paperIsPrivate() const override { return true; }
    void onPrintRequestEnded() override;
    void prepareForPaper(PaperChanges &changes, Paper paper) override;

    // Commands of the screen (also reachable through their controls).
    void clearGrid();  // "Clear"
    void openFile();   // File, "Open"
    void saveAs();     // File, "Save As"
    void print();      // File, "&Print"
    void endProgram(); // File, "&Exit"
    void showHelp();   // "Huh?"
    // "Encrypt  File" / "Decrypt  File": asks for the file encryption
    // screen with only the matching command left (fileEncryptionWanted).
    void showFileEncrypt(bool encrypt);
    // The file encryption screen has run its encryption (or decryption):
    // the command that led there is used up.
    void fileEncryptionRan(bool encrypted);

    static const QString InstructionText;
    static const QString HelpText;
    static const QString ClearQuestion;
    static const QString SaveReminder;
    // Told when the file chosen to open is an encrypted card-safe file.
    static const QString EncryptedText;

Q_SIGNALS:
    // Open or Save As chose this file: the file encryption screen is to
    // name it (loaded hidden when it is not open), ready for encryption or
    // decryption.
    void fileNamed(const QString &path);
    // "Encrypt  File" (true) or "Decrypt  File" (false) was pressed: the
    // file encryption screen is to be shown with only that command left.
    void fileEncryptionWanted(bool encrypt);
    // The card safe has gone away: the register is to be shown again.
    void registerRequested();
    // File, "Exit": the program is to end as the register's unloading ends it.
    void programEndRequested();

private:
    void buildGrid();
    void buildCommands();
    void buildMenus();
    void wireRules();

    std::array<QWidget *, CardGrid::CellCount + 1> m_cells{};
    QFrame *m_backdrop = nullptr;             // Picture1, behind the grid
    Label *m_instructions = nullptr;          // Labelencrypt
    CommandButton *m_exitButton = nullptr;    // Command1, "Exit"
    CommandButton *m_encryptButton = nullptr; // ComDecrypt, "Encrypt  File"
    CommandButton *m_decryptButton = nullptr; // ComDe, "Decrypt  File"
    CommandButton *m_clearButton = nullptr;   // ComClear
    QPushButton *m_printFlag = nullptr;       // Command113
    PaperChanges m_printChanges;              // by the print command, until the request ends
};
