// Earlier versions of replaced files: where they go, their names and
// permissions, in which order and how many are kept for each page, card data
// never copied, and saves that go on when no copy can be made.
#include "platform/logic/backups.h"
#include "platform/logic/safefile.h"

#include "crypto/logic/cipher.h"
#include "platform/logic/pagestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

QStringList contentsOf(const QList<Backups::Version> &versions)
{
    QStringList contents;
    for (const Backups::Version &v : versions)
        contents << QString::fromUtf8(readAll(v.copyPath));
    return contents;
}

// A page of cells 1 ... n, as a screen saves it.
QByteArray pageOf(int cells)
{
    PageStore page;
    for (int n = 1; n <= cells; ++n)
        page.writeProperty(PageStore::cellKey(n), QStringLiteral("4111 1111 1111 1111"));
    return page.contents();
}

// Sets a file's modification time, as the clock said when it was written.
bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

Q_DECLARE_METATYPE(QList<qint64>)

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
    void newestMadeAreKept_data();
    void newestMadeAreKept();
    void sameNameInTwoFoldersIsKeptApart();
    void cardDataIsNeverCopied_data();
    void cardDataIsNeverCopied();
    void failedSaveLeavesNoCopy();
    void failedCopyStillSaves_data();
    void failedCopyStillSaves();
    void linkedFileIsCopiedFromItsTarget();
    void aDamagedRecordRemovesNothing_data();
    void aDamagedRecordRemovesNothing();
    void aLostRecordRemovesOnlyWhatItKnows();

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

    const QList<Backups::Version> versions = Backups::versions(path);
    QCOMPARE(versions.size(), 1);
    const Backups::Version &kept = versions[0];
    QCOMPARE(QFileInfo(kept.copyPath).fileName(), QStringLiteral("Currentpage.cbk.2025-03-14_12-00-05.1.bak"));
    QCOMPARE(QFileInfo(kept.copyPath).absolutePath(), Backups::folder());
    QCOMPARE(readAll(kept.copyPath), QByteArray("the full page"));
    QCOMPARE(kept.pagePath, path);
    QCOMPARE(kept.pageName, QStringLiteral("Currentpage.cbk"));
    QCOMPARE(kept.made, Noon);
    QCOMPARE(kept.size, qint64(13));
    QCOMPARE(Backups::list().size(), 1);
    // The user's alone, also the folders made for it.
    QCOMPARE(QFileInfo(kept.copyPath).permissions() & ModeBits, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &folder : {Backups::folder(), QFileInfo(Backups::folder()).absolutePath()})
        QCOMPARE(QFileInfo(folder).permissions() & ModeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void BackupsTest::newFileHasNothingToKeep()
{
    const QString path = page(QStringLiteral("new.cbk"));
    const Backups::Saved saved = Backups::replace(path, saving(path, "first"), Noon);
    QVERIFY(saved.result.ok);
    QVERIFY(saved.backup.ok);
    QCOMPARE(readAll(path), QByteArray("first"));
    QVERIFY(Backups::versions(path).isEmpty());
}

// Saves within one second: each earlier version gets a name of its own, in
// order, "11" after "9".
void BackupsTest::sameSecondNeverOverwrites()
{
    const QString path = page(QStringLiteral("May.cbk"));
    QVERIFY(SafeFile::write(path, "v0"));
    for (int i = 1; i <= 11; ++i)
        QVERIFY(Backups::replace(path, saving(path, "v" + QByteArray::number(i)), Noon).backup.ok);

    // Newest first.
    const QList<Backups::Version> versions = Backups::versions(path);
    QCOMPARE(versions.size(), 11);
    QCOMPARE(QFileInfo(versions[10].copyPath).fileName(), QStringLiteral("May.cbk.2025-03-14_12-00-05.1.bak"));
    QCOMPARE(QFileInfo(versions[9].copyPath).fileName(), QStringLiteral("May.cbk.2025-03-14_12-00-05.2.bak"));
    QCOMPARE(QFileInfo(versions[0].copyPath).fileName(), QStringLiteral("May.cbk.2025-03-14_12-00-05.11.bak"));
    for (int i = 0; i < versions.size(); ++i)
        QCOMPARE(readAll(versions[i].copyPath), "v" + QByteArray::number(10 - i));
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
        QCOMPARE(Backups::versions(path).size(), std::min(i, 20));
    }
    // v0 ... v20 were replaced; v0, the oldest, is gone.
    const QList<Backups::Version> versions = Backups::versions(path);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(readAll(versions[i].copyPath), "v" + QByteArray::number(20 - i));
    QCOMPARE(readAll(path), QByteArray("v21"));
    QCOMPARE(Backups::versions(other).size(), 1);
    QCOMPARE(Backups::list().size(), 21);
}

// The versions are ordered by when they were made, whatever the clock said:
// the newest are the ones kept, and the one just made always is. Copies
// named by an earlier version of the program, "<name>.<time>.bak", count for
// their page, as older than any made since.
void BackupsTest::newestMadeAreKept_data()
{
    QTest::addColumn<QList<qint64>>("seconds"); // of each save, after Noon
    QTest::addColumn<int>("earlier");           // copies already there, named the earlier way
    QList<qint64> ahead{365LL * 24 * 3600};
    QList<qint64> sameSecond;
    QList<qint64> backwards;
    for (int i = 0; i < 24; ++i) {
        ahead << i;
        sameSecond << 0;
        backwards << -60LL * i;
    }
    QTest::newRow("the clock set a year ahead, then back") << ahead << 0;
    QTest::newRow("more than twenty saves in one second") << sameSecond << 0;
    QTest::newRow("the clock going back at every save") << backwards << 0;
    QTest::newRow("copies named the earlier way") << sameSecond.mid(0, 19) << 3;
}

void BackupsTest::newestMadeAreKept()
{
    QFETCH(QList<qint64>, seconds);
    QFETCH(int, earlier);
    const QString path = page(QStringLiteral("May.cbk"));
    QVERIFY(SafeFile::write(path, "v0"));
    QVERIFY(Backups::makeFolder().ok);
    for (int e = 0; e < earlier; ++e) {
        // Three copies within one second, the second and third numbered as they were.
        const QString name
            = QStringLiteral("May.cbk.2030-01-01_10-00-00%1.bak").arg(e ? QStringLiteral("_%1").arg(e + 1) : QString());
        const QString copy = QDir(Backups::folder()).filePath(name);
        QVERIFY(SafeFile::write(copy, "earlier " + QByteArray::number(e)));
        QVERIFY(setModified(copy, Noon.addDays(-10).addSecs(e)));
    }

    for (int i = 0; i < seconds.size(); ++i) {
        const Backups::Saved saved = Backups::replace(path, saving(path, "v" + QByteArray::number(i + 1)),
                                                      Noon.addSecs(seconds[i]));
        QVERIFY(saved.result.ok);
        QVERIFY2(saved.backup.ok, qPrintable(saved.backup.error));
        // The version just made is the newest, and it is there.
        QCOMPARE(readAll(Backups::versions(path).value(0).copyPath), "v" + QByteArray::number(i));
    }

    QStringList expected;
    for (qsizetype i = seconds.size() - 1; i >= 0; --i)
        expected << QStringLiteral("v%1").arg(i);
    for (int e = earlier - 1; e >= 0; --e)
        expected << QStringLiteral("earlier %1").arg(e);
    QCOMPARE(contentsOf(Backups::versions(path)), expected.mid(0, Backups::KeptPerPage));
}

// Pages of one name in two folders each keep their own twenty.
void BackupsTest::sameNameInTwoFoldersIsKeptApart()
{
    QVERIFY(QDir().mkpath(page(QStringLiteral("home"))));
    QVERIFY(QDir().mkpath(page(QStringLiteral("usb"))));
    const QString home = page(QStringLiteral("home/May.cbk"));
    const QString usb = page(QStringLiteral("usb/May.cbk"));
    QVERIFY(SafeFile::write(usb, "usb 0"));
    QVERIFY(Backups::replace(usb, saving(usb, "usb 1"), Noon).backup.ok);
    QVERIFY(SafeFile::write(home, "home 0"));
    for (int i = 1; i <= 25; ++i)
        QVERIFY(Backups::replace(home, saving(home, "home " + QByteArray::number(i)), Noon).backup.ok);

    const QList<Backups::Version> ofUsb = Backups::versions(usb);
    QCOMPARE(contentsOf(ofUsb), QStringList{QStringLiteral("usb 0")});
    QCOMPARE(ofUsb[0].pagePath, usb);
    const QList<Backups::Version> ofHome = Backups::versions(home);
    QCOMPARE(ofHome.size(), Backups::KeptPerPage);
    QCOMPARE(readAll(ofHome.first().copyPath), QByteArray("home 24"));
    for (const Backups::Version &v : ofHome) {
        QCOMPARE(v.pagePath, home);
        QCOMPARE(v.pageName, QStringLiteral("May.cbk"));
    }
    // All of them, newest first.
    const QList<Backups::Version> all = Backups::list();
    QCOMPARE(all.size(), Backups::KeptPerPage + 1);
    QCOMPARE(all.first().pagePath, home);
    QCOMPARE(all.last().pagePath, usb);
}

// Card numbers in plain text must not outlive the file's encryption: what
// is replaced is looked at, not only its name.
void BackupsTest::cardDataIsNeverCopied_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("copied");
    QByteArray encrypted(Cipher::Magic.data(), Cipher::MagicSize);
    encrypted += QByteArray(300, '\x5a');
    QTest::newRow("a card-safe page named as a register page") << "May.cbk" << pageOf(160) << false;
    QTest::newRow("a card-safe page with no extension") << "cards" << pageOf(160) << false;
    QTest::newRow("an encrypted file named as a register page") << "May.cbk" << encrypted << false;
    QTest::newRow("a register page named .ccf") << "cards.ccf" << pageOf(225) << false;
    QTest::newRow("a text file named .CCF") << "CARDS.CCF" << QByteArray("Visa 4111\n") << false;
    QTest::newRow("a register page") << "May.cbk" << pageOf(225) << true;
    QTest::newRow("a calibration file") << "laser.cal" << pageOf(1) << true;
    QTest::newRow("a text file") << "notes.txt" << QByteArray("Visa 4111\n") << true;
}

void BackupsTest::cardDataIsNeverCopied()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, copied);
    const QString path = page(name);
    QVERIFY(SafeFile::write(path, content));
    const Backups::Saved saved = Backups::replace(path, saving(path, pageOf(225)), Noon);
    QVERIFY(saved.result.ok);
    QVERIFY(saved.backup.ok);
    QCOMPARE(readAll(path), pageOf(225));
    QCOMPARE(contentsOf(Backups::versions(path)), copied ? QStringList{QString::fromUtf8(content)} : QStringList());
    if (!copied)
        QCOMPARE(QDir(Backups::folder()).entryList({QStringLiteral("*.bak")}, QDir::Files | QDir::Hidden),
                 QStringList());
}

// Nothing was replaced, so there is no earlier version to keep: the copy
// made before the save goes again and pushes out nothing.
void BackupsTest::failedSaveLeavesNoCopy()
{
    const QString path = page(QStringLiteral("Old.cbk"));
    QVERIFY(SafeFile::write(path, "kept"));
    QVERIFY(Backups::replace(path, saving(path, "second"), Noon).result.ok);
    const Backups::Saved saved = Backups::replace(
        path, [] { return Result::failure(QStringLiteral("disk full")); }, Noon.addSecs(1));
    QVERIFY(!saved.result.ok);
    QCOMPARE(saved.result.error, QStringLiteral("disk full"));
    const QList<Backups::Version> versions = Backups::versions(path);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readAll(versions[0].copyPath), QByteArray("kept"));
}

void BackupsTest::failedCopyStillSaves_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("read-only backups folder") << "read-only folder" << "read-only";
    QTest::newRow("a file where the folder goes") << "file for folder" << "backups";
    QTest::newRow("the page is a named pipe") << "pipe" << "not a regular file";
    QTest::newRow("the page is unreadable") << "unreadable" << "not readable";
    QTest::newRow("the backups folder is a symbolic link") << "linked folder" << "symbolic link";
    QTest::newRow("another user's backups folder") << "foreign folder" << "belongs to another user";
    QTest::newRow("a full disk") << "full disk" << "the disk is full";
    // clang-format on
}

void BackupsTest::failedCopyStillSaves()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if ((kind == u"foreign folder" || kind == u"full disk") && ::geteuid() != 0)
        QSKIP("giving a folder to another user, or mounting a small disk, needs root");
    QString path = page(QStringLiteral("Currentpage.cbk"));
    QVERIFY(SafeFile::write(path, kind == u"full disk" ? QByteArray(32 * 1024, 'p') : QByteArray("old page")));
    const QString elsewhere = page(QStringLiteral("elsewhere"));
    const auto unmount = qScopeGuard([&kind] {
        if (kind == u"full disk")
            QProcess::execute(QStringLiteral("umount"), {Backups::folder()});
    });
    if (kind == u"linked folder") {
        // Another user's folder, say: nothing of the page may go there.
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(QFileInfo(Backups::folder()).absolutePath()));
        QVERIFY(QFile::link(elsewhere, Backups::folder()));
    } else if (kind == u"foreign folder") {
        QVERIFY(Backups::makeFolder().ok);
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QCOMPARE(::chown(QFile::encodeName(Backups::folder()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    } else if (kind == u"full disk") {
        QVERIFY(Backups::makeFolder().ok);
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=16k,mode=0700"), QStringLiteral("tmpfs"), Backups::folder()})
            != 0)
            QSKIP("could not mount a small file system here");
    } else if (kind == u"read-only folder") {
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
    const Backups::Saved saved = Backups::replace(
        path,
        [&] {
            saveRan = true;
            return kind == u"pipe" ? Result::success() : SafeFile::write(path, "new page");
        },
        Noon);
    QVERIFY(saveRan);
    QVERIFY2(saved.result.ok, qPrintable(saved.result.error));
    QVERIFY(!saved.backup.ok);
    QVERIFY2(saved.backup.error.contains(reason), qPrintable(saved.backup.error));
    if (kind == u"unreadable") // it keeps its bits; for us to look
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    if (kind != u"pipe")
        QCOMPARE(readAll(path), QByteArray("new page"));
    if (kind != u"file for folder" && kind != u"foreign folder")
        QVERIFY(Backups::versions(path).isEmpty());
    if (kind == u"linked folder")
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    if (kind == u"foreign folder" || kind == u"full disk")
        QCOMPARE(QDir(Backups::folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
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
    const QList<Backups::Version> versions = Backups::versions(link);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(readAll(versions[0].copyPath), QByteArray("through the link"));
    QVERIFY(!QFileInfo(versions[0].copyPath).isSymLink());
    QCOMPARE(versions[0].pagePath, link);
    QCOMPARE(readAll(target), QByteArray("new"));
}

// Two pages of one name in two folders, each with its twenty versions; the
// record of whose they are is damaged. A save keeps its earlier version,
// but with the record unread nothing tells the copies apart: none is
// removed, and the record is not written over.
void BackupsTest::aDamagedRecordRemovesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("cut short")              << "cut"        << "damaged";
    QTest::newRow("emptied")                << "empty"      << "damaged";
    QTest::newRow("a list, not a record")   << "array"      << "damaged";
    QTest::newRow("a page that is no text") << "number"     << "damaged";
    QTest::newRow("a symbolic link")        << "link"       << "symbolic link";
    QTest::newRow("unreadable")             << "unreadable" << "not readable";
    // clang-format on
}

void BackupsTest::aDamagedRecordRemovesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkpath(page(QStringLiteral("home"))));
    QVERIFY(QDir().mkpath(page(QStringLiteral("usb"))));
    const QString home = page(QStringLiteral("home/May.cbk"));
    const QString usb = page(QStringLiteral("usb/May.cbk"));
    QVERIFY(SafeFile::write(home, "home"));
    // Their copies, numbered in turns, and the record that says whose.
    QVERIFY(Backups::makeFolder().ok);
    QJsonObject pages;
    for (int n = 1; n <= 2 * Backups::KeptPerPage; ++n) {
        const QString name = QStringLiteral("May.cbk.2025-03-14_12-00-05.%1.bak").arg(n);
        QFile copy(QDir(Backups::folder()).filePath(name));
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(QByteArray::number(n)) > 0);
        pages.insert(name, n % 2 ? home : usb);
    }
    const QString record = QDir(Backups::folder()).filePath(QStringLiteral("versions.json"));
    QByteArray whole = QJsonDocument(pages).toJson();
    QVERIFY(SafeFile::write(record, whole));
    QCOMPARE(Backups::versions(usb).size(), Backups::KeptPerPage);
    const QString target = page(QStringLiteral("notes.txt"));
    if (kind == u"cut") {
        whole.truncate(whole.size() / 2);
    } else if (kind == u"empty") {
        whole.clear();
    } else if (kind == u"array") {
        whole = "[\"May.cbk\"]";
    } else if (kind == u"number") {
        whole.replace("\"" + home.toUtf8() + "\"", "12");
    } else if (kind == u"link") {
        QVERIFY(SafeFile::write(target, whole));
        QVERIFY(QFile::remove(record));
        QVERIFY(QFile::link(target, record));
    }
    QVERIFY(kind == u"link" || SafeFile::write(record, whole));
    if (kind == u"unreadable")
        QVERIFY(QFile::setPermissions(record, QFile::WriteOwner));
    const QByteArray before = readAll(kind == u"link" ? target : record);
    const int copies = int(Backups::list().size());
    QCOMPARE(copies, 2 * Backups::KeptPerPage);

    const Backups::Saved saved = Backups::replace(home, saving(home, "new"), Noon.addSecs(1));
    QVERIFY(saved.result.ok);
    QVERIFY(saved.backup.ok); // the earlier version is kept
    QVERIFY(!saved.record.ok);
    QVERIFY2(saved.record.error.contains(QStringLiteral("versions.json")), qPrintable(saved.record.error));
    QVERIFY2(saved.record.error.contains(reason), qPrintable(saved.record.error));
    QCOMPARE(Backups::list().size(), copies + 1);
    QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readAll(kind == u"link" ? target : record), before);
    QCOMPARE(QFileInfo(record).isSymLink(), kind == u"link");
}

// With no record at all (removed, say, after it was damaged), the numbered
// copies made before say only their file name: another page's of the same
// name is never removed. The new record names the copies made from now on,
// and only those are kept to the newest twenty.
void BackupsTest::aLostRecordRemovesOnlyWhatItKnows()
{
    QVERIFY(QDir().mkpath(page(QStringLiteral("home"))));
    QVERIFY(QDir().mkpath(page(QStringLiteral("usb"))));
    const QString home = page(QStringLiteral("home/May.cbk"));
    const QString usb = page(QStringLiteral("usb/May.cbk"));
    QVERIFY(SafeFile::write(usb, "usb 0"));
    QVERIFY(Backups::replace(usb, saving(usb, "usb 1"), Noon).backup.ok);
    QVERIFY(SafeFile::write(home, "home 0"));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(Backups::replace(home, saving(home, "home " + QByteArray::number(i)), Noon).backup.ok);
    QVERIFY(QFile::remove(QDir(Backups::folder()).filePath(QStringLiteral("versions.json"))));

    for (int i = 6; i <= 30; ++i) {
        const Backups::Saved saved = Backups::replace(home, saving(home, "home " + QByteArray::number(i)), Noon);
        QVERIFY2(saved.record.ok, qPrintable(saved.record.error));
    }
    QStringList all = contentsOf(Backups::list());
    // The newest twenty of home's, then the six copies nobody can tell apart.
    QStringList expected;
    for (int i = 29; i >= 10; --i)
        expected << QStringLiteral("home %1").arg(i);
    expected << QStringLiteral("home 4") << QStringLiteral("home 3") << QStringLiteral("home 2")
             << QStringLiteral("home 1") << QStringLiteral("home 0") << QStringLiteral("usb 0");
    QCOMPARE(all, expected);
}

QTEST_GUILESS_MAIN(BackupsTest)
#include "tst_backups.moc"
