// Finding and loading the program's plugins: where they are looked for, a
// plugin loaded once for the whole run, and the messages for one that is
// missing or of another kind.
#include "platform/logic/plugins.h"
#include "register/logic/ofxparser.h"
#include "register/logic/spreadsheetwriter.h"
#include "support/processseams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using ProcessSeams::ScopedEnvironment;

class PluginsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foldersInOrder();
    void missing();
    void loadedOnce();
    void ofAnotherKind();
};

// $VANTREL_PLUGIN_PATH first, then the program's folder, then the
// package's private folder beside it.
void PluginsTest::foldersInOrder()
{
    const ScopedEnvironment path("VANTREL_PLUGIN_PATH", QByteArray("/first:/second/"));
    const QStringList folders = Plugins::folders();
    QCOMPARE(
        folders.mid(0, 3),
        (QStringList{QStringLiteral("/first"), QStringLiteral("/second"), QCoreApplication::applicationDirPath()}));
    QCOMPARE(folders.size(), 4);
    QVERIFY2(folders[3].endsWith(QStringLiteral("/vantrel")), qPrintable(folders[3]));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile helper(folder.filePath(QStringLiteral("some-helper")));
    QVERIFY(helper.open(QIODevice::WriteOnly));
    helper.close();
    const ScopedEnvironment here("VANTREL_PLUGIN_PATH", QFile::encodeName(folder.path()));
    QCOMPARE(Plugins::find(QStringLiteral("some-helper")), helper.fileName());
    QCOMPARE(Plugins::find(QStringLiteral("no-such-helper")), QString());
    // A folder of that name is not the file.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("a-folder")));
    QCOMPARE(Plugins::find(QStringLiteral("a-folder")), QString());
}

void PluginsTest::missing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const ScopedEnvironment path("VANTREL_PLUGIN_PATH", QFile::encodeName(empty.path()));
    Result failed;
    QVERIFY(!Plugins::load<SpreadsheetWriter>(QStringLiteral("vantrel_nothing"), failed));
    QCOMPARE(failed.error,
             QStringLiteral("The plugin \"vantrel_nothing.so\" was not found; Vantrel looked for it in "
                            "%1. Reinstalling Vantrel puts it back.")
                 .arg(Plugins::folders().join(QStringLiteral(", "))));
}

void PluginsTest::loadedOnce()
{
    Result failed;
    const auto *first = Plugins::load<SpreadsheetWriter>(QStringLiteral("vantrel_xlsx"), failed);
    QVERIFY2(first, qPrintable(failed.error));
    QVERIFY(failed.ok);
    // Found once; later loads do not look again.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const ScopedEnvironment path("VANTREL_PLUGIN_PATH", QFile::encodeName(empty.path()));
    QCOMPARE(Plugins::load<SpreadsheetWriter>(QStringLiteral("vantrel_xlsx"), failed), first);
}

void PluginsTest::ofAnotherKind()
{
    Result failed;
    QVERIFY(!Plugins::load<OfxParser>(QStringLiteral("vantrel_xlsx"), failed));
    const Plugins::Loaded loaded = Plugins::load(QStringLiteral("vantrel_xlsx"));
    QCOMPARE(failed.error,
             QStringLiteral("The plugin \"%1\" is not the one this version of Vantrel needs. "
                            "Reinstalling Vantrel puts the right one in place.")
                 .arg(loaded.path));
}

QTEST_GUILESS_MAIN(PluginsTest)
#include "tst_plugins.moc"
