/*
 * Checks the sum rule behind the ninth cell and the loading and saving of card-safe files, with no
 * window shown. The rule table feeds three cell texts to CardSafeRules::sumOnKeyDown and expects
 * either a new text for the tenth cell or no result. The load table writes contents that are not
 * card-safe files into a temporary folder and expects CardSafeFile::load to fail with a message.
 * The mode case saves once to a new file and once over an existing one and reads back the
 * permission bits.
 */
#include "cardsafe/logic/cardsafefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The card safe's plain parts: the Text9 sum rule and the card-safe file.
class CardSafeFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text9Rule_data();
    void text9Rule();
    void refusesWhatIsNotACardSafeFile_data();
    void refusesWhatIsNotACardSafeFile();
    void newFilesAreTheOwnersAlone();
};

void CardSafeFileTest::text9Rule_data()
{
    QTest::addColumn<QString>("text9");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text7");
    QTest::addColumn<QString>("text10"); // "-": no change
    // clang-format off
    QTest::newRow("sum") << "+" << "12" << "30" << "42";
    QTest::newRow("empty cells count 0") << "+" << "" << "" << "0";
    // A word counts as 0, so 0 + 7.25 gives 7.25.
    QTest::newRow("words count 0") << "+" << "Visa" << "7.25" << "7.25";
    // Since -2.5 is added and 9.5 is expected, " 1 2abc" must count as 12: its blanks are skipped
    // and reading stops at the first letter.
    QTest::newRow("leading numbers with blanks") << "+" << " 1 2abc" << "-2.5" << "9.5";
    // Plain double addition gives 0.30000000000000004, so the sum has to be printed in its
    // shortest form to give "0.3".
    QTest::newRow("decimal sum in shortest form") << "+" << "0.1" << "0.2" << "0.3";
    // These rows expect no result: the rule fires only when Text9 is exactly "+", with nothing
    // before or after it.
    QTest::newRow("empty Text9") << "" << "12" << "30" << "-";
    QTest::newRow("two plus signs") << "++" << "12" << "30" << "-";
    QTest::newRow("plus with a blank") << "+ " << "12" << "30" << "-";
    QTest::newRow("plus and a digit") << "+5" << "12" << "30" << "-";
    QTest::newRow("minus") << "-" << "12" << "30" << "-";
    // clang-format on
}

void CardSafeFileTest::text9Rule()
{
    QFETCH(QString, text9);
    QFETCH(QString, text1);
    QFETCH(QString, text7);
    QFETCH(QString, text10);
    const std::optional<QString> result = CardSafeRules::sumOnKeyDown(text9, text1, text7);
    // "-" means the optional must be empty; otherwise a missing result shows as "(none)" in the
    // failed compare.
    if (text10 == u"-")
        QVERIFY(!result);
    else
        QCOMPARE(result.value_or(QStringLiteral("(none)")), text10);
}

void CardSafeFileTest::refusesWhatIsNotACardSafeFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty name: no file at all
    QTest::addColumn<QString>("name");
    // 600 bytes from a fixed formula, so the row has the same content on every run.
    QByteArray encrypted(600, '\0');
    for (int i = 0; i < encrypted.size(); ++i)
        encrypted[i] = char((i * 151 + 7) & 0xFF);
    // Writes keys for cells 1 to 159 only, so load must refuse a page that lacks just the last
    // key.
    PageStore partial;
    for (int n = 1; n < CardGrid::CellCount; ++n)
        partial.writeProperty(PageStore::cellKey(n), QString());
    QTest::newRow("encrypted bytes") << encrypted << "safe.ccf";
    QTest::newRow("text file") << QByteArray("Visa 4111 1111 1111 1111\r\n") << "notes.txt";
    QTest::newRow("empty file") << QByteArray() << "empty.ccf";
    QTest::newRow("page without Name160") << partial.contents() << "short.ccf";
    QTest::newRow("missing file") << QByteArray() << "";
}

void CardSafeFileTest::refusesWhatIsNotACardSafeFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The "missing file" row never creates this path.
    QString path = dir.filePath(QStringLiteral("missing.ccf"));
    if (!name.isEmpty()) {
        path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const CardSafeFile::Loaded loaded = CardSafeFile::load(path);
    // A refusal needs both the failed flag and a message to show the user.
    QVERIFY(!loaded.result.ok);
    QVERIFY(!loaded.result.error.isEmpty());
}

void CardSafeFileTest::newFilesAreTheOwnersAlone()
{
    // Whatever the umask lets through, a new file is 0600; a replaced file
    // keeps the bits its owner gave it.
    const mode_t oldMask = ::umask(0);
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.ccf"));
    const QString kept = dir.filePath(QStringLiteral("kept.ccf"));
    CardSafeFile::Texts texts;
    texts[1] = QStringLiteral("4111 1111 1111 1111");
    QFile existing(kept);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    // Gives the existing file 0640, the mode it must still have after it is replaced.
    QVERIFY(existing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const bool freshSaved = CardSafeFile::save(fresh, texts).ok;
    const bool keptSaved = CardSafeFile::save(kept, texts).ok;
    ::umask(oldMask);
    QVERIFY(freshSaved);
    QVERIFY(keptSaved);

    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(kept).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    // The replaced file still loads with the text just saved.
    QCOMPARE(CardSafeFile::load(kept).texts[1], texts[1]);
}

QTEST_GUILESS_MAIN(CardSafeFileTest)
#include "tst_cardsafefile.moc"
