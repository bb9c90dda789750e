// Keyed pages and their files: exact round trips, strict loading, and saves
// that never lose a file already on disk.
#include "platform/logic/pagestore.h"
#include "platform/logic/safefile.h"
#include "support/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The owner, group and other bits of a file's mode (not the current user's).
constexpr QFileDevice::Permissions ModeBits(0x7077);

// Each test works in its own fresh temporary folder. The raw readAll and writeAll helpers let the
// tests set up and inspect file bytes without going through PageFile.
class PageStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init before every test function and every data row. Reassigning m_dir destroys
    // the previous QTemporaryDir, which removes its folder.
    void init();
    void roundTripKeepsEveryText();
    void fileHoldsExactlyTheKeysWritten();
    void shortPageOverLongFile();
    void refusedFiles_data();
    void refusedFiles();
    void missingKeyReadsAsNothing();
    void largestPageThatSavesOpensAgain();
    void saveFailuresKeepTheOldFile_data();
    void saveFailuresKeepTheOldFile();
    void saveRefusesWhatIsNotARegularFile_data();
    void saveRefusesWhatIsNotARegularFile();
    void diskFullHalfWayKeepsTheOldFile();
    void replacingKeepsLinkAndPermissions();
    void newFilePermissions();

private:
    // Joins a name to the current test's folder; it is only valid after init has run.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // compare equal here.
    static QByteArray readAll(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failing QVERIFY returns only from this helper, and the calling test goes on running. The
    // byte count from write is not checked.
    static void writeAll(const QString &p, const QByteArray &data)
    {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PageStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Covers an empty text, surrounding blanks, CRLF, lone CR and LF, non-BMP characters, quotes,
// backslash, tab and a control character. Each is saved under Name1 to Name7 and must come back
// exactly.
void PageStoreTest::roundTripKeepsEveryText()
{
    const QStringList texts = {
        QString(),
        QStringLiteral("  two  blanks  "),
        QStringLiteral(" Chk.\r\n No.\r\n"),
        QStringLiteral("lone\rCR and lone\nLF"),
        QStringLiteral("Ünïcödé € 漢字 😀 \u00a0nbsp"),
        QStringLiteral("quotes \" and \\ backslash and \t tab"),
        QString(QChar(0x01)) + QStringLiteral("control"),
    };
    PageStore store;
    for (int i = 0; i < texts.size(); ++i)
        store.writeProperty(QStringLiteral("Name%1").arg(i + 1), texts[i]);
    QVERIFY(PageFile::save(path(QStringLiteral("page.cbk")), store));

    PageStore loaded;
    QVERIFY(PageFile::load(path(QStringLiteral("page.cbk")), loaded));
    // Equal sizes show that loading added no keys beyond those written.
    QCOMPARE(loaded.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(loaded.readProperty(QStringLiteral("Name%1").arg(i + 1)).value_or(QStringLiteral("?")), texts[i]);
}

// The saved file must be exactly one JSON object with four-space indentation. trimmed() ignores
// whitespace at either end, such as a final newline.
void PageStoreTest::fileHoldsExactlyTheKeysWritten()
{
    PageStore store;
    store.writeProperty(QStringLiteral("Name1"), QStringLiteral("-3"));
    QVERIFY(PageFile::save(path(QStringLiteral("cal")), store));
    const QByteArray bytes = readAll(path(QStringLiteral("cal")));
    QCOMPARE(bytes.trimmed(), QByteArray("{\n    \"Name1\": \"-3\"\n}"));
}

void PageStoreTest::shortPageOverLongFile()
{
    PageStore longPage;
    // 225 texts of 200 characters make a file of well over 45,000 bytes.
    for (int n = 1; n <= 225; ++n)
        longPage.writeProperty(QStringLiteral("Name%1").arg(n), QString(200, u'x'));
    QVERIFY(PageFile::save(path(QStringLiteral("p")), longPage));
    PageStore shortPage;
    shortPage.writeProperty(QStringLiteral("Name1"), QStringLiteral("1"));
    // Writing one short key over that file must leave no tail of the long one behind, or the load
    // would fail or find extra keys.
    QVERIFY(PageFile::save(path(QStringLiteral("p")), shortPage));
    PageStore loaded;
    QVERIFY(PageFile::load(path(QStringLiteral("p")), loaded));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(*loaded.readProperty(QStringLiteral("Name1")), QStringLiteral("1"));
}

void PageStoreTest::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("truncated JSON") << "truncated";
    QTest::newRow("JSON array") << "array";
    QTest::newRow("number where a string belongs") << "number";
    QTest::newRow("null value") << "null";
    QTest::newRow("nested object") << "nested";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("over 16 MiB") << "huge";
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("no read permission") << "unreadable";
    QTest::newRow("folder that does not exist") << "nofolder";
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to a named pipe") << "pipelink";
    QTest::newRow("device node") << "device";
}

// The store already holds "before", so a refused load must leave existing contents untouched, not
// half-filled or cleared.
void PageStoreTest::refusedFiles()
{
    QFETCH(QString, kind);
    QString p = path(QStringLiteral("bad"));
    if (kind == u"text") {
        writeAll(p, "Dear diary,\r\ntoday I balanced my checkbook.\r\n");
    } else if (kind == u"random") {
        QByteArray bytes(4096, '\0');
        // A fixed seed gives the same 4096 bytes on every run.
        QRandomGenerator gen(42);
        for (char &c : bytes)
            c = char(gen.bounded(256));
        writeAll(p, bytes);
    } else if (kind == u"truncated") {
        writeAll(p, "{\"Name1\": \"12\", \"Name2\": \"3");
    } else if (kind == u"array") {
        writeAll(p, "[\"Name1\", \"12\"]");
    } else if (kind == u"number") {
        writeAll(p, "{\"Name1\": 12}");
    } else if (kind == u"null") {
        writeAll(p, "{\"Name1\": null}");
    } else if (kind == u"nested") {
        writeAll(p, "{\"Name1\": {\"a\": \"b\"}}");
    } else if (kind == u"empty") {
        writeAll(p, "");
    } else if (kind == u"huge") {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing fills the file with zero bytes up to one byte over PageFile::MaxSize.
        QVERIFY(f.resize(PageFile::MaxSize + 1));
    } else if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bad")));
    } else if (kind == u"missing") {
        // nothing there
    } else if (kind == u"unreadable") {
        writeAll(p, "{\"Name1\": \"12\"}");
        // Leaves only the owner's write bit, so opening the file to read fails.
        QVERIFY(QFile::setPermissions(p, QFile::WriteOwner));
    } else if (kind == u"nofolder") {
        p = path(QStringLiteral("no/such/folder/page.cbk"));
    } else if (kind == u"pipe" || kind == u"pipelink") {
        const QString pipe = path(QStringLiteral("pipe"));
        QVERIFY(HostileFiles::makePipe(pipe));
        // For pipelink, "bad" is a symbolic link to the pipe, so the load must check what the link
        // leads to.
        if (kind == u"pipelink")
            QVERIFY(QFile::link(pipe, p));
        else
            p = pipe;
    } else if (kind == u"device") {
        // Creating a device node fails without privileges, and the row is then skipped.
        if (!HostileFiles::makeNullDevice(p))
            QSKIP("making a device node needs root");
    }
    // Whoever opens the pipe to read gets a good page.
    const HostileFiles::PipeFeeder feeder(path(QStringLiteral("pipe")), "{\"Name1\": \"from the pipe\"}");
    PageStore store;
    store.writeProperty(QStringLiteral("Name1"), QStringLiteral("before"));
    // Every row must fail with a nonempty message and keep the prior value.
    const Result result = PageFile::load(p, store);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(*store.readProperty(QStringLiteral("Name1")), QStringLiteral("before"));
    QCOMPARE(feeder.fed(), 0); // not even opened
}

void PageStoreTest::missingKeyReadsAsNothing()
{
    PageStore store;
    // setContents parses JSON bytes directly, without any file.
    QVERIFY(store.setContents("{\"Name1\": \"a\"}"));
    // An absent key reads as no value, which differs from a key whose value is empty.
    QVERIFY(!store.readProperty(QStringLiteral("Name2")).has_value());
    QCOMPARE(store.readProperty(QStringLiteral("Name1")).value(), QStringLiteral("a"));
}

void PageStoreTest::largestPageThatSavesOpensAgain()
{
    // What is saved can be opened again: the largest page that saves is the
    // largest that opens, and one byte more is refused before anything is
    // written. Texts are counted as written in the file (a control character
    // takes six bytes there).
    PageStore empty;
    empty.writeProperty(QStringLiteral("Name1"), QString());
    // The room left for Name1's text under MaxSize, worked out from the serialized size of a page
    // whose only value is empty. For example, if that page took 20 bytes, room would be MaxSize
    // minus 20.
    const qsizetype room = PageFile::MaxSize - empty.contents().size();
    const QString p = path(QStringLiteral("cards.ccf"));
    // For each character, the page gets one more than fits: room / bytesPerChar + 1 characters.
    // With room 12, that is 13 x's (13 bytes) or 3 control characters (18 bytes).
    for (const QChar c : {QChar(u'x'), QChar(0x01)}) {
        const qsizetype bytesPerChar = c == u'x' ? 1 : 6;
        // Rewritten on each pass, so each refusal is checked against an unchanged "old".
        writeAll(p, "old");
        PageStore over;
        over.writeProperty(QStringLiteral("Name1"), QString(room / bytesPerChar + 1, c));
        const Result refused = PageFile::save(p, over);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.error.contains(QStringLiteral("16 MiB")), qPrintable(refused.error));
        QCOMPARE(readAll(p), QByteArray("old"));
        // Only cards.ccf, hidden files included: the refused save left no temporary file.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cards.ccf")});
    }
    PageStore largest;
    // Exactly room x's fill the file to MaxSize, which load must still accept.
    largest.writeProperty(QStringLiteral("Name1"), QString(room, u'x'));
    QVERIFY(PageFile::save(p, largest));
    QCOMPARE(QFileInfo(p).size(), PageFile::MaxSize);
    PageStore loaded;
    const Result opened = PageFile::load(p, loaded);
    QVERIFY2(opened, qPrintable(opened.error));
    QCOMPARE(loaded.readProperty(QStringLiteral("Name1"))->size(), room);
}

void PageStoreTest::saveFailuresKeepTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << "rofolder";
    QTest::newRow("read-only file") << "rofile";
    QTest::newRow("folder that does not exist") << "nofolder";
    QTest::newRow("name of a folder") << "isfolder";
}

// Each row starts from an old page in sub/ and arranges for the save to fail. The old file must
// keep its bytes, and no stray file may be left beside it.
void PageStoreTest::saveFailuresKeepTheOldFile()
{
    QFETCH(QString, kind);
    const QString folder = path(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(folder));
    QString p = folder + QStringLiteral("/page.cbk");
    writeAll(p, "old page");
    if (kind == u"rofolder")
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    else if (kind == u"rofile")
        QVERIFY(QFile::setPermissions(p, QFile::ReadOwner));
    else if (kind == u"nofolder")
        p = folder + QStringLiteral("/missing/page.cbk");
    else if (kind == u"isfolder")
        p = folder;

    PageStore store;
    store.writeProperty(QStringLiteral("Name1"), QStringLiteral("new"));
    const Result result = PageFile::save(p, store);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // Restores the folder for every row, so its file can be read back and the temporary folder can
    // later be removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readAll(folder + QStringLiteral("/page.cbk")), QByteArray("old page"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.cbk")});
}

void PageStoreTest::saveRefusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to a named pipe") << "pipelink";
    QTest::newRow("device node") << "device";
}

void PageStoreTest::saveRefusesWhatIsNotARegularFile()
{
    // Replacing it would put a file where the pipe or device was (as the
    // superuser, over /dev/null, the device itself).
    QFETCH(QString, kind);
    const QString special = path(QStringLiteral("special"));
    QString p = special;
    if (kind == u"device") {
        if (!HostileFiles::makeNullDevice(special))
            QSKIP("making a device node needs root");
    } else {
        QVERIFY(HostileFiles::makePipe(special));
    }
    if (kind == u"pipelink") {
        p = path(QStringLiteral("link.cbk"));
        QVERIFY(QFile::link(special, p));
    }
    const QStringList before
        = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // lstat does not follow links, so this records the type of the pipe or device itself. S_IFMT
    // keeps only the type bits.
    struct stat st = {};
    QCOMPARE(::lstat(QFile::encodeName(special).constData(), &st), 0);
    const mode_t type = st.st_mode & S_IFMT;

    PageStore store;
    store.writeProperty(QStringLiteral("Name1"), QStringLiteral("new"));
    const Result result = PageFile::save(p, store);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("not a regular file")), qPrintable(result.error));
    QCOMPARE(::lstat(QFile::encodeName(special).constData(), &st), 0);
    // The same type must still sit at the same name, so nothing was renamed over it.
    QCOMPARE(st.st_mode & S_IFMT, type);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             before);
}

void PageStoreTest::diskFullHalfWayKeepsTheOldFile()
{
    // A small file system of its own, filled up while the page is written.
    const QString mountPoint = path(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    // Needs an effective uid of 0 and a successful mount; otherwise the test is skipped.
    if (geteuid() != 0
        || QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                              QStringLiteral("size=256k"), QStringLiteral("tmpfs"), mountPoint})
            != 0)
        QSKIP("needs to mount a small file system (root only); not possible here");
    // The guard unmounts on every exit, QVERIFY failures included.
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });

    const QString p = mountPoint + QStringLiteral("/page.cbk");
    writeAll(p, QByteArray(1000, 'o'));
    // 256 KiB minus 200 KiB of filler and the 1000-byte page leaves roughly 55 KiB. The new page
    // of 225 × 400 characters is over 90,000 bytes, so the write runs out of space partway
    // through.
    writeAll(mountPoint + QStringLiteral("/filler"), QByteArray(200 * 1024, 'f'));
    PageStore big;
    for (int n = 1; n <= 225; ++n)
        big.writeProperty(QStringLiteral("Name%1").arg(n), QString(400, u'x'));
    const Result result = PageFile::save(p, big);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readAll(p), QByteArray(1000, 'o'));
    // Only filler and page.cbk remain: the partial temporary file was removed.
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("filler"), QStringLiteral("page.cbk")}));
}

void PageStoreTest::replacingKeepsLinkAndPermissions()
{
    const QString target = path(QStringLiteral("target.cbk"));
    const QString link = path(QStringLiteral("link.cbk"));
    writeAll(target, "old");
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(target, mode));
    QVERIFY(QFile::link(target, link));
    PageStore store;
    store.writeProperty(QStringLiteral("Name1"), QStringLiteral("new"));
    // Saving through the link must write the target and leave the link a link.
    QVERIFY(PageFile::save(link, store));
    QVERIFY(QFileInfo(link).isSymLink());
    PageStore loaded;
    QVERIFY(PageFile::load(target, loaded));
    QCOMPARE(*loaded.readProperty(QStringLiteral("Name1")), QStringLiteral("new"));
    // Masking with ModeBits compares only the owner, group and other bits, because
    // QFileInfo::permissions also reports bits for the current user.
    QCOMPARE(QFileInfo(target).permissions() & ModeBits, QFileDevice::Permissions(mode));
}

void PageStoreTest::newFilePermissions()
{
    PageStore store;
    store.writeProperty(QStringLiteral("Name1"), QStringLiteral("4111 1111 1111 1111"));
    const QString p = path(QStringLiteral("cards.ccf"));
    // The third argument gives the permissions of a newly created file.
    QVERIFY(PageFile::save(p, store, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QFileInfo(p).permissions() & ModeBits, QFile::ReadOwner | QFile::WriteOwner);
    // An existing file keeps its own bits.
    QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // Passing different bits again does not change an existing file's mode.
    QVERIFY(PageFile::save(p, store, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QFileInfo(p).permissions() & ModeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
}

QTEST_GUILESS_MAIN(PageStoreTest)
#include "tst_pagestore.moc"
