#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The one way the program shows a message box. Screens call show(); tests
// install a handler that answers instead of a window (MessageBox::setHandler),
// and at least one test per screen lets the real box come up.
namespace MessageBox {

enum class Icon { None, Critical, Question, Warning, Information };
enum class Buttons { Ok, YesNo, Choices };
// For a box of choices: First, Second, Third and Fourth name the button
// pressed; Cancel is Esc or the close box.
enum class Answer { Ok, Yes, No, First, Second, Third, Fourth, Cancel };

struct Request {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QStringList choices; // the buttons of a box of choices, left to right
};

// The application title that boxes without a title of their own carry.
QString appTitle();

Answer show(QWidget *parent, const QString &text, const QString &title, Icon icon = Icon::None,
            Buttons buttons = Buttons::Ok);
// A box titled with the application title.
Answer show(QWidget *parent, const QString &text);
// A question answered with buttons of its own ("Recover", "Discard"): the
// index of the button pressed, or -1 for Esc and the close box, which press
// none. `defaultChoice` is the one Enter presses.
int choose(QWidget *parent, const QString &text, const QString &title, Icon icon, const QStringList &choices,
           int defaultChoice = 0);

using Handler = std::function<Answer(const Request &)>;
// Replaces the real box; an empty handler brings the real box back.
void setHandler(Handler handler);

} // namespace MessageBox
