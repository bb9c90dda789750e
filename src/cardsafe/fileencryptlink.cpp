/*
 * Reaches into the file encryption screen by object name alone, so the caller needs only a
 * QWidget. One function writes a file name into the "txtFileName" box, whatever text widget class
 * it is; the other disables a named control. Both return false without acting when the screen or
 * the control is absent.
 */
#include "cardsafe/fileencryptlink.h"

#include "platform/controls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace FileEncryptLink {

bool setFileName(QWidget *screen, const QString &name)
{
    if (!screen)
        return false;
    // findChild searches all descendants, not only direct children, so the box may sit inside
    // nested widgets.
    QWidget *box = screen->findChild<QWidget *>(QStringLiteral("txtFileName"));
    // The program's own text boxes first: they keep their text themselves
    // and tell their change rules.
    if (auto *text = qobject_cast<TextBox *>(box))
        text->setText(name);
    else if (auto *text = qobject_cast<MultiLineTextBox *>(box))
        text->setText(name);
    else if (auto *text = qobject_cast<QLineEdit *>(box))
        text->setText(name);
    else if (auto *text = qobject_cast<QTextEdit *>(box))
        text->setPlainText(name);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(box))
        text->setPlainText(name);
    else
        return false;
    return true;
}

bool disableControl(QWidget *screen, const QString &objectName)
{
    if (!screen)
        return false;
    QWidget *control = screen->findChild<QWidget *>(objectName);
    if (!control)
        return false;
    control->setEnabled(false);
    return true;
}

} // namespace FileEncryptLink
