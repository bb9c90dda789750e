#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one way the program shows a message box. Screens call show(); tests
// install a handler that answers instead of a window (MessageBox::setHandler),
// and at least one test per screen lets the real box come up.
namespace MessageBox {

enum class Icon { None, Critical, Question, Warning, Information };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Request {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// The application title that boxes without a title of their own carry.
QString appTitle();

Answer show(QWidget *parent, const QString &text, const QString &title, Icon icon = Icon::None,
            Buttons buttons = Buttons::Ok);
// A box titled with the application title.
Answer show(QWidget *parent, const QString &text);

using Handler = std::function<Answer(const Request &)>;
// Replaces the real box; an empty handler brings the real box back.
void setHandler(Handler handler);

} // namespace MessageBox
