#pragma once

#include "platform/logic/backups.h"
#include "shell/gui/screenlist.h"

#include <QList>
#include <QWidget>

class App;
class MainFrame;
class PaperChanges;
class QAbstractButton;
class QAction;
class QMenu;
struct Result;

// Base of every screen. A screen builds its design-time controls in its
// constructor; the rules of its load, activation and unload events are the
// virtual functions below, run by App::show/hide/unload synchronously inside
// the command that caused them.
//
// Child screens live inside the main frame, borderless, at their design
// position; their menus are shown in the frame's menu bar while they are in
// front. Window screens are top-level windows of their own.
class Screen : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Child, Window };
    // The colours the screen is drawn in. Paper: the paper colours (see
    // PaperColors) under any desktop palette, for the sheets the program
    // prints, the desk tools and the file encryption screen, whose design
    // colours (a white display, light keys and lists, red Sundays, dark red
    // labels on the window background) are meant for a light ground.
    // Desktop: the desktop's palette, as the login, password and printer
    // dialogs have it, and as the frame, its menus, the message boxes and
    // the file dialogs (windows of their own) always do.
    enum class Look { Desktop, Paper };

    Screen(Kind kind, Look look);
    ~Screen() override;

    // Which screen of the program's list this is, and its objectName; set
    // by App as it creates the screen, before the screen is wired or loaded.
    ScreenId id() const { return m_id; }
    Kind kind() const { return m_kind; }
    bool isChild() const { return m_kind == Kind::Child; }

    virtual void onLoad() { }
    virtual void onActivate() { }
    virtual void onUnload() { }
    // The program is ending now (its exit asks nothing): the last moment to
    // keep what must not be lost. No message, no question.
    virtual void onProgramEnding() { }
    // Asked before the screen goes, by its own unload or by the end of the
    // program, before any rule runs: false keeps the screen (and the
    // program) as they are. It may ask the user. Yes by default.
    virtual bool mayUnload() { return true; }
    // The screen's print-request flag: a button outside its visible area,
    // disabled while a print of the screen is pending; PrintRequests keeps
    // it so. nullptr for a screen that does not print.
    virtual QAbstractButton *printFlag() const { return nullptr; }
    // The print this screen asked for has ended (printed, cancelled, closed
    // or no printer); its print-request flag is enabled again.
    virtual void onPrintRequestEnded() { }
    // What the paper of the print this screen asked for is called, for the
    // user: the print job's title ("Register"). The objectName by default.
    virtual QString paperTitle() const { return objectName(); }
    // Whether what this screen puts on paper is for the user's eyes alone
    // (card numbers): its PDF is then readable and writable by the user
    // alone, also when it replaces a file. No by default.
    virtual bool paperIsPrivate() const { return false; }

    // What goes on paper: the print, or the booklet sheets' test print.
    enum class Paper { Print, TestPrint };
    // Asks for a print of this screen (its print command): the request is
    // recorded with App, the screen's print-request flag mirrors it, and
    // the dialog comes up (the screen's printer dialog, as the program's
    // list of screens gives it). What goes on paper the caller prepares.
    void askForPrint(Paper paper);

    // Makes the screen look as it must on paper, the one place that knows
    // it: hides the controls that stay off the paper (the booklet sheets
    // also show the page or the test box and set the cut lines' width) and
    // records every change in `changes`. Used by the print commands and by
    // Save as PDF; it never touches the print-request flag. A screen that
    // does not print changes nothing.
    virtual void prepareForPaper(PaperChanges &changes, Paper paper);

    // File, "Save as PDF...": asks for a file (`defaultName` in the
    // documents folder) and writes into it, as a PDF, what this screen's
    // print (or test print) would put on paper right now. The screen looks
    // as before afterwards; no print is requested and no printer is needed.
    void saveAsPdf(const QString &defaultName, Paper paper = Paper::Print);

    // Top-level entries of the frame's menu bar while this screen is in front.
    const QList<QAction *> &menuBarActions() const { return m_menuBarActions; }

    // The button Enter presses anywhere on the screen (none by default);
    // App routes the keys.
    QAbstractButton *defaultButton() const { return m_defaultButton; }
    // The button Esc presses anywhere on the screen (none by default).
    QAbstractButton *cancelButton() const { return m_cancelButton; }

protected:
    App &app() const;
    // The main frame, created when it does not exist yet.
    MainFrame &frame() const;

    // Places the screen (child: inside the frame; window: its client area),
    // in twips.
    void placeScreen(int left, int top, int width, int height);
    // Sizes a window's client area in twips and centres it on the screen
    // (or on its owner when given).
    void centreWindow(int width, int height, QWidget *owner = nullptr);

    QMenu *addMenu(const QString &title, const QString &objectName);
    QAction *addMenuItem(QMenu *menu, const QString &text, const QString &objectName,
                         const QKeySequence &shortcut = {});
    // A top-level menu-bar entry that acts on click (no drop-down).
    QAction *addMenuBarItem(const QString &text, const QString &objectName);
    // File, "Save as P&DF..." ("mnuSavePdf"), or for the test print "Save
    // Test Print as PDF..." ("mnuSaveTestPdf"): saveAsPdf(defaultName, paper).
    void addSavePdfItem(QMenu *menu, const QString &defaultName, Paper paper = Paper::Print);

    void setDefaultButton(QAbstractButton *button);
    void setCancelButton(QAbstractButton *button);

    // After a save: when it failed, tells the user that `what` ("The page")
    // was not saved, and why. When it was saved but the copy of the earlier
    // version it replaced (`backup`) could not be kept, says that instead,
    // in one box. Returns whether it was saved.
    bool reportSave(const Result &saved, const QString &what);
    bool reportSave(const Result &saved, const QString &what, const Result &backup);
    // The same for a save that kept the earlier version (Backups::replace),
    // and also says when the copy was kept but not recorded.
    bool reportSave(const Backups::Saved &saved, const QString &what);
    // After a failed open: tells the user that `what` ("The page") was not
    // opened, and why.
    void reportOpen(const Result &failed, const QString &what);

    // A window's close box unloads the screen.
    void closeEvent(QCloseEvent *event) override;

private:
    friend class App;
    void setIdentity(ScreenId id);

    ScreenId m_id{};
    Kind m_kind;
    QList<QAction *> m_menuBarActions;
    QAbstractButton *m_defaultButton = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
};
