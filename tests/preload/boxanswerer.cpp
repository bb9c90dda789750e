// Loaded into the real program by the tests that start it as a process
// (LD_PRELOAD), never part of the program itself. It reports on standard
// output every window the program shows, and answers every message box with
// Enter, as a user would, so that a test can watch a real copy of the program
// under the offscreen platform where nobody could click.
//
// Lines written, one per event, fields separated by tabs:
//   shown    <objectName> <window title>   a top-level window was shown
//   box      <icon> <title> <text>         a message box was shown
//   settled  <objectName>                  the program went back to its event
//                                          loop after showing that window
//   typed    <objectName>                  the keys below were typed
//
// Two more things a test may ask for in the environment:
//   VANTREL_ANSWERER_LOGIN=1            click the login window's OK
//   VANTREL_ANSWERER_TYPE=<name>=<keys> once the main frame is up, type the
//                                       keys into the widget of that name
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdio>

namespace {

const char *iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical: return "Critical";
    case QMessageBox::Warning: return "Warning";
    case QMessageBox::Information: return "Information";
    case QMessageBox::Question: return "Question";
    case QMessageBox::NoIcon: break;
    }
    return "None";
}

void report(const QStringList &fields)
{
    const QByteArray line = fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

class Watcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow() || widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)
            return false;
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            report(
                {QStringLiteral("box"), QString::fromLatin1(iconName(box->icon())), box->windowTitle(), box->text()});
            // Pressed once the box runs its own event loop.
            QMetaObject::invokeMethod(
                this, [box = QPointer<QWidget>(box)] { pressEnter(box); }, Qt::QueuedConnection);
            return false;
        }
        // The title as the desktop shows it, without the place of the mark
        // of unsaved changes.
        QString title = widget->windowTitle();
        title.replace(QStringLiteral("[*][*]"), QStringLiteral("\x01")).remove(QStringLiteral("[*]"));
        title.replace(QChar(1), QStringLiteral("[*]"));
        report({QStringLiteral("shown"), widget->objectName(), title});
        const QString name = widget->objectName();
        QMetaObject::invokeMethod(
            this,
            [name, window = QPointer<QWidget>(widget)] {
                report({QStringLiteral("settled"), name});
                if (name == u"frmLogin" && qEnvironmentVariableIntValue("VANTREL_ANSWERER_LOGIN") == 1 && window) {
                    // The login has no default button: its OK is clicked.
                    if (auto *ok = window->findChild<QAbstractButton *>(QStringLiteral("cmdOK")))
                        ok->click();
                }
                if (name == u"MDIForm1")
                    typeAsked();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    static void pressEnter(QWidget *window)
    {
        if (!window)
            return;
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }

    static void typeAsked()
    {
        const QString asked = qEnvironmentVariable("VANTREL_ANSWERER_TYPE");
        const qsizetype at = asked.indexOf(QLatin1Char('='));
        if (at <= 0)
            return;
        const QString name = asked.left(at);
        const QString keys = asked.mid(at + 1);
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName() != name)
                continue;
            widget->setFocus();
            for (QChar c : keys) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(widget, &press);
                QCoreApplication::sendEvent(widget, &release);
            }
            report({QStringLiteral("typed"), name});
            return;
        }
    }
};

void install()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new Watcher(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
