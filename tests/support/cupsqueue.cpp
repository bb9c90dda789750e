#include "support/cupsqueue.h"
#include "support/pdftools.h"

#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace CupsQueue {

QString name()
{
    return QStringLiteral("VantrelTestPDF");
}

bool available()
{
    return QPrinterInfo::availablePrinterNames().contains(name());
}

QString whyUnusable()
{
    if (!available())
        return QStringLiteral("No CUPS scheduler with the VantrelTestPDF queue here (scripts/vantrel.sh "
                              "test sets one up when it runs as root); the real print is not tested");
    if (!PdfTools::available())
        return QStringLiteral("poppler-utils are not installed; the printed PDF cannot be read");
    return {};
}

QString pdfFolder()
{
    const passwd *user = getpwuid(getuid());
    if (!user)
        return {};
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!conf.atEnd()) {
            const QString line = QString::fromUtf8(conf.readLine()).trimmed();
            if (line.startsWith(QLatin1String("Out ")))
                out = line.mid(4).trimmed();
        }
    }
    out.replace(QLatin1String("${HOME}"), QString::fromLocal8Bit(user->pw_dir));
    out.replace(QLatin1String("${USER}"), QString::fromLocal8Bit(user->pw_name));
    return out;
}

bool isIdle()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("not-completed"),
                                            QStringLiteral("-o"), name()});
    return lpstat.waitForFinished(10000) && lpstat.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace CupsQueue

namespace TestSupport {

void clickArrow(QScrollBar *bar, QStyle::SubControl arrow)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
}

} // namespace TestSupport
