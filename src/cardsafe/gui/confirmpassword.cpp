/*
 * Asks for the password a second time in a small modal dialog built on the stack for each call,
 * and returns the typed text, or nothing on cancel. A replaceable handler, held in a
 * function-local static, answers instead of the dialog whenever it is set, so tests can run
 * without a window.
 */
#include "cardsafe/gui/confirmpassword.h"

#include "platform/gui/controls.h"
#include "platform/gui/twips.h"

#include <QApplication>
#include <QDialog>

namespace ConfirmPassword {

namespace {

Handler &handler()
{
    static Handler h;
    return h;
}

} // namespace

std::optional<QString> ask(QWidget *parent)
{
    // An empty std::function tests false, so the dialog runs unless a handler is set.
    if (handler())
        return handler()(parent);

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmConfirmPassword"));
    dialog.setWindowTitle(Title);
    dialog.setModal(true);
    dialog.setFixedSize(Twips::size(4335, 1890));
    if (!parent)
        dialog.setWindowIcon(QApplication::windowIcon());

    auto *prompt = new Label(Prompt, &dialog);
    prompt->setObjectName(QStringLiteral("lblConfirm"));
    Twips::place(prompt, 180, 150, 3975, 255);

    auto *box = new TextBox(&dialog);
    box->setObjectName(QStringLiteral("txtConfirm"));
    box->setPasswordChar(u'*');
    Twips::place(box, 180, 480, 3975, 345);
    prompt->setBuddy(box);

    auto *ok = new CommandButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    Twips::place(ok, 1695, 1080, 1140, 495);
    // Enter presses it wherever the focus is; Esc rejects the dialog, as
    // "Cancel" does.
    ok->setAutoDefault(true);
    ok->setDefault(true);

    auto *cancel = new CommandButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // With OK as default and Cancel not auto-default, Enter presses OK even while Cancel has the
    // focus.
    cancel->setAutoDefault(false);
    Twips::place(cancel, 3015, 1080, 1140, 495);

    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    // Over the window that asks, not wherever the desktop puts a new one.
    if (parent) {
        QRect r = dialog.frameGeometry();
        r.moveCenter(parent->window()->frameGeometry().center());
        dialog.move(r.topLeft());
    }
    box->setFocus(Qt::OtherFocusReason);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The box belongs to the dialog, so its text is read here, before the dialog is destroyed at
    // the return.
    return box->text();
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace ConfirmPassword
