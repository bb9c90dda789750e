/*
 * Drives a CUPS print queue through the lp and lpstat command-line tools and finds the PDF files
 * its cups-pdf back end writes. The free functions print text as an outside program would, read
 * the output folder from cups-pdf.conf, and poll lpstat until the queue or one job has nothing
 * left pending. OwnJobs is the current PrintService from construction to destruction; it adds a
 * per-run mark and a job counter to each document name, so waitForLastPdf can pick out its own
 * file among other runs' files, wait for the job to complete, and record the file for removal.
 * clickArrow asks the scroll bar's style where an arrow lies and clicks its centre.
 */
#include "support/cupsqueue.h"
#include "support/pdftools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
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
    // Only checks that Qt lists a printer of this name; nothing here contacts the scheduler.
    return QPrinterInfo::availablePrinterNames().contains(name());
}

QString whyUnusable()
{
    // The queue is checked before the tools, so a missing queue is the reason given even when both
    // are missing; an empty string means usable.
    if (!available())
        return QStringLiteral("No CUPS scheduler with the VantrelTestPDF queue here (scripts/vantrel.sh "
                              "test sets one up when it runs as root); the real print is not tested");
    if (!PdfTools::available())
        return QStringLiteral("poppler-utils are not installed; the printed PDF cannot be read");
    return {};
}

QString pdfFolder()
{
    // The home and user name come from the password database; with no entry for this uid there is
    // no folder to report.
    const passwd *user = getpwuid(getuid());
    if (!user)
        return {};
    // Used when the configuration file cannot be read or has no "Out " line.
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!conf.atEnd()) {
            const QString line = QString::fromUtf8(conf.readLine()).trimmed();
            // Each matching line overwrites the last, so the final "Out " line in the file wins;
            // the line is trimmed first, so indented lines count too.
            if (line.startsWith(QLatin1String("Out ")))
                out = line.mid(4).trimmed();
        }
    }
    // Only ${HOME} and ${USER} are substituted: with home /home/t the default "${HOME}/PDF"
    // becomes /home/t/PDF.
    out.replace(QLatin1String("${HOME}"), QString::fromLocal8Bit(user->pw_dir));
    out.replace(QLatin1String("${USER}"), QString::fromLocal8Bit(user->pw_name));
    return out;
}

bool isIdle()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"),
                 {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o"), name()});
    // lpstat lists only jobs not yet completed on this queue; an lpstat that does not finish
    // within 10 s counts as not idle.
    return lpstat.waitForFinished(10000) && lpstat.readAllStandardOutput().trimmed().isEmpty();
}

QString printText(const QString &title, const QByteArray &text)
{
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), name(), QStringLiteral("-t"), title});
    lp.write(text);
    // Closing stdin lets lp see the end of the text; otherwise it would wait for more and the 10 s
    // wait would fail.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(10000))
        return {};
    // "request id is VantrelTestPDF-42 (...)"
    static const QRegularExpression id(QStringLiteral("request id is \\S+-(\\d+)"));
    // For "request id is VantrelTestPDF-42 (1 file(s))" the backtracking \S+ stops before the last
    // dash and the capture is "42"; no match yields an empty id.
    return id.match(QString::fromLocal8Bit(lp.readAllStandardOutput())).captured(1);
}

void removeJobPdf(const QString &folder, const QString &jobId)
{
    if (jobId.isEmpty())
        return;
    // cups-pdf names the file "<title>-job_<id>.pdf", so the id alone finds it whatever the title
    // became.
    const QStringList pattern{QStringLiteral("*-job_") + jobId + QStringLiteral(".pdf")};
    (void)QTest::qWaitFor([&] { return !QDir(folder).entryList(pattern, QDir::Files).isEmpty() || isIdle(); }, 120000);
    for (const QString &pdf : QDir(folder).entryList(pattern, QDir::Files))
        QFile::remove(QDir(folder).filePath(pdf));
}

// The run mark is "m<pid>r<random>", e.g. "m1234r99", so two concurrent runs with the same pid
// still differ.
OwnJobs::OwnJobs()
    : m_run(
        QStringLiteral("m%1r%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::system()->generate()))
{
    PrintService::setCurrent(this);
}

OwnJobs::~OwnJobs()
{
    PrintService::setCurrent(nullptr);
    // Removes every PDF that waitForLastPdf found, including ones whose wait timed out.
    for (const QString &pdf : std::as_const(m_written))
        QFile::remove(pdf);
}

Result OwnJobs::print(QWidget *screen, const QString &title, const QString &printerName, int copies)
{
    // The mark is set before the base print runs, so any documentName call made during this print
    // carries it; the second job of run m1234r99 gets "m1234r99j2".
    m_last = m_run + QStringLiteral("j%1").arg(++m_jobs);
    return PrintService::print(screen, title, printerName, copies);
}

QString OwnJobs::documentName(const QString &title) const
{
    // Appends the mark after a space, as in "Vantrel - Register m1234r99j2".
    return PrintService::documentName(title) + u' ' + m_last;
}

QString OwnJobs::waitForLastPdf(const QString &folder)
{
    if (m_last.isEmpty())
        return {};
    // "<title>-job_<id>.pdf", the title's blanks made "_"; the mark ends
    // where the name goes on.
    const QRegularExpression ours(QRegularExpression::escape(m_last) + QStringLiteral("(?![0-9]).*job_(\\d+)"));
    QString pdf;
    QString jobId;
    const bool done = QTest::qWaitFor(
        [&] {
            // Once the file is found the folder is not searched again; later polls only ask
            // lpstat.
            if (pdf.isEmpty()) {
                for (const QString &name : QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
                    const QRegularExpressionMatch m = ours.match(name);
                    if (m.hasMatch()) {
                        pdf = QDir(folder).filePath(name);
                        // Recorded as soon as it is seen, so the destructor removes it even if the
                        // job never completes in time.
                        m_written << pdf;
                        jobId = m.captured(1);
                        break;
                    }
                }
                if (pdf.isEmpty())
                    return false;
            }
            // Written to the end once its job is no longer pending.
            QProcess lpstat;
            lpstat.start(QStringLiteral("lpstat"),
                         {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o"), name()});
            // An lpstat that hangs counts as still pending, so polling goes on.
            if (!lpstat.waitForFinished(10000))
                return false;
            // Anchored at a line start and ended by whitespace, so id 42 matches
            // "VantrelTestPDF-42 …" but not "VantrelTestPDF-420 …".
            const QRegularExpression pending(QStringLiteral("^") + QRegularExpression::escape(name()) + u'-' + jobId
                                                 + QStringLiteral("\\s"),
                                             QRegularExpression::MultilineOption);
            return !pending.match(QString::fromLocal8Bit(lpstat.readAllStandardOutput())).hasMatch();
        },
        120000);
    // After a timeout the path is withheld even when the file was found, since it may be
    // incomplete.
    return done ? pdf : QString();
}

} // namespace CupsQueue

namespace TestSupport {

void clickArrow(QScrollBar *bar, QStyle::SubControl arrow)
{
    // The option mirrors the bar's range, position, steps and direction so the style computes the
    // same arrow geometry it draws.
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
