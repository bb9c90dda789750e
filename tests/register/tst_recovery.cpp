// Recovery copies of pages with unsaved changes: when they are written,
// where, by whom they may be read, and when they go.
#include "platform/logic/backups.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"
#include "register/logic/pageversions.h"
#include "register/logic/recovery.h"
#include "register/logic/registerfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using LineMap::cell;

// Tests the unsaved-changes copies that RecoveryKeeper writes through Recovery into
// Backups::folder(). Each test drives a PageModel and a keeper directly, without any window.
class RecoveryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void aChangeIsKeptWithinASecond();
    void theCopyIsTheUsersAlone();
    void anEarlierRunsCopyIsNeverWrittenOver();
    void pagesOfOneNameInTwoFoldersKeepTwoCopies();
    void aSavedPageLosesItsCopy();
    void anotherPageFlushesTheCopyOfTheOneBefore();
    void aFailedCopyIsSaidOnce();
    void aFailedCopyIsSaidOncePerCause();
    void anotherUsersFolderIsNotRead_data();
    void anotherUsersFolderIsNotRead();
    void listIsNewestFirstAndSkipsWhatIsNoCopy();
    void lastBalance_data();
    void lastBalance();

private:
    // The copies live here, not beside the pages.
    QString folder() const { return Backups::folder(); }
    // Lists only the copy files, the ones ending in .unsaved, by name, so a test can count how
    // many copies were written.
    QStringList copyFiles() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.unsaved")}, QDir::Files, QDir::Name);
    }
    // One temporary folder for the whole test object. Its file paths serve as page paths, and most
    // tests never create the pages themselves.
    QTemporaryDir m_pages;
};

void RecoveryTest::init()
{
    // Removing the folder means each test counts only its own copies. It also removes the blockers
    // and permission changes that earlier tests made.
    QDir(folder()).removeRecursively();
}

void RecoveryTest::aChangeIsKeptWithinASecond()
{
    PageModel page;
    RecoveryKeeper keeper(page);
    const QString pagePath = m_pages.filePath(QStringLiteral("Currentpage.cbk"));
    // The keeper writes copies only for a page that has been set and marked unsaved.
    keeper.setPage(pagePath);
    keeper.setUnsaved(true);
    page.edit(cell(1, LineMap::Payment), QStringLiteral("120"));
    // changed() only schedules a write. The copy appears later, from the event loop that
    // QTRY_COMPARE runs while it waits.
    keeper.changed();
    QVERIFY(copyFiles().isEmpty()); // never on the change's own path
    QTRY_COMPARE(copyFiles().size(), 1);
    const Recovery::Read read = Recovery::read(keeper.copyPath());
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    QCOMPARE(read.copy.pagePath, pagePath);
    QCOMPARE(read.copy.texts[cell(1, LineMap::Payment)], QStringLiteral("120"));
    // The copy holds the page's derived texts too. With no opening balance, a payment of 120
    // leaves a balance of -120.
    QCOMPARE(read.copy.texts[cell(1, LineMap::Balance)], QStringLiteral("-120"));
    // The copy's name begins with the page's file name followed by a dot and ends in .unsaved. In
    // between comes the time it was written, as listIsNewestFirstAndSkipsWhatIsNoCopy shows.
    QVERIFY(QFileInfo(keeper.copyPath()).fileName().startsWith(QStringLiteral("Currentpage.cbk.")));
    QVERIFY(keeper.copyPath().endsWith(QStringLiteral(".unsaved")));

    // Later changes go into the same copy.
    page.edit(cell(2, LineMap::Payment), QStringLiteral("5"));
    keeper.changed();
    // flush() writes a pending change at once, without waiting for the timer.
    keeper.flush();
    // Later writes go into the keeper's existing copy instead of creating new files.
    QCOMPARE(copyFiles().size(), 1);
    QCOMPARE(Recovery::read(keeper.copyPath()).copy.texts[cell(2, LineMap::Payment)], QStringLiteral("5"));
}

void RecoveryTest::theCopyIsTheUsersAlone()
{
    PageModel page;
    RecoveryKeeper keeper(page);
    keeper.setPage(m_pages.filePath(QStringLiteral("a.cbk")));
    keeper.setUnsaved(true);
    // Once the page is marked unsaved, flush() writes a copy even when nothing was edited.
    keeper.flush();
    // Only the owner may read or write the copy. Qt's ReadUser and WriteUser flags mirror the
    // owner's flags for the user who runs the test.
    QCOMPARE(QFileInfo(keeper.copyPath()).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

void RecoveryTest::anEarlierRunsCopyIsNeverWrittenOver()
{
    const QString pagePath = m_pages.filePath(QStringLiteral("Currentpage.cbk"));
    PageModel earlier;
    earlier.edit(4, QStringLiteral("typed before the crash"));
    // Passing an empty first argument writes a new copy, the way an earlier run would have left
    // one behind. The copy's path is returned.
    const Recovery::Written left = Recovery::write({}, pagePath, earlier.texts(), earlier.marks());
    QVERIFY(left.result.ok);
    const QByteArray before = [&] {
        QFile f(left.path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    PageModel page;
    RecoveryKeeper keeper(page);
    keeper.setPage(pagePath);
    keeper.setUnsaved(true);
    page.edit(4, QStringLiteral("typed after the restart"));
    keeper.flush();
    // The keeper starts its own copy for the same page rather than reusing the copy that is
    // already there.
    QCOMPARE(copyFiles().size(), 2);
    QVERIFY(keeper.copyPath() != left.path);
    QFile f(left.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // isOwnCopy tells the keeper's own copy apart from the earlier run's copy of the same page.
    QVERIFY(keeper.isOwnCopy(keeper.copyPath()));
    QVERIFY(!keeper.isOwnCopy(left.path));
}

void RecoveryTest::pagesOfOneNameInTwoFoldersKeepTwoCopies()
{
    QDir(m_pages.path()).mkdir(QStringLiteral("other"));
    const QString first = m_pages.filePath(QStringLiteral("Currentpage.cbk"));
    const QString second = m_pages.filePath(QStringLiteral("other/Currentpage.cbk"));
    PageModel page;
    RecoveryKeeper keeper(page);
    keeper.setPage(first);
    keeper.setUnsaved(true);
    keeper.flush();
    keeper.setPage(second);
    keeper.setUnsaved(true);
    keeper.flush();
    // Each copy records the full path of its page, so same-named pages in different folders do not
    // share a copy.
    const QList<Recovery::Copy> copies = Recovery::list();
    QCOMPARE(copies.size(), 2);
    QStringList pages{copies[0].pagePath, copies[1].pagePath};
    // Sorting makes the check independent of the order in which list() returns the copies.
    pages.sort();
    QCOMPARE(pages, (QStringList{first, second}));
}

void RecoveryTest::aSavedPageLosesItsCopy()
{
    PageModel page;
    RecoveryKeeper keeper(page);
    keeper.setPage(m_pages.filePath(QStringLiteral("a.cbk")));
    keeper.setUnsaved(true);
    keeper.flush();
    QCOMPARE(copyFiles().size(), 1);
    // Marking the page saved deletes its copy at once and clears copyPath().
    keeper.setUnsaved(false);
    QVERIFY(copyFiles().isEmpty());
    QVERIFY(keeper.copyPath().isEmpty());
    // Nothing unsaved: nothing is written, also when asked.
    keeper.changed();
    // Neither a change nor a flush writes anything while the page is not unsaved.
    keeper.flush();
    QVERIFY(copyFiles().isEmpty());
}

void RecoveryTest::anotherPageFlushesTheCopyOfTheOneBefore()
{
    PageModel page;
    RecoveryKeeper keeper(page);
    const QString first = m_pages.filePath(QStringLiteral("a.cbk"));
    keeper.setPage(first);
    keeper.setUnsaved(true);
    page.edit(4, QStringLiteral("unsaved"));
    keeper.changed();
    // Switching pages while page a's change is still waiting writes page a's copy immediately, so
    // that change is not lost.
    keeper.setPage(m_pages.filePath(QStringLiteral("b.cbk"))); // before its timer ran
    const QList<Recovery::Copy> copies = Recovery::list();
    // The only copy is page a's. Page b gets none because it has not been marked unsaved.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().pagePath, first);
    QCOMPARE(copies.first().texts[4], QStringLiteral("unsaved"));
}

void RecoveryTest::aFailedCopyIsSaidOnce()
{
    // A file where the folder should be: no copy can be made.
    QDir().mkpath(QFileInfo(folder()).absolutePath());
    // An empty file takes the folder's path, so no copy can be made there.
    QFile blocker(folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The blocker is removed even if a check fails, so later tests can create the folder again.
    const auto restore = qScopeGuard([&] { QFile::remove(folder()); });
    PageModel page;
    RecoveryKeeper keeper(page);
    QSignalSpy failed(&keeper, &RecoveryKeeper::copyFailed);
    keeper.setPage(m_pages.filePath(QStringLiteral("a.cbk")));
    keeper.setUnsaved(true);
    keeper.flush();
    keeper.changed();
    keeper.flush();
    // Two failed flushes raise copyFailed only once. The signal carries a Result whose error text
    // is not empty.
    QCOMPARE(failed.size(), 1);
    QVERIFY(!failed.first().first().value<Result>().error.isEmpty());
}

// A read-only folder stops every copy, whatever its page and name: said
// once, not again after every pause in typing; said again should it come
// back after a copy was written.
void RecoveryTest::aFailedCopyIsSaidOncePerCause()
{
    QVERIFY(Backups::makeFolder().ok);
    // Sets the folder to read and search for the owner only, with write permission added when yes
    // is true.
    const auto writable = [this](bool yes) {
        return QFile::setPermissions(
            folder(), QFile::ReadOwner | QFile::ExeOwner | (yes ? QFile::WriteOwner : QFile::Permissions()));
    };
    const auto restore = qScopeGuard([&] { writable(true); });
    QVERIFY(writable(false));
    PageModel page;
    RecoveryKeeper keeper(page);
    QSignalSpy failed(&keeper, &RecoveryKeeper::copyFailed);
    // Three pages, each flushed twice and changed once: six failed writes with the same cause.
    for (const char *name : {"a.cbk", "b.cbk", "c.cbk"}) {
        keeper.setPage(m_pages.filePath(QString::fromLatin1(name)));
        keeper.setUnsaved(true);
        keeper.flush();
        page.edit(cell(1, LineMap::Payment), QString::fromLatin1(name));
        keeper.changed();
        keeper.flush();
    }
    // Only one signal is raised, and its error says why: the folder is read-only.
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().first().value<Result>().error.contains(QStringLiteral("read-only")),
             qPrintable(failed.first().first().value<Result>().error));
    QVERIFY(writable(true));
    keeper.changed();
    keeper.flush();
    // With the folder writable again, the pending change of the last page, c.cbk, is written as
    // the one copy.
    QCOMPARE(copyFiles().size(), 1);
    // Because a copy has now succeeded, the next failure counts as new.
    QVERIFY(writable(false));
    keeper.setPage(m_pages.filePath(QStringLiteral("d.cbk")));
    keeper.setUnsaved(true);
    keeper.flush();
    // Page d's failure is reported again, as a second signal.
    QCOMPARE(failed.size(), 2);
}

// What another user could put in the folder is never offered: not when the
// folder is a link (to anywhere), not when it is another user's.
void RecoveryTest::anotherUsersFolderIsNotRead_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a symbolic link to another folder") << true;
    QTest::newRow("another user's folder") << false;
}

void RecoveryTest::anotherUsersFolderIsNotRead()
{
    QFETCH(bool, link);
    // The owner of a folder can be changed only by the root user, so this row is skipped for
    // anyone else.
    if (!link && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    // A page saved twice (an earlier version) and a copy of unsaved changes,
    // as another user would plant them.
    QTemporaryDir pages;
    // The page file itself is written in a separate temporary folder.
    const QString pagePath = pages.filePath(QStringLiteral("Currentpage.cbk"));
    PageModel page;
    QVERIFY(RegisterFile::save(pagePath, page.texts()).result.ok);
    QVERIFY(RegisterFile::save(pagePath, page.texts()).result.ok);
    QVERIFY(Recovery::write({}, pagePath, page.texts(), page.marks()).result.ok);
    // The two saves leave two entries in PageVersions' list, while the one copy shows in
    // Recovery's list. Both lists are read from the backups folder.
    QCOMPARE(PageVersions::list().size(), 2);
    QCOMPARE(Recovery::list().size(), 1);
    QTemporaryDir elsewhere;
    // Removes the link, or gives the folder back to the effective user and group, so the next
    // test's init can clear the folder.
    const auto restore = qScopeGuard([&] {
        if (QFileInfo(folder()).isSymLink())
            QFile::remove(folder());
        else
            QCOMPARE(::chown(QFile::encodeName(folder()).constData(), ::geteuid(), ::getegid()), 0);
    });
    // The real folder is moved elsewhere, and a symbolic link at its old path points to it.
    if (link) {
        const QString theirs = elsewhere.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().rename(folder(), theirs));
        QVERIFY(QFile::link(theirs, folder()));
    } else {
        // The account named "nobody" is looked up by name, and the test fails if it does not
        // exist.
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QCOMPARE(::chown(QFile::encodeName(folder()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // The files are still there, but once the folder is not the user's own, none of the three
    // lists reads any of them.
    QVERIFY(!Backups::isOwnFolder());
    QVERIFY(Backups::list().isEmpty());
    QVERIFY(Recovery::list().isEmpty());
    QVERIFY(PageVersions::list().isEmpty());
}

void RecoveryTest::listIsNewestFirstAndSkipsWhatIsNoCopy()
{
    PageModel page;
    // Passing explicit times makes the order and the file names predictable.
    const QDateTime noon(QDate(2026, 12, 13), QTime(12, 0));
    QVERIFY(
        Recovery::write({}, m_pages.filePath(QStringLiteral("old.cbk")), page.texts(), page.marks(), noon).result.ok);
    QVERIFY(
        Recovery::write({}, m_pages.filePath(QStringLiteral("new.cbk")), page.texts(), page.marks(), noon.addSecs(60))
            .result.ok);
    // A file with the right suffix but no copy's content must be skipped, not listed and not
    // treated as a failure.
    QFile stray(QDir(folder()).filePath(QStringLiteral("stray.unsaved")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("{}");
    stray.close();
    const QList<Recovery::Copy> copies = Recovery::list();
    // Two copies, newest first: new.cbk, written a minute after noon.
    QCOMPARE(copies.size(), 2);
    QCOMPARE(QFileInfo(copies[0].pagePath).fileName(), QStringLiteral("new.cbk"));
    QCOMPARE(copies[0].written, noon.addSecs(60));
    // The time in the name is taken from the written time, so noon on 13 December 2026 gives
    // "2026-12-13_12-00-00".
    QVERIFY(QFileInfo(copies[1].path).fileName().startsWith(QStringLiteral("old.cbk.2026-12-13_12-00-00")));
}

void RecoveryTest::lastBalance_data()
{
    QTest::addColumn<QList<int>>("filledLines");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty page") << QList<int>{} << "";
    QTest::newRow("opening balance only") << QList<int>{0} << "600";
    QTest::newRow("lines 1 to 3") << QList<int>{0, 1, 2, 3} << "575.5";
    QTest::newRow("a gap: the lowest balance") << QList<int>{0, 1, 7} << "575.5";
    QTest::newRow("full page") << QList<int>{0, 31} << "575.5";
}

void RecoveryTest::lastBalance()
{
    QFETCH(QList<int>, filledLines);
    QFETCH(QString, expected);
    RegisterFile::Texts texts;
    for (int line : filledLines) {
        if (line == 0)
            texts[LineMap::OpeningBalance] = QStringLiteral("600");
        else
            texts[cell(line, LineMap::Balance)] = line == filledLines.last() ? QStringLiteral("575.5")
                                                                             : QStringLiteral("1");
    }
    QCOMPARE(Recovery::lastBalance(texts), expected);
}

QTEST_GUILESS_MAIN(RecoveryTest)
#include "tst_recovery.moc"
