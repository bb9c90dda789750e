/*
 * Runs the built program as a child process on the offscreen platform with a library preloaded,
 * and gathers its standard output into one buffer at each wait, so lines() shows everything read
 * so far; a child still running at destruction is killed.
 */
#include "support/programcopy.h"

#include <QDeadlineTimer>
#include <QDir>

QString ProgramCopy::programPath()
{
    const QString dir = qEnvironmentVariable("VANTREL_TEST_BINARY_DIR");
    // Without VANTREL_TEST_BINARY_DIR the path is empty and start cannot launch anything.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("src/vantrel"));
}

ProgramCopy::~ProgramCopy()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void ProgramCopy::start(QProcessEnvironment env)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Replaces any LD_PRELOAD the caller's environment carried with the path fixed at build time.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VANTREL_BOXANSWERER));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(programPath(), {});
}

bool ProgramCopy::waitForLine(const QString &line)
{
    const QDeadlineTimer deadline(60000);
    for (;;) {
        // Output read by earlier waits stays in the buffer, so a line that already came is found
        // at once; each loop waits at most 200 ms, within a 60 s deadline.
        collect();
        if (lines().contains(line))
            return true;
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        m_process.waitForReadyRead(200);
    }
}

bool ProgramCopy::waitForEnd()
{
    const bool ended = m_process.waitForFinished(60000);
    // Collecting after the wait picks up output written just before the program ended.
    collect();
    return ended;
}

QStringList ProgramCopy::lines() const
{
    return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ProgramCopy::linesStartingWith(const QString &prefix) const
{
    QStringList found;
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}
