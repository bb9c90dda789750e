#pragma once

#include "shell/gui/screen.h"

#include <QPointer>

#include <vector>

// The prints the screens have asked for and that their printer dialog has
// not ended yet: who asked, for which paper, through which dialog.
//
// Each printable screen has a print-request flag, one hidden button that is
// disabled while a print of the screen is pending. The program's own logic
// holds the requests here and mirrors each into its screen's flag, so the
// flag still says what it always said.
class PrintRequests
{
public:
    struct Request {
        QPointer<Screen> screen;
        ScreenId dialog;
        Screen::Paper paper;
        quint64 order; // counts the requests of the run
    };

    // The screen asks for a print through `dialog`: recorded (one request a
    // screen: a second ask replaces its first) and mirrored into its flag.
    // Showing the dialog is the caller's.
    void ask(Screen &screen, ScreenId dialog, Screen::Paper paper);
    // The dialog's pending requests, in the order it serves its screens.
    std::vector<Request> pending(ScreenId dialog) const;
    // The number the next request will get: what a dialog opened now has
    // not seen yet.
    quint64 nextOrder() const { return m_next; }
    // Ends every pending request of the dialog: each screen's flag enabled
    // again, then each screen told (Screen::onPrintRequestEnded).
    void endAll(ScreenId dialog);
    // The screen's request taken back without a word (its flag enabled).
    void withdraw(const Screen &screen);
    bool isPending(const Screen &screen) const;

private:
    void forgetGone();

    std::vector<Request> m_requests;
    quint64 m_next = 1;
};
