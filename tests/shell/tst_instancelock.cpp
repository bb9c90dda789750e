/*
 * Checks the single-copy lock in two ways: most slots drive InstanceLock directly on paths inside
 * a temporary folder, and the last three start real copies of the program through ProgramCopy and
 * read their output lines. lockHolder and modeOf are the two probes the checks share. lockHolder
 * reads who a lock file names, and modeOf reads the permission bits of a path without following
 * links. Data-driven slots first build something hostile in the lock's place: a pipe fed by
 * HostileFiles::PipeFeeder, a folder, a file with no permissions, or a folder owned by another
 * user. Only then do they call acquire or fileNameIn. The program-copy slots rely on this process
 * computing the same default lock name as the copies it starts, so it can read the lock a running
 * copy holds.
 */
#include "shell/logic/instancelock.h"

#include "support/hostilefiles.h"
#include "support/programcopy.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process id written in a lock file; 0 when there is none.
qint64 lockHolder(const QString &lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // toLongLong gives 0 for text that is not a number, so an empty, garbled or unopenable file
    // all read as "no holder" (0).
    return file.readLine().trimmed().toLongLong();
}

int modeOf(const QString &path)
{
    struct stat st = {};
    // lstat looks at a link itself rather than its target. Masking with 07777 keeps the
    // permission, setuid, setgid and sticky bits and drops the file type, so a private folder
    // reads 0700. -1 means the path could not be examined at all.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The tab-separated line a started copy prints once its login screen has settled; waiting for it
// lets a test read the lock file only after the copy is well under way.
const QString LoginSettled = QStringLiteral("settled\tfrmLogin");

} // namespace

// The first eight slots run in this process; the last three need the built program and skip
// themselves when its path is not known.
class InstanceLockTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneHolderAtATime();
    void missingFolderIsUnavailable();
    void notTakenForCertainSaysWhy_data();
    void notTakenForCertainSaysWhy();
    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void lockFolder_data();
    void lockFolder();

    void secondCopyIsRefused();
    void killedCopyIsTakenOver();
    void sharedTemporaryFolderIsNotUsed();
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

        // A second object on the same path plays the part of another copy, and is refused for as
        // long as the first object lives.
        InstanceLock second(path);
        QCOMPARE(second.acquire(), InstanceLock::Result::HeldByAnotherCopy);
        QVERIFY(!second.isHeld());
    } // the second copy, refused, must not remove the first one's lock on its way out
    // Both objects are gone by now and the file no longer exists, so the holder's destruction
    // released the lock and the refused object did not disturb it first.
    QVERIFY(!QFile::exists(path));

    // A fresh object gets the freed path, so nothing of the old lock lingers.
    InstanceLock later(path);
    QCOMPARE(later.acquire(), InstanceLock::Result::Acquired);
}

void InstanceLockTest::missingFolderIsUnavailable()
{
    QTemporaryDir dir;
    // The folder is never created, so the lock file cannot be made; that reads as Unavailable, not
    // as another copy holding it.
    InstanceLock lock(dir.filePath(QStringLiteral("no such folder/vantrel.lock")));
    QCOMPARE(lock.acquire(), InstanceLock::Result::Unavailable);
}

void InstanceLockTest::notTakenForCertainSaysWhy_data()
{
    // The lock cannot be taken for certain: the program must not start, and
    // the user is told why and what to do.
    QTest::addColumn<QString>("kind");
    QTest::newRow("no folder only the user may write to") << "no name";
    QTest::newRow("no such folder") << "missing";
    QTest::newRow("a folder with files in the lock's place") << "full folder";
}

void InstanceLockTest::notTakenForCertainSaysWhy()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("vantrel.lock"));
    if (kind == u"no name") {
        path.clear(); // what defaultFileName() gives when no folder will do
    } else if (kind == u"missing") {
        path = dir.filePath(QStringLiteral("no such folder/vantrel.lock"));
    } else {
        // Making the lock path a folder with a subfolder inside means it is not an empty folder,
        // which staleLockIsTakenOver shows can be taken over; this one must be refused and kept.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    }
    InstanceLock lock(path);
    QCOMPARE(lock.acquire(), InstanceLock::Result::Unavailable);
    QVERIFY(!lock.isHeld());
    // Every kind must tell the user how to go on; the message is printed on failure to show what
    // was said instead.
    QVERIFY2(lock.problem().contains(QStringLiteral("start Vantrel again")), qPrintable(lock.problem()));
    // An empty path has no name to show, so the path is looked for only when there is one, in the
    // native separators the message uses.
    if (!path.isEmpty())
        QVERIFY2(lock.problem().contains(QDir::toNativeSeparators(path)), qPrintable(lock.problem()));
    if (kind == u"full folder")
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir()); // left alone
}

void InstanceLockTest::staleLockIsTakenOver_data()
{
    // Whatever is in the lock's place, only a live copy holding it keeps
    // another from starting.
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("text that is no lock") << "text";
    QTest::newRow("process id of no process") << "dead";
    QTest::newRow("process id of a live process that is not a copy") << "live";
    QTest::newRow("no read or write permission") << "unreadable";
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to a named pipe") << "pipelink";
    QTest::newRow("empty folder") << "folder";
}

void InstanceLockTest::staleLockIsTakenOver()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vantrel.lock"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // Writes the bytes as an ordinary file at the lock's path and reports whether every byte went
    // in.
    const auto writeLock = [&path](const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (kind == u"empty") {
        QVERIFY(writeLock({}));
    } else if (kind == u"text") {
        QVERIFY(writeLock("Dear diary\n"));
    } else if (kind == u"dead") {
        // Same three-line shape as the other rows (a process id, a name, an empty line); the row
        // label says this id belongs to no process.
        QVERIFY(writeLock("2147483000\nvantrel\n\n"));
    } else if (kind == u"live") {
        // Process id 1 is always a running process on the system, so a live id that is not a copy
        // must not be enough to block the lock.
        QVERIFY(writeLock("1\nvantrel\n\n"));
    } else if (kind == u"unreadable") {
        // Names this very process, then all permissions are taken away, so the contents cannot be
        // read to confirm any holder.
        QVERIFY(writeLock(QByteArray::number(::getpid()) + "\nvantrel\n\n"));
        QVERIFY(QFile::setPermissions(path, {}));
    } else if (kind == u"pipe") {
        QVERIFY(HostileFiles::makePipe(path));
    } else if (kind == u"pipelink") {
        QVERIFY(HostileFiles::makePipe(pipe));
        QVERIFY(QFile::link(pipe, path));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    }
    // Pipe rows get a feeder offering a lock that names process id 1; fed() still being 0 at the
    // end shows the lock never read from the pipe and so never blocked on it.
    std::optional<HostileFiles::PipeFeeder> feeder;
    if (kind.startsWith(u"pipe"))
        feeder.emplace(kind == u"pipe" ? path : pipe, "1\nvantrel\n\n");

    InstanceLock lock(path);
    QCOMPARE(lock.acquire(), InstanceLock::Result::Acquired);
    QVERIFY(lock.isHeld());
    // The lock file now names this process, so whatever stood in its place was replaced, not
    // reused.
    QCOMPARE(lockHolder(path), QCoreApplication::applicationPid());
    if (feeder)
        QCOMPARE(feeder->fed(), 0);
    // And it works as a lock.
    InstanceLock second(path);
    // A second object is refused, so the replacement is a working lock and not merely a written
    // file.
    QCOMPARE(second.acquire(), InstanceLock::Result::HeldByAnotherCopy);
}

void InstanceLockTest::lockFolder_data()
{
    // The folders offered, in order: the first that only the user may write
    // to holds the lock.
    QTest::addColumn<QStringList>("offered"); // names in a test folder; "" for an empty name
    QTest::addColumn<int>("chosen");          // index into offered, -1 for none
    QTest::newRow("private folder") << QStringList{"private", "cache"} << 0;
    QTest::newRow("missing folder, made private") << QStringList{"missing/runtime", "cache"} << 0;
    QTest::newRow("no name") << QStringList{"", "cache"} << 1;
    QTest::newRow("another user's folder") << QStringList{"other user", "cache"} << 1;
    QTest::newRow("writable by all") << QStringList{"open", "cache"} << 1;
    QTest::newRow("writable by the group") << QStringList{"group", "cache"} << 1;
    QTest::newRow("a file, not a folder") << QStringList{"file", "cache"} << 1;
    QTest::newRow("a link to another user's folder") << QStringList{"link", "cache"} << 1;
    QTest::newRow("none usable") << QStringList{"open", "file"} << -1;
}

void InstanceLockTest::lockFolder()
{
    QFETCH(QStringList, offered);
    QFETCH(int, chosen);
    QTemporaryDir dir;
    QStringList folders;
    for (const QString &name : offered) {
        // An empty name is offered as an empty path, a folder with no name at all.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        folders << path;
        const QByteArray native = QFile::encodeName(path);
        // The two folders meant to be acceptable are made private to the user.
        if (name == u"private" || name == u"cache") {
            QVERIFY(QDir().mkdir(path));
            QCOMPARE(::chmod(native.constData(), 0700), 0);
        } else if (name == u"open" || name == u"group") {
            QVERIFY(QDir().mkdir(path));
            // 01777 is writable by everyone with the sticky bit set, like a shared temporary
            // folder; 0770 lets the group write as well.
            QCOMPARE(::chmod(native.constData(), name == u"open" ? 01777 : 0770), 0);
        } else if (name == u"other user" || name == u"link") {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            const QString target = dir.filePath(QStringLiteral("nobody's"));
            QVERIFY(QDir().mkdir(target));
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0700), 0);
            // Private in its mode but owned by the user named nobody, so only its owner tells it
            // apart from an acceptable folder.
            QCOMPARE(::chown(QFile::encodeName(target).constData(), ::getpwnam("nobody")->pw_uid, gid_t(-1)), 0);
            // As a link, the offered path is owned by this user while its target is not; the cache
            // being chosen shows the owner check looks through the link.
            if (name == u"link")
                QVERIFY(QFile::link(target, path));
            else
                QVERIFY(QFile::rename(target, path));
        } else if (name == u"file") {
            // An existing plain file where a folder is offered.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // fileNameIn returns the lock name inside the first acceptable folder, or an empty string when
    // no folder passes. For "none usable", "open" and "file" both fail, so chosen is -1 and the
    // empty string is expected.
    const QString expected = chosen < 0 ? QString() : QDir(folders[chosen]).filePath(QStringLiteral("vantrel.lock"));
    QCOMPARE(InstanceLock::fileNameIn(folders), expected);
    // The chosen folder ends up exactly 0700. That includes "missing/runtime", which did not
    // exist, so fileNameIn itself made it and made it private.
    if (chosen >= 0)
        QCOMPARE(modeOf(folders[chosen]), 0700);
}

void InstanceLockTest::secondCopyIsRefused()
{
    if (ProgramCopy::programPath().isEmpty())
        QSKIP("needs VANTREL_TEST_BINARY_DIR (set when run through ctest)");
    // Computed in this process; the copies work it out the same way, so the test can read the lock
    // a copy holds.
    const QString lockFile = InstanceLock::defaultFileName();

    ProgramCopy first;
    first.start();
    QVERIFY2(first.waitForLine(LoginSettled), qPrintable(first.lines().join(u'|')));
    // The running copy's lock names that copy's process id.
    QCOMPARE(lockHolder(lockFile), first.process().processId());

    ProgramCopy second;
    second.start();
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    // The refused copy ends normally with exit code 1 rather than crashing or hanging.
    QCOMPARE(second.process().exitCode(), 1);
    // The copy reports each message box on a tab-separated line starting with "box": icon, title,
    // then text. Exactly one is expected here.
    QCOMPARE(second.linesStartingWith(QStringLiteral("box")),
             QStringList{QStringLiteral("box\tCritical\tRozovad[]\tThis Program is already Running !")});
    // It never got past the login.
    QCOMPARE(second.linesStartingWith(QStringLiteral("shown")),
             QStringList{QStringLiteral("shown\tfrmLogin\tVantrel Register  Login")});

    // The running copy is not affected.
    QCOMPARE(first.process().state(), QProcess::Running);
    // Being refused left the lock file naming the first copy, not the second.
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
    // The leftover file names a process that no longer exists, so the next copy must take the lock
    // over instead of refusing to start.
    QVERIFY2(next.waitForLine(LoginSettled), qPrintable(next.lines().join(u'|')));
    // "settled" comes after anything the login's activation showed.
    QVERIFY(next.linesStartingWith(QStringLiteral("box")).isEmpty());
    QCOMPARE(next.process().state(), QProcess::Running);
    // The taken-over file now names the new copy.
    QCOMPARE(lockHolder(lockFile), next.process().processId());
}

void InstanceLockTest::sharedTemporaryFolderIsNotUsed()
{
    // Without a runtime folder, a shared temporary folder where another user
    // got first: a lock file in the old place, "held" by a live process, and
    // Qt's runtime folder for this user taken. The program starts all the
    // same, with its lock in a folder of its own.
    if (ProgramCopy::programPath().isEmpty())
        QSKIP("needs VANTREL_TEST_BINARY_DIR (set when run through ctest)");
    if (::geteuid() != 0)
        QSKIP("making files of another user needs root");
    // Both accounts are looked up so the prepared files can be given to the user named nobody, and
    // the runtime folder named after the current user.
    const passwd *nobody = ::getpwnam("nobody");
    const passwd *me = ::getpwuid(::geteuid());
    QVERIFY(nobody && me);
    QTemporaryDir dir;
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(tmp));
    // The temporary folder is opened to everyone with the sticky bit, like a real shared one.
    QCOMPARE(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    // The old lock name carries the effective user id, so it is exactly where a copy run by this
    // user would have looked.
    const QString oldLock = QDir(tmp).filePath(QStringLiteral("vantrel-%1.lock").arg(::geteuid()));
    {
        QFile file(oldLock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Process id 1 is always running, so this file looks like a lock held by a live process.
        file.write("1\nvantrel\n\n");
    }
    // Qt falls back to a runtime folder named "runtime-" plus the user name inside the temporary
    // folder when XDG_RUNTIME_DIR is not set; it is made here first.
    const QString runtime = QDir(tmp).filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(me->pw_name));
    QVERIFY(QDir().mkdir(runtime));
    // Writable by all, then given to nobody along with the old lock, so neither place belongs to
    // this user.
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
    for (const QString &path : {oldLock, runtime})
        QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without XDG_RUNTIME_DIR and with TMPDIR pointing at the prepared folder, the copy sees only
    // the places another user got to first.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    ProgramCopy first;
    first.start(env);
    QVERIFY2(first.waitForLine(LoginSettled), qPrintable(first.lines().join(u'|')));
    QVERIFY(first.linesStartingWith(QStringLiteral("box")).isEmpty());
    // This process computes the same cache location as the copy, since only the runtime and
    // temporary variables were changed.
    const QString lock = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/vantrel/vantrel.lock");
    QCOMPARE(lockHolder(lock), first.process().processId());
    // The folder the lock went into is private to this user.
    QCOMPARE(modeOf(QFileInfo(lock).path()), 0700);

    // It still keeps a second copy out.
    ProgramCopy second;
    // Started with the same environment, so it looks for the lock in the same cache folder.
    second.start(env);
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.linesStartingWith(QStringLiteral("box")),
             QStringList{QStringLiteral("box\tCritical\tRozovad[]\tThis Program is already Running !")});
    // The other user's files were left alone.
    QCOMPARE(QFileInfo(oldLock).ownerId(), nobody->pw_uid);
    // Both files still belong to nobody, so the copy neither took them over nor changed their
    // owner.
    QCOMPARE(QFileInfo(runtime).ownerId(), nobody->pw_uid);
}

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "tst_instancelock.moc"
