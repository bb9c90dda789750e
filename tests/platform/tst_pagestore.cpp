// Keyed pages and their files: exact round trips, strict loading, and saves
// that never lose a file already on disk.
#include "platform/pagestore.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The owner, group and other bits of a file's mode (not the current user's).
constexpr QFileDevice::Permissions ModeBits(0x7077);

class PageStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void roundTripKeepsEveryText();
    void fileHoldsExactlyTheKeysWritten();
    void shortPageOverLongFile();
    void refusedFiles_data();
    void refusedFiles();
    void missingKeyReadsAsNothing();
    void saveFailuresKeepTheOldFile_data();
    void saveFailuresKeepTheOldFile();
    void diskFullHalfWayKeepsTheOldFile();
    void replacingKeepsLinkAndPermissions();
    void newFilePermissions();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static QByteArray readAll(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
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
        store.WriteProperty(QStringLiteral("Name%1").arg(i + 1), texts[i]);
    QVERIFY(PageFile::save(path(QStringLiteral("page.cbk")), store));

    PageStore loaded;
    QVERIFY(PageFile::load(path(QStringLiteral("page.cbk")), loaded));
    QCOMPARE(loaded.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(loaded.ReadProperty(QStringLiteral("Name%1").arg(i + 1)).value_or(QStringLiteral("?")), texts[i]);
}

void PageStoreTest::fileHoldsExactlyTheKeysWritten()
{
    PageStore store;
    store.WriteProperty(QStringLiteral("Name1"), QStringLiteral("-3"));
    QVERIFY(PageFile::save(path(QStringLiteral("cal")), store));
    const QByteArray bytes = readAll(path(QStringLiteral("cal")));
    QCOMPARE(bytes.trimmed(), QByteArray("{\n    \"Name1\": \"-3\"\n}"));
}

void PageStoreTest::shortPageOverLongFile()
{
    PageStore longPage;
    for (int n = 1; n <= 225; ++n)
        longPage.WriteProperty(QStringLiteral("Name%1").arg(n), QString(200, u'x'));
    QVERIFY(PageFile::save(path(QStringLiteral("p")), longPage));
    PageStore shortPage;
    shortPage.WriteProperty(QStringLiteral("Name1"), QStringLiteral("1"));
    QVERIFY(PageFile::save(path(QStringLiteral("p")), shortPage));
    PageStore loaded;
    QVERIFY(PageFile::load(path(QStringLiteral("p")), loaded));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(*loaded.ReadProperty(QStringLiteral("Name1")), QStringLiteral("1"));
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
}

void PageStoreTest::refusedFiles()
{
    QFETCH(QString, kind);
    QString p = path(QStringLiteral("bad"));
    if (kind == u"text") {
        writeAll(p, "Dear diary,\r\ntoday I balanced my checkbook.\r\n");
    } else if (kind == u"random") {
        QByteArray bytes(4096, '\0');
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
        QVERIFY(f.resize(PageFile::MaxSize + 1));
    } else if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bad")));
    } else if (kind == u"missing") {
        // nothing there
    } else if (kind == u"unreadable") {
        writeAll(p, "{\"Name1\": \"12\"}");
        QVERIFY(QFile::setPermissions(p, QFile::WriteOwner));
    } else if (kind == u"nofolder") {
        p = path(QStringLiteral("no/such/folder/page.cbk"));
    }
    PageStore store;
    store.WriteProperty(QStringLiteral("Name1"), QStringLiteral("before"));
    const Result result = PageFile::load(p, store);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(*store.ReadProperty(QStringLiteral("Name1")), QStringLiteral("before"));
}

void PageStoreTest::missingKeyReadsAsNothing()
{
    PageStore store;
    QVERIFY(store.setContents("{\"Name1\": \"a\"}"));
    QVERIFY(!store.ReadProperty(QStringLiteral("Name2")).has_value());
    QCOMPARE(store.ReadProperty(QStringLiteral("Name1")).value(), QStringLiteral("a"));
}

void PageStoreTest::saveFailuresKeepTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << "rofolder";
    QTest::newRow("read-only file") << "rofile";
    QTest::newRow("folder that does not exist") << "nofolder";
    QTest::newRow("name of a folder") << "isfolder";
}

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
    store.WriteProperty(QStringLiteral("Name1"), QStringLiteral("new"));
    const Result result = PageFile::save(p, store);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readAll(folder + QStringLiteral("/page.cbk")), QByteArray("old page"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.cbk")});
}

void PageStoreTest::diskFullHalfWayKeepsTheOldFile()
{
    // A small file system of its own, filled up while the page is written.
    const QString mountPoint = path(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    if (geteuid() != 0
        || QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                              QStringLiteral("size=256k"), QStringLiteral("tmpfs"), mountPoint})
            != 0)
        QSKIP("needs to mount a small file system (root only); not possible here");
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });

    const QString p = mountPoint + QStringLiteral("/page.cbk");
    writeAll(p, QByteArray(1000, 'o'));
    writeAll(mountPoint + QStringLiteral("/filler"), QByteArray(200 * 1024, 'f'));
    PageStore big;
    for (int n = 1; n <= 225; ++n)
        big.WriteProperty(QStringLiteral("Name%1").arg(n), QString(400, u'x'));
    const Result result = PageFile::save(p, big);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readAll(p), QByteArray(1000, 'o'));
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
    store.WriteProperty(QStringLiteral("Name1"), QStringLiteral("new"));
    QVERIFY(PageFile::save(link, store));
    QVERIFY(QFileInfo(link).isSymLink());
    PageStore loaded;
    QVERIFY(PageFile::load(target, loaded));
    QCOMPARE(*loaded.ReadProperty(QStringLiteral("Name1")), QStringLiteral("new"));
    QCOMPARE(QFileInfo(target).permissions() & ModeBits, QFileDevice::Permissions(mode));
}

void PageStoreTest::newFilePermissions()
{
    PageStore store;
    store.WriteProperty(QStringLiteral("Name1"), QStringLiteral("4111 1111 1111 1111"));
    const QString p = path(QStringLiteral("cards.ccf"));
    QVERIFY(PageFile::save(p, store, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QFileInfo(p).permissions() & ModeBits, QFile::ReadOwner | QFile::WriteOwner);
    // An existing file keeps its own bits.
    QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(PageFile::save(p, store, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QFileInfo(p).permissions() & ModeBits,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
}

QTEST_GUILESS_MAIN(PageStoreTest)
#include "tst_pagestore.moc"
