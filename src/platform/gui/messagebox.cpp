/*
 * Shows plain-text message boxes through one shared handler. When a handler is set, show() and
 * choose() pass it a Request and return its answer without opening a window. Otherwise they build
 * a modal QMessageBox with CR LF turned into plain line breaks, and the application's window icon
 * when there is no parent.
 */
#include "platform/gui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace MessageBox {

namespace {

// A function-local static, built on first use and empty until setHandler() fills it; while it is
// empty, the real box comes up.
Handler &handler()
{
    static Handler h;
    return h;
}

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString appTitle()
{
    return QStringLiteral("Vantrel");
}

Answer show(QWidget *parent, const QString &text, const QString &title, Icon icon, Buttons buttons)
{
    const Request request{text, title, icon, buttons, {}};
    if (handler())
        return handler()(request);

    // Texts use CR LF line breaks; the box shows them as plain line breaks.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(toQt(icon), title, shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("messageBox"));
    if (!parent)
        box.setWindowIcon(QApplication::windowIcon());
    // Any other value, Buttons::Choices included, gets a single OK button and returns Answer::Ok.
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

Answer show(QWidget *parent, const QString &text)
{
    return show(parent, text, appTitle());
}

int choose(QWidget *parent, const QString &text, const QString &title, Icon icon, const QStringList &choices,
           int defaultChoice)
{
    if (handler()) {
        Request request{text, title, icon, Buttons::Choices, choices};
        const Answer answer = handler()(request);
        // The handler's answer becomes a button index: Answer::Third gives 5 - 3 = 2. Ok, Yes and
        // No give a negative index and fail the range test, so -1. Fourth with only two choices
        // gives 3, which is not below the size, so -1 too.
        const int index = int(answer) - int(Answer::First);
        return answer >= Answer::First && answer <= Answer::Fourth && index < choices.size() ? index : -1;
    }
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(toQt(icon), title, shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("messageBox"));
    if (!parent)
        box.setWindowIcon(QApplication::windowIcon());
    QList<QPushButton *> buttons;
    for (const QString &choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::ActionRole));
    if (defaultChoice >= 0 && defaultChoice < buttons.size())
        box.setDefaultButton(buttons[defaultChoice]);
    // Esc presses nothing: the box closes unanswered.
    QPushButton *none = box.addButton(QMessageBox::Cancel);
    none->hide();
    box.setEscapeButton(none);
    box.exec();
    // The hidden Cancel button is not in `buttons`, so Esc makes indexOf return -1.
    return int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace MessageBox
