#include "app/program.h"

#include "platform/gui/fonts.h"
#include "shell/gui/app.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>

#include <memory>

// The program's resources live in the core library; a static library must
// register them itself.
static void initResources()
{
    Q_INIT_RESOURCE(vantrel);
}

namespace {

// The program's style, Fusion, with each of its standard icons made once for
// the whole run. Fusion makes a new icon every time one is asked for, and a
// file dialog asks for a dozen (its buttons, its files and folders): the
// sizes drawn of each new icon went into Qt's pixmap cache beside those of
// the icons before, some 20 KB more with every dialog, up to the cache's
// 10 MB. The same icon each time is drawn from the cache.
class SharedIconStyle : public QProxyStyle
{
public:
    explicit SharedIconStyle(QStyle *base)
        : QProxyStyle(base)
    { }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        // Arrows point the other way from right to left; nothing else of
        // the option or the widget changes the icon.
        const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        const quint64 key = (quint64(icon) << 1) | (rightToLeft ? 1 : 0);
        const auto found = m_icons.constFind(key);
        if (found != m_icons.constEnd())
            return *found;
        const QIcon made = QProxyStyle::standardIcon(icon, option, widget);
        m_icons.insert(key, made);
        return made;
    }

private:
    mutable QHash<quint64, QIcon> m_icons;
};

} // namespace

namespace Program {

namespace {

// Qt's own texts (the file dialog, a message box's "Yes" and "No") in the
// user's language, from Qt's catalogues (qt6-translations-l10n). The
// program's own texts are not translated: they stay as the screens have
// them. Without a catalogue for the locale Qt's texts stay English.
void loadQtTranslations(QApplication &application)
{
    auto translator = std::make_unique<QTranslator>(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator.get()))
        translator.release(); // the application owns it
}

} // namespace

void prepare(QApplication &application)
{
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    // The id the desktop entry and the AppStream metainfo are named after
    // (io.github.vantrel.Vantrel.desktop): the desktop matches the windows to
    // the entry by it. Wayland gets it as the windows' app id; X11 desktops
    // compare the entry's StartupWMClass with the windows' WM_CLASS, whose
    // instance name Qt takes from RESOURCE_NAME (unless -name gives one).
    const QString appId = QStringLiteral("io.github.vantrel.Vantrel");
    QApplication::setDesktopFileName(appId);
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", appId.toUtf8());
    initResources();
    // The icon drawn in vantrel.svg, rendered to the sizes windows use. Read
    // as PNG and nothing else: an image read otherwise (QIcon::addFile,
    // QPixmap::load) has every image plugin of the system loaded to ask
    // whether it reads the file (JPEG, GIF, ...), which costs start-up time
    // and memory for nothing.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QImageReader reader(QStringLiteral(":/icons/vantrel-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    QApplication::setWindowIcon(icon);
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new SharedIconStyle(fusion));
    // A steady text cursor: a blinking one would wake the program twice a
    // second for as long as it sits idle with a cell in focus.
    QApplication::setCursorFlashTime(0);
    loadQtTranslations(application);
    Fonts::installDesignFonts();
    application.setFont(Fonts::screenDefault());
}

int run(QApplication &application)
{
    prepare(application);
    App app;
    QObject::connect(&app, &App::programEnded, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    app.start();
    // A copy refused because another one runs, or may run, ends with a
    // failure status.
    if (app.hasEnded())
        return app.anotherCopyRunning() || !app.lockProblem().isEmpty() ? 1 : 0;
    return application.exec();
}

} // namespace Program
