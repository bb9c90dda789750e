/*
 * Seams around other processes. ScopedEnvironment saves one environment variable and restores it
 * at destruction. writeStalledHelper and stillRunning work as a pair: the first writes a shell
 * script that records its pid and then hangs, and the second reads that pid and checks /proc for a
 * live, non-zombie process. rerunInSmallTemporaryFolder starts this test binary again under
 * unshare with a size-limited tmpfs as TMPDIR and sets an environment flag that
 * inSmallTemporaryFolder reads in the child.
 */
#include "support/processseams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

namespace ProcessSeams {

namespace {

const char SmallFolderFlag[] = "VANTREL_TEST_SMALL_TMPDIR";

} // namespace

ScopedEnvironment::ScopedEnvironment(const char *name, const std::optional<QByteArray> &value)
    : m_name(name)
{
    // The old value is kept only when the variable was set, so a variable absent before is removed
    // again at destruction rather than left empty.
    if (qEnvironmentVariableIsSet(name))
        m_before = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_before)
        qputenv(m_name, *m_before);
    else
        qunsetenv(m_name);
}

bool writeStalledHelper(const QString &folder, const QString &name, const QString &pidFile)
{
    QFile helper(QDir(folder).filePath(name));
    if (!helper.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // cat drains standard input so the program writing to it is not blocked, and exec keeps the
    // recorded pid as the process that then sleeps.
    const QByteArray script = "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile)
        + "'\ncat > /dev/null\nexec sleep 3600\n";
    // Success needs the whole script written and flushed and the file made readable, writable and
    // executable by its owner only.
    return helper.write(script) == script.size() && helper.flush()
        && helper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool stillRunning(const QString &pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Text that is not a number gives 0 and so false.
    const qint64 pid = file.readAll().trimmed().toLongLong();
    if (pid <= 0)
        return false;
    // A process that ended and waits to be reaped is a zombie: "Z".
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself contain ")" or spaces, so the last ")" is used
    // and the state letter sits two bytes after it: in "123 (sh) S …" it is "S".
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::optional<Rerun> rerunInSmallTemporaryFolder(const char *function, qint64 bytes)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return std::nullopt;
    QTemporaryDir mountPoint;
    if (!mountPoint.isValid())
        return std::nullopt;
    QProcess probe;
    // A trial run of "unshare -rm true" tells whether unprivileged user and mount namespaces work
    // here before the real rerun.
    probe.start(unshare, {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return std::nullopt;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(SmallFolderFlag), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    // The mount point, size, binary and function reach the script as $1 to $4, with "sh" as $0,
    // instead of being pasted into the script text.
    run.start(unshare,
              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs -o size=\"$2\" tmpfs \"$1\" && TMPDIR=\"$1\" exec \"$3\" \"$4\""),
               QStringLiteral("sh"), mountPoint.path(), QString::number(bytes), QCoreApplication::applicationFilePath(),
               QLatin1String(function)});
    // A child still running after four minutes is killed; its abnormal exit then reports -1.
    if (!run.waitForFinished(240000)) {
        run.kill();
        run.waitForFinished();
    }
    return Rerun{run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1, QString::fromLocal8Bit(run.readAll())};
}

bool inSmallTemporaryFolder()
{
    return qEnvironmentVariableIsSet(SmallFolderFlag);
}

} // namespace ProcessSeams
