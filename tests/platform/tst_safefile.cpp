// Replacing a file keeps what makes it that file: its owner, group and mode
// bits, and its other names (a file with hard links is not replaced). The
// temporary files of a save are private and named as the program's own, and
// those a killed copy left behind are removed by the next save in their
// folder. Links in shared folders are followed only as the kernel's
// protection would follow them, and no write that fell short replaces a
// file.
#include "platform/logic/safefile.h"
#include "support/hostilefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The program's temporary files: ".<name>.vantrel-XXXXXX.tmp".
const QRegularExpression TemporaryName(QStringLiteral("^\\..+\\.vantrel-[A-Za-z0-9]{6}\\.tmp$"));

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Moves a file's times into the past, as if it were left there long ago.
bool age(const QString &path, int seconds)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

uid_t nobodyUid()
{
    const passwd *user = ::getpwnam("nobody");
    return user ? user->pw_uid : uid_t(-1);
}

gid_t nogroupGid()
{
    const group *g = ::getgrnam("nogroup");
    return g ? g->gr_gid : gid_t(-1);
}

// Started as a process of its own by the test: begins to replace the file,
// writes part of it, says so, and waits to be killed.
int writeAndWait(const QString &path)
{
    SafeFile::Writer writer;
    if (!writer.open(path))
        return 2;
    const QByteArray block(1 << 20, 'n');
    if (!writer.write(block.constData(), block.size()))
        return 3;
    std::puts("writing");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

class SafeFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void keepsOwnerGroupAndModeBits_data();
    void keepsOwnerGroupAndModeBits();
    void hardLinkedFileIsNotReplaced();
    void temporaryFileIsPrivateAndNamedAsOurs();
    void staleTemporaryFiles_data();
    void staleTemporaryFiles();
    void killedWriterLeavesWhatTheNextSaveRemoves();
    void linksAndShortWrites_data();
    void linksAndShortWrites();
    void aLinkIsRefusedWhereAsked();
    void filesCommittedTogetherAreAllOrNone_data();
    void filesCommittedTogetherAreAllOrNone();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SafeFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SafeFileTest::keepsOwnerGroupAndModeBits_data()
{
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<int>("mode");
    QTest::newRow("another group") << false << 0640;
    QTest::newRow("setgid bit") << false << 02660;
    QTest::newRow("setuid, setgid and sticky bits") << false << 07640;
    QTest::newRow("another owner") << true << 0604;
}

void SafeFileTest::keepsOwnerGroupAndModeBits()
{
    QFETCH(bool, otherOwner);
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("giving a file to a group the user is not in needs root");
    const uid_t owner = otherOwner ? nobodyUid() : ::geteuid();
    const gid_t group = nogroupGid();
    QVERIFY(owner != uid_t(-1) && group != gid_t(-1));

    const QString p = path(QStringLiteral("page.cbk"));
    QVERIFY(writeAll(p, "old"));
    const QByteArray name = QFile::encodeName(p);
    // (Giving a file away clears its set-id bits, so the mode comes after.)
    QCOMPARE(::chown(name.constData(), owner, group), 0);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);

    const Result saved = SafeFile::write(p, "new");
    QVERIFY2(saved, qPrintable(saved.error));
    QCOMPARE(readAll(p), QByteArray("new"));
    const struct stat st = statOf(p);
    QCOMPARE(st.st_uid, owner);
    QCOMPARE(st.st_gid, group);
    QCOMPARE(int(st.st_mode & 07777), mode);
}

void SafeFileTest::hardLinkedFileIsNotReplaced()
{
    // Replacing one name would leave the other with the old content.
    const QString p = path(QStringLiteral("page.cbk"));
    const QString other = path(QStringLiteral("other name.cbk"));
    QVERIFY(writeAll(p, "old"));
    QVERIFY(::link(QFile::encodeName(p).constData(), QFile::encodeName(other).constData()) == 0);
    const ino_t inode = statOf(p).st_ino;

    for (const QString &target : {p, other}) {
        const Result saved = SafeFile::write(target, "new");
        QVERIFY(!saved);
        QVERIFY2(saved.error.contains(QStringLiteral("hard link")), qPrintable(saved.error));
        QVERIFY2(saved.error.contains(QDir::toNativeSeparators(target)), qPrintable(saved.error));
    }
    QCOMPARE(readAll(p), QByteArray("old"));
    QCOMPARE(statOf(p).st_ino, inode);
    QCOMPARE(statOf(other).st_ino, inode);
    QCOMPARE(statOf(p).st_nlink, nlink_t(2));
    QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral("other name.cbk"), QStringLiteral("page.cbk")}));
}

void SafeFileTest::temporaryFileIsPrivateAndNamedAsOurs()
{
    // Also for the longest name a folder can hold.
    for (const QString &name : {QStringLiteral("page.cbk"), QString(255, u'n')}) {
        const QString p = path(name);
        SafeFile::Writer writer;
        const Result opened = writer.open(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QVERIFY2(opened, qPrintable(opened.error));
        QVERIFY(writer.write("4111 1111 1111 1111", 19));
        const QStringList during = entries(m_dir->path());
        QCOMPARE(during.size(), 1);
        QVERIFY2(TemporaryName.match(during.first()).hasMatch(), qPrintable(during.first()));
        QCOMPARE(int(statOf(path(during.first())).st_mode & 07777), 0600);

        QVERIFY(writer.commit());
        QCOMPARE(entries(m_dir->path()), QStringList{name});
        QCOMPARE(int(statOf(p).st_mode & 07777), 0604);
        QVERIFY(QFile::remove(p));
    }
}

void SafeFileTest::staleTemporaryFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    const QString ours = QStringLiteral(".page.cbk.vantrel-Ab12Cd.tmp");
    // clang-format off
    QTest::newRow("ours, left long ago") << ours << "old" << true;
    QTest::newRow("ours, of another file") << ".cards.ccf.vantrel-zz99YY.tmp" << "old" << true;
    QTest::newRow("ours, just made") << ours << "new" << false;
    QTest::newRow("ours, still written by a live copy") << ours << "held" << false;
    QTest::newRow("ours, another user's") << ours << "other user" << false;
    QTest::newRow("a link with our name") << ours << "link" << false;
    QTest::newRow("a folder with our name") << ours << "folder" << false;
    QTest::newRow("a named pipe with our name") << ours << "pipe" << false;
    QTest::newRow("Qt's temporary name") << "page.cbk.Ab12Cd" << "old" << false;
    QTest::newRow("short random part") << ".page.cbk.vantrel-Ab12.tmp" << "old" << false;
    QTest::newRow("more after the name") << ".page.cbk.vantrel-Ab12Cd.tmp.keep" << "old" << false;
    QTest::newRow("not hidden") << "page.cbk.vantrel-Ab12Cd.tmp" << "old" << false;
    // clang-format on
}

void SafeFileTest::staleTemporaryFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const QString candidate = path(name);
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    int held = -1;
    const auto closeHeld = qScopeGuard([&held] {
        if (held >= 0)
            ::close(held);
    });
    if (kind == u"link") {
        QVERIFY(writeAll(elsewhere, "kept"));
        QVERIFY(QFile::link(elsewhere, candidate));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(candidate));
    } else if (kind == u"pipe") {
        QVERIFY(HostileFiles::makePipe(candidate));
    } else {
        QVERIFY(writeAll(candidate, "half a page"));
    }
    if (kind == u"held") {
        // A writer holds its temporary file locked for as long as it writes.
        held = ::open(QFile::encodeName(candidate).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    if (kind == u"other user") {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QCOMPARE(::chown(QFile::encodeName(candidate).constData(), nobodyUid(), nogroupGid()), 0);
    }
    if (kind != u"new")
        QVERIFY(age(candidate, 3600));
    std::optional<HostileFiles::PipeFeeder> feeder;
    if (kind == u"pipe")
        feeder.emplace(candidate, "x");

    // Any save in the folder.
    QVERIFY(SafeFile::write(path(QStringLiteral("page.cbk")), "new page"));
    QCOMPARE(QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(), !removed);
    QCOMPARE(readAll(path(QStringLiteral("page.cbk"))), QByteArray("new page"));
    if (kind == u"link")
        QCOMPARE(readAll(elsewhere), QByteArray("kept"));
    if (feeder)
        QCOMPARE(feeder->fed(), 0);
}

void SafeFileTest::killedWriterLeavesWhatTheNextSaveRemoves()
{
    const QString p = path(QStringLiteral("page.cbk"));
    QVERIFY(writeAll(p, "old page"));
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-and-wait"), p});
    QVERIFY(writer.waitForStarted());
    QVERIFY2(writer.waitForReadyRead(60000), writer.readAllStandardError().constData());
    QCOMPARE(writer.readAllStandardOutput().trimmed(), QByteArray("writing"));
    writer.kill(); // SIGKILL: nothing is cleaned up
    QVERIFY(writer.waitForFinished());

    // The page is whole, and what the writer left is its private temporary file.
    QCOMPARE(readAll(p), QByteArray("old page"));
    QStringList left = entries(m_dir->path());
    left.removeAll(QStringLiteral("page.cbk"));
    QCOMPARE(left.size(), 1);
    QVERIFY2(TemporaryName.match(left.first()).hasMatch(), qPrintable(left.first()));
    QCOMPARE(int(statOf(path(left.first())).st_mode & 07777), 0600);

    // The next save in that folder, some time later, removes it.
    QVERIFY(age(path(left.first()), 600));
    QVERIFY(SafeFile::write(path(QStringLiteral("other.cbk")), "other"));
    QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral("other.cbk"), QStringLiteral("page.cbk")}));
}

void SafeFileTest::linksAndShortWrites_data()
{
    // How the save names its file, and what comes of it: written through to
    // the victim's file, or refused with a reason and every file as it was.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("reason");
    QTest::newRow("another user's link in a sticky shared folder")
        << "foreign link" << true << false << "another user (nobody)";
    QTest::newRow("another user's link to a folder, on the way")
        << "foreign folder link" << true << false << "another user (nobody)";
    QTest::newRow("another user's dangling link in a sticky shared folder")
        << "foreign dangling link" << true << false << "another user (nobody)";
    QTest::newRow("the shared folder owner's link") << "owner's link" << true << true << "";
    QTest::newRow("own link in a sticky shared folder") << "own link" << false << true << "";
    QTest::newRow("own link in a folder of one's own") << "private link" << false << true << "";
    QTest::newRow("own dangling link") << "dangling link" << false << false << "does not exist";
    QTest::newRow("short write, not checked by the writer")
        << "short write" << false << false << "larger than the system allows";
    QTest::newRow("full disk") << "full disk" << true << false << "the disk is full";
}

void SafeFileTest::linksAndShortWrites()
{
    QFETCH(QString, kind);
    QFETCH(bool, needsRoot);
    QFETCH(bool, written);
    QFETCH(QString, reason);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("making a link or a folder another user's, or mounting a small disk, needs root");
    const uid_t nobody = nobodyUid();
    QVERIFY(nobody != uid_t(-1));

    // The victim's notes, and a sticky folder everybody may write to (as /tmp).
    const QString victim = path(QStringLiteral("victim"));
    QVERIFY(QDir().mkdir(victim));
    const QString notes = victim + QStringLiteral("/notes.txt");
    const QByteArray before = "the victim's notes\n";
    QVERIFY(writeAll(notes, before));
    const QString shared = path(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const auto giveAway = [](const QString &file, uid_t to) {
        return ::lchown(QFile::encodeName(file).constData(), to, gid_t(-1)) == 0;
    };

    QString saved = shared + QStringLiteral("/x.csv"); // what the save is given
    QString target = notes;                            // where it leads
    QString named = saved;                             // the link a refusal names
    std::unique_ptr<HostileFiles::FileSizeLimit> limit;
    const auto unmount = qScopeGuard([&] {
        if (kind == u"full disk")
            QProcess::execute(QStringLiteral("umount"), {victim});
    });
    QByteArray data = "new content\n";
    if (kind == u"foreign link" || kind == u"own link" || kind == u"owner's link") {
        QVERIFY(QFile::link(notes, saved));
        if (kind == u"foreign link")
            QVERIFY(giveAway(saved, nobody));
        if (kind == u"owner's link") {
            QVERIFY(giveAway(shared, nobody));
            QVERIFY(giveAway(saved, nobody));
        }
    } else if (kind == u"foreign folder link") {
        named = shared + QStringLiteral("/docs");
        QVERIFY(QFile::link(victim, named));
        QVERIFY(giveAway(named, nobody));
        saved = named + QStringLiteral("/notes.txt");
    } else if (kind == u"foreign dangling link" || kind == u"dangling link") {
        if (kind == u"dangling link")
            saved = path(QStringLiteral("mine.csv"));
        target = victim + QStringLiteral("/new.txt");
        QVERIFY(QFile::link(target, saved));
        named = saved;
        if (kind == u"foreign dangling link")
            QVERIFY(giveAway(saved, nobody));
    } else if (kind == u"private link") {
        saved = path(QStringLiteral("mine.csv"));
        QVERIFY(QFile::link(notes, saved));
    } else if (kind == u"short write") {
        saved = named = notes;
        data = QByteArray(64 * 1024, 'n');
        limit = std::make_unique<HostileFiles::FileSizeLimit>(16 * 1024);
    } else if (kind == u"full disk") {
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), victim})
            != 0)
            QSKIP("could not mount a small file system here");
        QVERIFY(writeAll(notes, before));
        QVERIFY(writeAll(victim + QStringLiteral("/filler"), QByteArray(48 * 1024, 'f')));
        saved = named = notes;
        data = QByteArray(32 * 1024, 'n');
    }
    const QStringList victimBefore = entries(victim);
    const QStringList sharedBefore = entries(shared);

    // The data goes through the writer's device, which does not look at
    // what each write returns (as QPdfWriter does not): commit() must.
    SafeFile::Writer writer;
    Result result = writer.open(saved);
    if (result) {
        writer.device()->write(data);
        result = writer.commit();
    }
    limit.reset();

    QCOMPARE(bool(result), written);
    if (written) {
        QCOMPARE(readAll(notes), data);
        QVERIFY(QFileInfo(saved).isSymLink()); // still the link, to the same file
        return;
    }
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    // The refusal names the link that was not followed, and the file named.
    QVERIFY2(result.error.contains(QDir::toNativeSeparators(named)), qPrintable(result.error));
    QCOMPARE(readAll(notes), before);
    QVERIFY(!QFileInfo::exists(victim + QStringLiteral("/new.txt")));
    QCOMPARE(entries(victim), victimBefore); // no temporary file left behind either
    QCOMPARE(entries(shared), sharedBefore);
}

// A record the program keeps beside the pages is never written through a
// link in its place: the link stays, and so does what it leads to.
void SafeFileTest::aLinkIsRefusedWhereAsked()
{
    const QString victim = path(QStringLiteral(".bashrc"));
    QVERIFY(writeAll(victim, "export PATH\n"));
    const QString record = path(QStringLiteral("Reconciliations.json"));
    QVERIFY(QFile::link(victim, record));
    const Result refused = SafeFile::write(record, "{}", {}, SafeFile::Link::Refuse);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(QStringLiteral("symbolic link")), qPrintable(refused.error));
    QCOMPARE(readAll(victim), QByteArray("export PATH\n"));
    QVERIFY(QFileInfo(record).isSymLink());
    QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral(".bashrc"), QStringLiteral("Reconciliations.json")}));
}

void SafeFileTest::filesCommittedTogetherAreAllOrNone_data()
{
    QTest::addColumn<bool>("firstExists");
    QTest::addColumn<int>("failAt"); // the rename that fails: 0 none, 1 the first, 2 the second

    QTest::newRow("both in place") << true << 0;
    QTest::newRow("the second fails: the first put back") << true << 2;
    QTest::newRow("the second fails: a new first removed again") << false << 2;
    QTest::newRow("the first fails") << true << 1;
}

// Files replaced as one: all in place, or each as it was, the very file
// (its inode, mode bits and content) put back; nothing left behind.
void SafeFileTest::filesCommittedTogetherAreAllOrNone()
{
    QFETCH(bool, firstExists);
    QFETCH(int, failAt);
    const QString first = path(QStringLiteral("first"));
    const QString second = path(QStringLiteral("second"));
    if (firstExists) {
        QVERIFY(writeAll(first, "first as it was"));
        QCOMPARE(::chmod(QFile::encodeName(first).constData(), 0640), 0);
    }
    QVERIFY(writeAll(second, "second as it was"));
    const struct stat before = statOf(first);
    const QStringList names = entries(m_dir->path());

    int places = 0;
    SafeFile::Testing::setFault([&](SafeFile::Testing::Step step, const QString &) {
        return step == SafeFile::Testing::Step::Place && ++places == failAt ? EIO : 0;
    });
    const auto noFault = qScopeGuard([] { SafeFile::Testing::setFault({}); });
    SafeFile::Writer one, two;
    QVERIFY(one.open(first).ok);
    QVERIFY(two.open(second).ok);
    QVERIFY(one.write("first anew", 10));
    QVERIFY(two.write("second anew", 11));
    const SafeFile::Committed committed = SafeFile::commitAll({&one, &two});

    if (failAt == 0) {
        QVERIFY2(committed.result.ok, qPrintable(committed.result.error));
        QCOMPARE(committed.changed, (QList<int>{0, 1}));
        QCOMPARE(readAll(first), QByteArray("first anew"));
        QCOMPARE(readAll(second), QByteArray("second anew"));
        if (firstExists)
            QCOMPARE(statOf(first).st_mode & 07777, 0640u); // kept as a save keeps it
        QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        return;
    }
    QVERIFY(!committed.result.ok);
    QVERIFY2(committed.result.error.contains(QDir::toNativeSeparators(failAt == 1 ? first : second)),
             qPrintable(committed.result.error));
    QVERIFY(committed.changed.isEmpty());
    if (firstExists) {
        QCOMPARE(readAll(first), QByteArray("first as it was"));
        QCOMPARE(statOf(first).st_ino, before.st_ino);
        QCOMPARE(statOf(first).st_mode, before.st_mode);
    }
    QCOMPARE(readAll(second), QByteArray("second as it was"));
    QCOMPARE(entries(m_dir->path()), names);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--write-and-wait") == 0)
        return writeAndWait(QString::fromLocal8Bit(argv[2]));
    SafeFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safefile.moc"
