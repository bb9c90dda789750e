#pragma once

#include "platform/gui/printing.h"
#include "shell/gui/printrequests.h"
#include "shell/gui/screen.h"
#include "shell/gui/screenlist.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class InstanceLock;
class MainFrame;
class Screen;

// The running program: it knows every screen by name, creates, shows, hides
// and unloads them with their load, activation and unload rules, owns the
// main frame, and ends the program.
//
// One App exists while the program runs (tests make one per test case).
class App : public QObject
{
    Q_OBJECT
public:
    App();
    ~App() override;

    static App &instance();
    static App *current();

    // Program start: takes the one-copy lock and shows the start-up screen,
    // the login.
    void start();
    // Whether another copy of the program held the lock at start.
    bool anotherCopyRunning() const { return m_anotherCopyRunning; }
    // Why the lock could not be taken for certain at start; empty when it
    // was taken (or another copy holds it).
    QString lockProblem() const { return m_lockProblem; }

    // The screen if it exists, else nullptr.
    Screen *find(ScreenId id) const;
    // The screen, created hidden (its load rule runs) when it does not exist.
    // nullptr for a screen this build does not have.
    Screen *load(ScreenId id);
    // Creates the screen if needed, makes it visible (a child screen becomes
    // the front child) and runs its activation rule when it becomes active.
    void show(ScreenId id);
    // Makes the screen invisible, keeping everything; creates it hidden when
    // it does not exist yet.
    void hide(ScreenId id);
    // Runs the unload rule and destroys the screen; the next show creates it
    // afresh. Nothing for a screen that does not exist, or one that may not
    // go now (Screen::mayUnload); nothing either when its unload rule ends
    // the program and another screen keeps it going.
    void unload(ScreenId id);

    // The screen of class T if one exists, else nullptr.
    template <class T> T *find() const
    {
        for (const auto &[id, screen] : m_screens) {
            (void)id;
            if (auto *found = qobject_cast<T *>(screen.data()))
                return found;
        }
        return nullptr;
    }
    // The screen `id` as its class T, created hidden when it does not exist.
    template <class T> T *load(ScreenId id) { return qobject_cast<T *>(load(id)); }

    // The main frame, nullptr before the first child screen is shown.
    MainFrame *frame() const;
    MainFrame &ensureFrame();
    // The child screen in front, whose menus the frame shows.
    Screen *activeChild() const;

    // Ends the program at once: every window closes, nothing is saved, no
    // unload rule runs. Only a screen with work under way may ask first
    // (Screen::mayUnload) and keep the program going: then false.
    bool endProgram();
    bool hasEnded() const { return m_ended; }

    // Where screens come from: the program's list of screens
    // (ScreenList::create) unless a test gives its own.
    using Factory = std::function<std::unique_ptr<Screen>(ScreenId)>;
    void setFactory(Factory factory);

    // The prints asked for and not yet ended.
    PrintRequests &printRequests() { return m_printRequests; }

    // What the calculator's memory keys keep, for the whole run.
    double calculatorMemory = 0.0;
    // The printer every print goes to, with its copies, until the printer
    // dialog chooses another; it starts as the system's default printer.
    Printing::CurrentPrinter currentPrinter;

Q_SIGNALS:
    void programEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeActive(Screen *screen);
    void forget(Screen *screen);

    std::map<ScreenId, QPointer<Screen>> m_screens;
    std::vector<QPointer<Screen>> m_childOrder; // back to front
    QPointer<MainFrame> m_frame;
    QPointer<Screen> m_activeChild;
    std::unique_ptr<InstanceLock> m_instanceLock;
    bool m_anotherCopyRunning = false;
    QString m_lockProblem;
    bool m_ended = false;
    // How many times a screen has kept the program from ending.
    quint64 m_endsRefused = 0;
    Factory m_factory;
    PrintRequests m_printRequests;
};
