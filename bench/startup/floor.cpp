// The toolkit's floor: the smallest Qt Widgets program that shows a window.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("floor"));
    label.resize(300, 100);
    label.show();
    return app.exec();
}
