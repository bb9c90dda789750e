// A page file changed on disk while it is open: two computers (two page
// stores) with one folder, each noting what it read or wrote, looking again
// and deciding what to ask; the versions not kept go into the earlier
// versions.
#include "platform/logic/backups.h"
#include "platform/logic/filestamp.h"
#include "platform/logic/safefile.h"
#include "register/logic/linemap.h"
#include "register/logic/pageondisk.h"
#include "register/logic/registerfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Question = PageOnDisk::Question;
Q_DECLARE_METATYPE(PageOnDisk::Question)

namespace {

const QDateTime Noon(QDate(2026, 12, 14), QTime(12, 0));

RegisterFile::Texts page(const QString &description)
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("1000");
    texts[LineMap::cell(1, LineMap::Description)] = description;
    return texts;
}

QByteArray bytes(const RegisterFile::Texts &texts)
{
    return RegisterFile::toStore(texts, {}).contents();
}

// One computer's register: the page it holds and what it knows of the file.
struct Computer {
    QString path;
    RegisterFile::Texts onScreen;
    PageOnDisk disk;

    void open()
    {
        const PageOnDisk::Read read = PageOnDisk::load(path);
        QVERIFY(read.page.result.ok);
        onScreen = read.page.texts;
        disk.setFile(path, read.stamp);
    }
    void save(const QString &description)
    {
        onScreen = page(description);
        QVERIFY(RegisterFile::save(path, onScreen).result.ok);
        disk.setFile(path, PageOnDisk::afterWriting(path, bytes(onScreen)));
    }
};

} // namespace

class PageOnDiskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void aSaveFromTheOtherSideIsFound();
    void whatIsAsked_data();
    void whatIsAsked();
    void theSameBytesAreNoChange();
    void aFileThatWentIsNoChangeUntilItComesBack();
    void aNewPageMeetsAFileMadeElsewhere();
    void aFileChangedRightAfterTheSave();
    void theVersionNotKeptIsKept();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    Computer m_desktop, m_laptop;
};

void PageOnDiskTest::init()
{
    QDir(Backups::folder()).removeRecursively();
    m_folder = std::make_unique<QTemporaryDir>();
    const QString path = m_folder->filePath(QStringLiteral("Currentpage.cbk"));
    QVERIFY(RegisterFile::save(path, page(QStringLiteral("first"))).result.ok);
    m_desktop = {path, {}, {}};
    m_laptop = {path, {}, {}};
    m_desktop.open();
    m_laptop.open();
}

// Each computer sees the other's save, and never its own.
void PageOnDiskTest::aSaveFromTheOtherSideIsFound()
{
    QVERIFY(!m_desktop.disk.look().changed);
    m_laptop.save(QStringLiteral("laptop"));
    QVERIFY(!m_laptop.disk.look().changed);
    const PageOnDisk::Look look = m_desktop.disk.look();
    QVERIFY(look.changed);
    QCOMPARE(look.disk.digest, FileStamp::digestOf(bytes(page(QStringLiteral("laptop")))));

    // The desktop loads it; then the laptop sees the desktop's next save.
    m_desktop.open();
    QVERIFY(!m_desktop.disk.look().changed);
    m_desktop.save(QStringLiteral("desktop"));
    QVERIFY(!m_desktop.disk.look().changed);
    QVERIFY(m_laptop.disk.look().changed);
}

void PageOnDiskTest::whatIsAsked_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QString>("answer"); // what the user said to the first question
    QTest::addColumn<Question>("first");
    QTest::addColumn<Question>("noticedAgain");
    QTest::addColumn<Question>("beforeSave");
    // clang-format off
    QTest::newRow("no edits, not asked yet")   << false << "" << Question::LoadNewVersion << Question::LoadNewVersion << Question::LoadNewVersion;
    QTest::newRow("no edits, No")              << false << "no" << Question::LoadNewVersion << Question::None << Question::LoadNewVersion;
    QTest::newRow("edits, not asked yet")      << true << "" << Question::KeepOrLoad << Question::KeepOrLoad << Question::KeepOrLoad;
    QTest::newRow("edits, Keep Mine")          << true << "keep" << Question::KeepOrLoad << Question::None << Question::None;
    QTest::newRow("edits, compared and merged") << true << "merge" << Question::KeepOrLoad << Question::None << Question::None;
    // clang-format on
}

// Each version on disk is asked about once; a save asks unless the user
// chose the page on screen over that very version.
void PageOnDiskTest::whatIsAsked()
{
    QFETCH(bool, unsaved);
    QFETCH(QString, answer);
    QFETCH(Question, first);
    QFETCH(Question, noticedAgain);
    QFETCH(Question, beforeSave);
    m_laptop.save(QStringLiteral("laptop"));
    PageOnDisk::Look look = m_desktop.disk.look();
    QCOMPARE(m_desktop.disk.noticed(look, unsaved), first);
    if (answer == u"no")
        m_desktop.disk.asked(look.disk);
    else if (answer == u"keep")
        m_desktop.disk.keptMine(look.disk);
    else if (answer == u"merge")
        m_desktop.disk.merged(look.disk);
    look = m_desktop.disk.look();
    QCOMPARE(m_desktop.disk.noticed(look, unsaved), noticedAgain);
    QCOMPARE(m_desktop.disk.beforeSave(look, unsaved), beforeSave);

    // Another save on the laptop is another change: asked about anew.
    m_laptop.save(QStringLiteral("laptop again"));
    look = m_desktop.disk.look();
    QCOMPARE(m_desktop.disk.noticed(look, unsaved), first);
    QCOMPARE(m_desktop.disk.beforeSave(look, unsaved), first);
}

// A sync tool that writes the same page back (a new file, a new time) or a
// touch changes nothing that matters.
void PageOnDiskTest::theSameBytesAreNoChange()
{
    QVERIFY(SafeFile::write(m_desktop.path, bytes(page(QStringLiteral("first")))));
    QFile touched(m_desktop.path);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(Noon, QFileDevice::FileModificationTime));
    touched.close();
    QVERIFY(!FileStamp::identify(m_desktop.path).sameIdentity(m_desktop.disk.stamp()));
    QVERIFY(!m_desktop.disk.look().changed);
    // Taken as the page's own from then on.
    QVERIFY(FileStamp::identify(m_desktop.path).sameIdentity(m_desktop.disk.stamp()));
}

void PageOnDiskTest::aFileThatWentIsNoChangeUntilItComesBack()
{
    QVERIFY(QFile::remove(m_desktop.path));
    QVERIFY(!m_desktop.disk.look().changed);
    QVERIFY(RegisterFile::save(m_desktop.path, page(QStringLiteral("back"))).result.ok);
    QVERIFY(m_desktop.disk.look().changed);
}

// A new page on screen stands for a file that is not there yet; another
// computer's save of that name is a change.
void PageOnDiskTest::aNewPageMeetsAFileMadeElsewhere()
{
    const QString path = m_folder->filePath(QStringLiteral("OldPage1.cbk"));
    PageOnDisk disk;
    disk.setFile(path, PageOnDisk::now(path));
    QVERIFY(!disk.stamp().exists);
    QVERIFY(!disk.look().changed);
    QVERIFY(RegisterFile::save(path, page(QStringLiteral("laptop's"))).result.ok);
    QCOMPARE(disk.noticed(disk.look(), true), Question::KeepOrLoad);
}

// A file that holds something else than was just written (the other
// computer's save came in between) is a change at the next look.
void PageOnDiskTest::aFileChangedRightAfterTheSave()
{
    QVERIFY(RegisterFile::save(m_desktop.path, page(QStringLiteral("laptop"))).result.ok);
    m_desktop.disk.setFile(m_desktop.path,
                           PageOnDisk::afterWriting(m_desktop.path, bytes(page(QStringLiteral("desktop")))));
    QVERIFY(m_desktop.disk.look().changed);
}

// "Keep Mine" keeps theirs, "Load Theirs" keeps mine, and a merged conflict
// copy goes too: each as an earlier version of the page, named after it.
void PageOnDiskTest::theVersionNotKeptIsKept()
{
    m_laptop.save(QStringLiteral("laptop"));
    const Backups::Copied theirs = Backups::keepVersion(m_desktop.path, QString(), Noon);
    QVERIFY2(theirs.result.ok, qPrintable(theirs.result.error));
    QVERIFY(theirs.record.ok);
    const Backups::Copied mine = Backups::keepContent(m_desktop.path, bytes(page(QStringLiteral("desktop"))), Noon);
    QVERIFY(mine.result.ok);
    const QString copy = m_folder->filePath(QStringLiteral("Currentpage.sync-conflict-20261214-101500-ABCDEF7.cbk"));
    QVERIFY(RegisterFile::save(copy, page(QStringLiteral("conflict"))).result.ok);
    const Backups::Copied conflict = Backups::keepVersion(copy, m_desktop.path, Noon);
    QVERIFY(conflict.result.ok);

    const QList<Backups::Version> versions = Backups::versions(m_desktop.path);
    QCOMPARE(versions.size(), 4); // the laptop's save kept the first page too
    QStringList held;
    for (const Backups::Version &v : versions) {
        QCOMPARE(v.pageName, QStringLiteral("Currentpage.cbk"));
        QCOMPARE(v.pagePath, QDir::cleanPath(m_desktop.path));
        held << RegisterFile::load(v.copyPath).texts[LineMap::cell(1, LineMap::Description)];
    }
    QCOMPARE(held,
             (QStringList{QStringLiteral("conflict"), QStringLiteral("desktop"), QStringLiteral("laptop"),
                          QStringLiteral("first")}));
    QVERIFY(QFile::exists(copy)); // moving it is the register's, once merged
}

QTEST_GUILESS_MAIN(PageOnDiskTest)
#include "tst_pageondisk.moc"
