#include "shell/instancelock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Sets an environment variable for one scope.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char *name, const QByteArray *value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvironmentOverride()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

qint64 lockHolder(const QString &lockFile)
{
    qint64 pid = 0;
    QString host, app;
    QLockFile lock(lockFile);
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

// A real copy of the program, started as its own process on the offscreen
// platform with the box answerer preloaded: it reports every window the
// program shows and presses Enter on every message box.
class ProgramCopy
{
public:
    static QString programPath()
    {
        const QString dir = qEnvironmentVariable("VANTREL_TEST_BINARY_DIR");
        return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("src/vantrel"));
    }

    ~ProgramCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VANTREL_BOXANSWERER));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(programPath(), {});
    }

    // Waits until the program has written this line; false when it ends or
    // hangs without it.
    bool waitForLine(const QString &line)
    {
        const QDeadlineTimer deadline(60000);
        for (;;) {
            collect();
            if (lines().contains(line))
                return true;
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(200);
        }
    }

    bool waitForEnd()
    {
        const bool ended = m_process.waitForFinished(60000);
        collect();
        return ended;
    }

    QStringList lines() const { return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }

    QProcess &process() { return m_process; }

private:
    void collect() { m_output += m_process.readAllStandardOutput(); }

    QProcess m_process;
    QByteArray m_output;
};

const QString LoginSettled = QStringLiteral("settled\tfrmLogin");

} // namespace

class InstanceLockTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneHolderAtATime();
    void missingFolderIsUnavailable();
    void lockFilePlace_data();
    void lockFilePlace();

    void secondCopyIsRefused();
    void killedCopyIsTakenOver();
};

void InstanceLockTest::oneHolderAtATime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vantrel.lock"));
    {
        InstanceLock first(path);
        QCOMPARE(first.acquire(), InstanceLock::Result::Acquired);
        QVERIFY(first.isHeld());
        QCOMPARE(first.acquire(), InstanceLock::Result::Acquired); // asking again changes nothing

        InstanceLock second(path);
        QCOMPARE(second.acquire(), InstanceLock::Result::HeldByAnotherCopy);
        QVERIFY(!second.isHeld());
    } // the second copy, refused, must not remove the first one's lock on its way out
    QVERIFY(!QFile::exists(path));

    InstanceLock later(path);
    QCOMPARE(later.acquire(), InstanceLock::Result::Acquired);
}

void InstanceLockTest::missingFolderIsUnavailable()
{
    QTemporaryDir dir;
    InstanceLock lock(dir.filePath(QStringLiteral("no such folder/vantrel.lock")));
    QCOMPARE(lock.acquire(), InstanceLock::Result::Unavailable);
}

void InstanceLockTest::lockFilePlace_data()
{
    QTest::addColumn<QString>("runtimeDir"); // null: not set
    QTest::addColumn<bool>("inRuntimeDir");
    QTest::newRow("runtime folder") << QStringLiteral("<existing>") << true;
    QTest::newRow("not set") << QString() << false;
    QTest::newRow("empty") << QStringLiteral("") << false;
    QTest::newRow("folder missing") << QStringLiteral("/nonexistent/runtime") << false;
}

void InstanceLockTest::lockFilePlace()
{
    QFETCH(QString, runtimeDir);
    QFETCH(bool, inRuntimeDir);
    QTemporaryDir existing;
    if (runtimeDir == QLatin1String("<existing>"))
        runtimeDir = existing.path();
    const QByteArray value = runtimeDir.toLocal8Bit();
    const EnvironmentOverride env("XDG_RUNTIME_DIR", runtimeDir.isNull() ? nullptr : &value);

    const QString expected = inRuntimeDir
        ? QDir(runtimeDir).filePath(QStringLiteral("vantrel.lock"))
        : QDir(QDir::tempPath()).filePath(QStringLiteral("vantrel-%1.lock").arg(::getuid()));
    QCOMPARE(InstanceLock::defaultFileName(), expected);
}

void InstanceLockTest::secondCopyIsRefused()
{
    if (ProgramCopy::programPath().isEmpty())
        QSKIP("needs VANTREL_TEST_BINARY_DIR (set when run through ctest)");
    const QString lockFile = InstanceLock::defaultFileName();

    ProgramCopy first;
    first.start();
    QVERIFY2(first.waitForLine(LoginSettled), qPrintable(first.lines().join(u'|')));
    QCOMPARE(lockHolder(lockFile), first.process().processId());

    ProgramCopy second;
    second.start();
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 1);
    QCOMPARE(second.linesStartingWith(QStringLiteral("box")),
             QStringList{QStringLiteral("box\tCritical\tRozovad[]\tThis Program is already Running !")});
    // It never got past the login.
    QCOMPARE(second.linesStartingWith(QStringLiteral("shown")),
             QStringList{QStringLiteral("shown\tfrmLogin\tVantrel Register  Login")});

    // The running copy is not affected.
    QCOMPARE(first.process().state(), QProcess::Running);
    QCOMPARE(lockHolder(lockFile), first.process().processId());
    QVERIFY(first.linesStartingWith(QStringLiteral("box")).isEmpty());
}

void InstanceLockTest::killedCopyIsTakenOver()
{
    if (ProgramCopy::programPath().isEmpty())
        QSKIP("needs VANTREL_TEST_BINARY_DIR (set when run through ctest)");
    const QString lockFile = InstanceLock::defaultFileName();

    ProgramCopy killed;
    killed.start();
    QVERIFY(killed.waitForLine(LoginSettled));
    killed.process().kill(); // SIGKILL: nothing is cleaned up
    QVERIFY(killed.waitForEnd());
    QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(lockFile)); // left behind

    ProgramCopy next;
    next.start();
    QVERIFY2(next.waitForLine(LoginSettled), qPrintable(next.lines().join(u'|')));
    // "settled" comes after anything the login's activation showed.
    QVERIFY(next.linesStartingWith(QStringLiteral("box")).isEmpty());
    QCOMPARE(next.process().state(), QProcess::Running);
    QCOMPARE(lockHolder(lockFile), next.process().processId());
}

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "tst_instancelock.moc"
