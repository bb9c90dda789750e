// Earlier versions of replaced files: where they go, their names and
// permissions, how many are kept, and saves that go on when no copy can be
// made.
#include "platform/backups.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The owner, group and other bits of a file's mode.
constexpr QFileDevice::Permissions ModeBits(0x7077);

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A save as the register's: the new content through SafeFile.
std::function<Result()> saving(const QString &path, const QByteArray &content)
{
    return [path, content] { return SafeFile::write(path, content); };
}

const QDateTime Noon(QDate(2025, 3, 14), QTime(12, 0, 5));

} // namespace

class BackupsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void replacingKeepsTheEarlierVersion();
    void newFileHasNothingToKeep();
    void sameSecondNeverOverwrites();
    void keepsTheNewestTwentyPerName_data();
    void keepsTheNewestTwentyPerName();
    void failedSaveLeavesNoCopy();
    void failedCopyStillSaves_data();
    void failedCopyStillSaves();
    void linkedFileIsCopiedFromItsTarget();

private:
    QString page(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void BackupsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(Backups::folder()).removeRecursively();
}

void BackupsTest::cleanup()
{
    const QString folder = Backups::folder();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(folder).removeRecursively();
    QFile::remove(folder);
}

void BackupsTest::replacingKeepsTheEarlierVersion()
{
    // The place the README names, in the test's own home.
    QCOMPARE(Backups::folder(), QDir::homePath() + QStringLiteral("/.local/share/Vantrel/backups"));
    const QString path = page(QStringLiteral("Currentpage.cbk"));
    QVERIFY(SafeFile::write(path, "the full page"));

    const Backups::Saved saved = Backups::replace(path, saving(path, "a cleared page"), Noon);
    QVERIFY2(saved.result.ok, qPrintable(saved.result.error));
    QVERIFY2(saved.backup.ok, qPrintable(saved.backup.error));
    QCOMPARE(readAll(path), QByteArray("a cleared page"));

    const QStringList versions = Backups::versions(QStringLiteral("Currentpage.cbk"));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(QFileInfo(versions[0]).fileName(), QStringLiteral("Currentpage.cbk.2025-03-14_12-00-05.bak"));
    QCOMPARE(readAll(versions[0]), QByteArray("the full page"));
    // The user's alone, also the folders made for it.
    QCOMPARE(QFileInfo(versions[0]).permissions() & ModeBits, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &folder : {Backups::folder(), QFileInfo(Backups::folder()).absolutePath()})
        QCOMPARE(QFileInfo(folder).permissions() & ModeBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void BackupsTest::newFileHasNothingToKeep()
{
    const QString path = page(QStringLiteral("new.cbk"));
    const Backups::Saved saved = Backups::replace(path, saving(path, "first"), Noon);
    QVERIFY(saved.result.ok);
    QVERIFY(saved.backup.ok);
    QCOMPARE(readAll(path), QByteArray("first"));
    QVERIFY(Backups::versions(QStringLiteral("new.cbk")).isEmpty());
}

// Saves within one second: each earlier version gets a name of its own, in
// order, "_10" after "_9".
void BackupsTest::sameSecondNeverOverwrites()
{
    const QString path = page(QStringLiteral("May.cbk"));
    QVERIFY(SafeFile::write(path, "v0"));
    for (int i = 1; i <= 11; ++i)
        QVERIFY(Backups::replace(path, saving(path, "v" + QByteArray::number(i)), Noon).backup.ok);

    const QStringList versions = Backups::versions(QStringLiteral("May.cbk"));
    QCOMPARE(versions.size(), 11);
    QCOMPARE(QFileInfo(versions[0]).fileName(), QStringLiteral("May.cbk.2025-03-14_12-00-05.bak"));
    QCOMPARE(QFileInfo(versions[1]).fileName(), QStringLiteral("May.cbk.2025-03-14_12-00-05_2.bak"));
    QCOMPARE(QFileInfo(versions[10]).fileName(), QStringLiteral("May.cbk.2025-03-14_12-00-05_11.bak"));
    for (int i = 0; i < versions.size(); ++i)
        QCOMPARE(readAll(versions[i]), "v" + QByteArray::number(i));
}

void BackupsTest::keepsTheNewestTwentyPerName_data()
{
    QTest::addColumn<bool>("sameSecond");
    QTest::newRow("one save a minute") << false;
    QTest::newRow("all in one second") << true;
}

void BackupsTest::keepsTheNewestTwentyPerName()
{
    QFETCH(bool, sameSecond);
    const QString path = page(QStringLiteral("Currentpage.cbk"));
    QVERIFY(SafeFile::write(path, "v0"));
    // A page of another name, and one whose name starts the same, are not
    // counted with it.
    const QString other = page(QStringLiteral("Currentpage.cbk.old"));
    QVERIFY(SafeFile::write(other, "other"));
    QVERIFY(Backups::replace(other, saving(other, "other 2"), Noon).backup.ok);

    // Across midnight, where only the date tells the order.
    QDateTime when(QDate(2025, 12, 31), QTime(23, 50, 0));
    for (int i = 1; i <= 21; ++i) {
        QVERIFY(Backups::replace(path, saving(path, "v" + QByteArray::number(i)), when).backup.ok);
        if (!sameSecond)
            when = when.addSecs(60);
        QCOMPARE(Backups::versions(QStringLiteral("Currentpage.cbk")).size(), std::min(i, 20));
    }
    // v0 ... v20 were replaced; v0, the oldest, is gone.
    const QStringList versions = Backups::versions(QStringLiteral("Currentpage.cbk"));
    for (int i = 0; i < 20; ++i)
        QCOMPARE(readAll(versions[i]), "v" + QByteArray::number(i + 1));
    QCOMPARE(readAll(path), QByteArray("v21"));
    QCOMPARE(Backups::versions(QStringLiteral("Currentpage.cbk.old")).size(), 1);
    QCOMPARE(QDir(Backups::folder()).entryList(QDir::Files).size(), 21);
}

// Nothing was replaced, so there is no earlier version to keep: the copy
// made before the save goes again and pushes out nothing.
void BackupsTest::failedSaveLeavesNoCopy()
{
    const QString path = page(QStringLiteral("Old.cbk"));
    QVERIFY(SafeFile::write(path, "kept"));
    QVERIFY(Backups::replace(path, saving(path, "second"), Noon).result.ok);
    const Backups::Saved saved =
        Backups::replace(path, [] { return Result::failure(QStringLiteral("disk full")); }, Noon.addSecs(1));
    QVERIFY(!saved.result.ok);
    QCOMPARE(saved.result.error, QStringLiteral("disk full"));
    const QStringList versions = Backups::versions(QStringLiteral("Old.cbk"));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readAll(versions[0]), QByteArray("kept"));
}

void BackupsTest::failedCopyStillSaves_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only backups folder") << "read-only folder" << "read-only";
    QTest::newRow("a file where the folder goes") << "file for folder" << "backups";
    QTest::newRow("the page is a named pipe") << "pipe" << "not a regular file";
    QTest::newRow("the page is unreadable") << "unreadable" << "not readable";
}

void BackupsTest::failedCopyStillSaves()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = page(QStringLiteral("Currentpage.cbk"));
    QVERIFY(SafeFile::write(path, "old page"));
    if (kind == u"read-only folder") {
        QVERIFY(Backups::makeFolder().ok);
        QVERIFY(QFile::setPermissions(Backups::folder(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (kind == u"file for folder") {
        QVERIFY(QDir().mkpath(QFileInfo(Backups::folder()).absolutePath()));
        QVERIFY(SafeFile::write(Backups::folder(), "not a folder"));
    } else if (kind == u"pipe") {
        path = page(QStringLiteral("pipe.cbk"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    }

    bool saveRan = false;
    // Reading a pipe would wait for a writer for ever; it is never opened
    // to wait.
    const Backups::Saved saved = Backups::replace(path, [&] {
        saveRan = true;
        return kind == u"pipe" ? Result::success() : SafeFile::write(path, "new page");
    }, Noon);
    QVERIFY(saveRan);
    QVERIFY2(saved.result.ok, qPrintable(saved.result.error));
    QVERIFY(!saved.backup.ok);
    QVERIFY2(saved.backup.error.contains(reason), qPrintable(saved.backup.error));
    if (kind != u"pipe")
        QCOMPARE(readAll(path), QByteArray("new page"));
    if (kind != u"file for folder")
        QVERIFY(Backups::versions(QFileInfo(path).fileName()).isEmpty());
}

// Saving through a link replaces the file it points at: that is the earlier
// version kept, under the name saved to.
void BackupsTest::linkedFileIsCopiedFromItsTarget()
{
    const QString target = page(QStringLiteral("real.cbk"));
    const QString link = page(QStringLiteral("link.cbk"));
    QVERIFY(SafeFile::write(target, "through the link"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(Backups::replace(link, saving(link, "new"), Noon).backup.ok);
    const QStringList versions = Backups::versions(QStringLiteral("link.cbk"));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readAll(versions[0]), QByteArray("through the link"));
    QVERIFY(!QFileInfo(versions[0]).isSymLink());
    QCOMPARE(readAll(target), QByteArray("new"));
}

QTEST_GUILESS_MAIN(BackupsTest)
#include "tst_backups.moc"
