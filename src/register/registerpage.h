#pragma once

#include "register/linerules.h"
#include "register/registerfile.h"
#include "shell/paperchanges.h"
#include "shell/screen.h"

#include <QList>

#include <array>

class CommandButton;
class Label;
class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QTimer;

// The register screen ("frmCheck2"): one page of a checkbook register, 31 lines with a
// running balance, the opening balance, the header row and the commands.
class RegisterPage : public Screen, public PageCells
{
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Register;

    RegisterPage();
    ~RegisterPage() override;

    // Cell N (1 ... 225): a TextBox, or a MultiLineTextBox for the header
    // cells that hold several lines.
    QWidget *cell(int n) const;
    QString cellText(int n) const override;
    // Sets the cell's text as a user edit would: its change rule runs.
    void setCellText(int n, const QString &text) override;

    void onLoad() override;
    void onActivate() override;
    void onUnload() override;
    QAbstractButton *printFlag() const override;
    QString paperTitle() const override { return QStringLiteral("Register"); }
    // Shows again what the print command hid.
    void onPrintRequestEnded() override;
    void prepareForPaper(PaperChanges &changes, Paper paper) override;

    // Commands of the screen (also reachable through their controls).
    void clearPage();           // "Clear All Text Boxes to start a new page"
    void transferLastBalance(); // a click on Label1, Label2 or Label3
    void openPage();            // File, "Open"
    void openEarlierVersion();  // File, "Open an Earlier Version..."
    // The start-up open: the working page, read as if the open dialog had
    // been accepted with its preset at once.
    void openWorkingPage();
    void saveAs();              // File, "Save As"
    void saveWhenFull();        // "&Save this page when Full"
    void exportCsv();           // File, "Export as &CSV..."
    void print();               // File, "&Print"
    void showHelp();            // "Huh?"

    QTimer *timer1() const { return m_timer1; }

    static const QString InstructionText;
    static const QString HelpText;

private:
    void buildGrid();
    void buildCommands();
    void buildMenus();
    void wireRules();
    void refreshLastBalanceLabels();
    void onTimer1();
    // The page's cells 1 ... 225 as they are now.
    RegisterFile::Texts texts() const;
    // Opens a chosen page file as File, "Open" does (loadPageFile).
    void openChosen(const QString &path);
    // Loads a page file into the cells, and the frame's caption names it;
    // on failure nothing changes and a message says why (false).
    bool loadPageFile(const QString &path);
    void savePage(const QString &preset);

    std::array<QWidget *, 226> m_cells{};
    QFrame *m_picture1 = nullptr;
    Label *m_label[5] = {};
    CommandButton *m_commandExit = nullptr;
    CommandButton *m_comcheck = nullptr;
    CommandButton *m_command9 = nullptr;
    CommandButton *m_command11 = nullptr;
    CommandButton *m_command10 = nullptr;
    CommandButton *m_command12 = nullptr;
    CommandButton *m_command105 = nullptr;
    QPushButton *m_command113 = nullptr;
    QTimer *m_timer1 = nullptr;
    bool m_savingFromTimer = false;
    PaperChanges m_printChanges; // by the print command, until the request ends
};
