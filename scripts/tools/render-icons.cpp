// Renders the program icon (an SVG) into the PNG sizes windows use, so the
// program needs no SVG renderer at start-up. Run by scripts/render-icons.sh
// whenever src/resources/vantrel.svg changes.
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QIcon icon(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 24, 32, 48, 64}) {
        const QString out = QStringLiteral("%1/vantrel-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!icon.pixmap(size, size).save(out))
            return 1;
    }
    return 0;
}
