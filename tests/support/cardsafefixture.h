#pragma once

#include "cardsafe/gui/cardsafepage.h"
#include "support/testsupport.h"

#include <QString>

#include <memory>

class App;
class QAction;

namespace TestSupport {

// The program started at the register, as after the login, and the card
// safe opened from the register's "Important  Information Encripted Safe"
// button, as a user reaches it. "Confirm Password" is answered with the
// password typed. The program ends with the fixture, and what it left for
// deletion goes with it.
struct CardSafeRun {
    ConfirmPasswordStub confirm;
    std::unique_ptr<App> app;
    CardSafePage *safe = nullptr;

    CardSafeRun();
    ~CardSafeRun();
    CardSafeRun(const CardSafeRun &) = delete;
    CardSafeRun &operator=(const CardSafeRun &) = delete;

    // Presses the register's button that opens the card safe.
    void enterCardSafe();

    template <class T = QWidget> T *control(const char *name) const
    {
        return safe->findChild<T *>(QString::fromLatin1(name));
    }
    QAction *action(const char *name) const;
    // The frame's caption.
    QString caption() const;
};

} // namespace TestSupport
