// The remembered choices: read back as written, the defaults where the file
// is missing, damaged or not a regular file (never waiting on a named
// pipe), and written beside the settings without touching them.
#include "shell/logic/preferences.h"
#include "support/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class PreferencesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void writtenAndReadBack();
    void theDefaultWhereTheFileSaysNothing_data();
    void theDefaultWhereTheFileSaysNothing();
    void aPipeIsNotWaitedOn();
};

void PreferencesTest::init()
{
    const QString file = Preferences::file();
    QFile::remove(file);
    QDir().mkpath(QFileInfo(file).absolutePath());
}

void PreferencesTest::writtenAndReadBack()
{
    QVERIFY(Preferences::flag(QStringLiteral("A"), true));
    QVERIFY(Preferences::setFlag(QStringLiteral("A"), false).ok);
    QVERIFY(Preferences::setFlag(QStringLiteral("B"), true).ok);
    QVERIFY(!Preferences::flag(QStringLiteral("A"), true));
    QVERIFY(Preferences::flag(QStringLiteral("B"), false));
    // Beside the settings file, which stays as it was (here: not there).
    const QDir folder = QFileInfo(Preferences::file()).dir();
    QCOMPARE(QFileInfo(Preferences::file()).fileName(), QStringLiteral("Preferences.json"));
    QVERIFY(!folder.exists(QStringLiteral("Vantrel.conf")));
}

void PreferencesTest::theDefaultWhereTheFileSaysNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("damaged") << QByteArray("{\"A\": fal");
    QTest::newRow("not an object") << QByteArray("[false]");
    QTest::newRow("not true or false") << QByteArray("{\"A\": \"false\"}");
    QTest::newRow("another flag") << QByteArray("{\"B\": false}");
}

void PreferencesTest::theDefaultWhereTheFileSaysNothing()
{
    QFETCH(QByteArray, contents);
    QFile file(Preferences::file());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    QVERIFY(Preferences::flag(QStringLiteral("A"), true));
    QVERIFY(!Preferences::flag(QStringLiteral("A"), false));
    // The next choice writes the file anew, the flags it held kept.
    QVERIFY(Preferences::setFlag(QStringLiteral("A"), false).ok);
    QVERIFY(!Preferences::flag(QStringLiteral("A"), true));
    if (contents.contains("\"B\""))
        QVERIFY(!Preferences::flag(QStringLiteral("B"), true));
}

void PreferencesTest::aPipeIsNotWaitedOn()
{
    QVERIFY(HostileFiles::makePipe(Preferences::file()));
    QVERIFY(Preferences::flag(QStringLiteral("A"), true));
    // Not written through: the safe save refuses what is not a regular file.
    QVERIFY(!Preferences::setFlag(QStringLiteral("A"), false).ok);
    QFile::remove(Preferences::file());
}

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
