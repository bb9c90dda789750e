/*
 * Starts the program at the register and opens the card safe through the register's button, as a
 * user would; the destructor ends the program and runs its pending deletions.
 */
#include "support/cardsafefixture.h"

#include "app/screens.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>

namespace TestSupport {

CardSafeRun::CardSafeRun()
    : app(std::make_unique<App>())
{
    app->show(ScreenId::Register);
    enterCardSafe();
}

CardSafeRun::~CardSafeRun()
{
    app.reset();
    // Without this, objects the program left for deferred deletion would outlive the fixture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CardSafeRun::enterCardSafe()
{
    Screen *reg = app->find(ScreenId::Register);
    Q_ASSERT(reg);
    reg->findChild<QPushButton *>(QStringLiteral("Command9"))->click();
    safe = app->find<CardSafePage>();
}

QAction *CardSafeRun::action(const char *name) const
{
    return safe->findChild<QAction *>(QString::fromLatin1(name));
}

QString CardSafeRun::caption() const
{
    return app->frame()->caption();
}

} // namespace TestSupport
