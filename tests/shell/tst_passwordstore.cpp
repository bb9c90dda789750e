#include "crypto/sodium.h"
#include "shell/passwordstore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#include <sys/stat.h>

namespace {

// A hash string made directly with libsodium, as another version of the
// program (or another tool) might have stored it.
QByteArray hashOf(const QByteArray &password, unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE,
                  size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE)
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), size_t(password.size()), ops, mem) != 0)
        return {};
    return out;
}

QByteArray argon2iHashOf(const QByteArray &password)
{
    char out[crypto_pwhash_argon2i_STRBYTES];
    if (crypto_pwhash_argon2i_str(out, password.constData(), size_t(password.size()),
                                  crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE,
                                  crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return out;
}

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString storedValue(const QString &file)
{
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("Settings/PassSet")).toString();
}

} // namespace

class PasswordStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void noPasswordSet_data();
    void noPasswordSet();
    void exactMatchOnly_data();
    void exactMatchOnly();
    void fileHoldsHashOnlyAndIsPrivate_data();
    void fileHoldsHashOnlyAndIsPrivate();
    void emptyPasswordRemovesProtection();
    void unusableValueFailsClosed_data();
    void unusableValueFailsClosed();
    void oldHashIsRenewedOnGoodPassword_data();
    void oldHashIsRenewedOnGoodPassword();
    void saveFailureIsReported();
    void userSettingsFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void PasswordStoreTest::initTestCase()
{
    QVERIFY(Sodium::init());
}

void PasswordStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("Vantrel/Vantrel.conf"));
}

void PasswordStoreTest::noPasswordSet_data()
{
    QTest::addColumn<QByteArray>("contents"); // null: no settings file at all
    QTest::newRow("no settings file") << QByteArray();
    QTest::newRow("no entry") << QByteArray("[Settings]\nOther=1\n");
    QTest::newRow("empty entry") << QByteArray("[Settings]\nPassSet=\n");
    QTest::newRow("empty quoted entry") << QByteArray("[Settings]\nPassSet=\"\"\n");
}

void PasswordStoreTest::noPasswordSet()
{
    QFETCH(QByteArray, contents);
    if (!contents.isNull())
        QVERIFY(writeAll(m_file, contents));
    PasswordStore store(m_file);
    QCOMPARE(store.state(), PasswordStore::State::NotSet);
    QVERIFY(store.verify(QString()));
    QVERIFY(!store.verify(QStringLiteral(" ")));
    QVERIFY(!store.verify(QStringLiteral("x")));
    // Checking never writes anything.
    QCOMPARE(QFile::exists(m_file), !contents.isNull());
}

void PasswordStoreTest::exactMatchOnly_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    const QString pw = QStringLiteral("Secret Word");
    QTest::newRow("exact") << pw << pw << true;
    QTest::newRow("other capitals") << pw << QStringLiteral("secret word") << false;
    QTest::newRow("added blank at end") << pw << QStringLiteral("Secret Word ") << false;
    QTest::newRow("added blank in front") << pw << QStringLiteral(" Secret Word") << false;
    QTest::newRow("blank left out") << pw << QStringLiteral("SecretWord") << false;
    QTest::newRow("empty") << pw << QString() << false;
    QTest::newRow("prefix") << pw << QStringLiteral("Secret") << false;
    // Non-ASCII letters are compared as the bytes typed (UTF-8), so a
    // differently composed "é" is another password.
    const QString accented = QStringLiteral("caf\u00e9 \u2713");
    QTest::newRow("accented, exact") << accented << accented << true;
    QTest::newRow("accented, decomposed") << accented << QStringLiteral("cafe\u0301 \u2713") << false;
}

void PasswordStoreTest::exactMatchOnly()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    PasswordStore store(m_file);
    QVERIFY(store.save(stored));
    QCOMPARE(store.state(), PasswordStore::State::Set);
    QCOMPARE(store.verify(typed), accepted);
    // A fresh reader (a later run of the program) agrees.
    PasswordStore later(m_file);
    QCOMPARE(later.verify(typed), accepted);
}

void PasswordStoreTest::fileHoldsHashOnlyAndIsPrivate_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file yet
    QTest::addColumn<int>("modeBefore");
    QTest::newRow("new file") << QByteArray() << 0;
    QTest::newRow("existing readable file") << QByteArray("[Settings]\nOther=kept\n") << 0644;
    QTest::newRow("existing file, plain password") << QByteArray("[Settings]\nPassSet=Secret\n") << 0666;
}

void PasswordStoreTest::fileHoldsHashOnlyAndIsPrivate()
{
    QFETCH(QByteArray, before);
    QFETCH(int, modeBefore);
    if (!before.isNull()) {
        QVERIFY(writeAll(m_file, before));
        QCOMPARE(::chmod(QFile::encodeName(m_file).constData(), mode_t(modeBefore)), 0);
    }
    PasswordStore store(m_file);
    const Result saved = store.save(QStringLiteral("Secret"));
    QVERIFY2(saved, qPrintable(saved.error));

    const QByteArray contents = readAll(m_file);
    QVERIFY2(!contents.contains("Secret"), contents.constData());
    QVERIFY(storedValue(m_file).startsWith(QStringLiteral("$argon2id$")));
    QCOMPARE(modeOf(m_file), 0600);
    if (before.isNull())
        QCOMPARE(modeOf(QFileInfo(m_file).absolutePath()), 0700);
    if (before.contains("Other"))
        QVERIFY(contents.contains("Other=kept"));
    QVERIFY(store.verify(QStringLiteral("Secret")));
}

void PasswordStoreTest::emptyPasswordRemovesProtection()
{
    PasswordStore store(m_file);
    QVERIFY(store.save(QStringLiteral("pw")));
    QVERIFY(!store.verify(QString()));
    QVERIFY(store.save(QString()));
    QCOMPARE(store.state(), PasswordStore::State::NotSet);
    QVERIFY(!readAll(m_file).contains("PassSet"));
    QVERIFY(store.verify(QString()));
    QVERIFY(!store.verify(QStringLiteral("pw")));
    QCOMPARE(modeOf(m_file), 0600);
}

void PasswordStoreTest::unusableValueFailsClosed_data()
{
    QTest::addColumn<QByteArray>("contents");
    const QByteArray good = hashOf("Secret");
    QVERIFY(good.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
    const QByteArray tail = good.mid(good.indexOf("$", 30)); // "$salt$hash"
    const auto entry = [](const QByteArray &value) {
        return "[Settings]\nPassSet=\"" + value + "\"\n";
    };
    QTest::newRow("the password in plain text") << QByteArray("[Settings]\nPassSet=Secret\n");
    QTest::newRow("truncated hash") << entry(good.left(good.size() - 6));
    QTest::newRow("hash with trailing text") << entry(good + "x");
    QTest::newRow("damaged salt") << entry(QByteArray(good).replace(31, 4, "!!!!"));
    QTest::newRow("prefix only") << entry("$argon2id$");
    QTest::newRow("unknown kind of hash")
        << entry("$scrypt$ln=15,r=8,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA");
    QTest::newRow("bcrypt hash")
        << entry("$2y$10$abcdefghijklmnopqrstuuJ1pDkZrJfZ5gKQOq1d4M8dN0Bl3N3sG");
    QTest::newRow("hand-edited without quotes (read as a list)") << "[Settings]\nPassSet=" + good + "\n";
    QTest::newRow("bytes instead of text") << QByteArray("[Settings]\nPassSet=@ByteArray(Secret)\n");
    QTest::newRow("billions of passes") << entry("$argon2id$v=19$m=65536,t=4000000000,p=1" + tail);
    QTest::newRow("terabytes of memory") << entry("$argon2id$v=19$m=4294967295,t=2,p=1" + tail);
    QTest::newRow("control character") << entry(QByteArray(good).insert(20, '\x01'));
    QTest::newRow("far too long") << entry(good + QByteArray(200, 'A'));
    // A file that cannot be read as settings may have held a password.
    QTest::newRow("damaged settings file") << "[Settings\nPassSet=\"" + good + "\"\n";
}

void PasswordStoreTest::unusableValueFailsClosed()
{
    QFETCH(QByteArray, contents);
    QVERIFY(writeAll(m_file, contents));
    PasswordStore store(m_file);
    QCOMPARE(store.state(), PasswordStore::State::Unusable);
    QVERIFY(!store.verify(QStringLiteral("Secret")));
    QVERIFY(!store.verify(QString()));
    // Refusing leaves the file alone.
    QCOMPARE(readAll(m_file), contents);
}

void PasswordStoreTest::oldHashIsRenewedOnGoodPassword_data()
{
    QTest::addColumn<QByteArray>("oldHash");
    QTest::newRow("argon2id, more passes") << hashOf("Secret", 3);
    QTest::newRow("argon2id, less memory") << hashOf("Secret", 2, 32 * 1024 * 1024);
    QTest::newRow("argon2i") << argon2iHashOf("Secret");
}

void PasswordStoreTest::oldHashIsRenewedOnGoodPassword()
{
    QFETCH(QByteArray, oldHash);
    QVERIFY(!oldHash.isEmpty());
    QVERIFY(writeAll(m_file, "[Settings]\nPassSet=\"" + oldHash + "\"\n"));
    PasswordStore store(m_file);
    QCOMPARE(store.state(), PasswordStore::State::Set);

    QVERIFY(!store.verify(QStringLiteral("secret")));
    QCOMPARE(storedValue(m_file).toLatin1(), oldHash); // a wrong password changes nothing

    QVERIFY(store.verify(QStringLiteral("Secret")));
    const QByteArray renewed = storedValue(m_file).toLatin1();
    QVERIFY(renewed.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
    QCOMPARE(crypto_pwhash_str_needs_rehash(renewed.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    QCOMPARE(modeOf(m_file), 0600);

    // A current hash is left as it is.
    QVERIFY(store.verify(QStringLiteral("Secret")));
    QCOMPARE(storedValue(m_file).toLatin1(), renewed);
}

void PasswordStoreTest::saveFailureIsReported()
{
    // The settings folder's place is taken by a file.
    const QString blocker = m_dir->filePath(QStringLiteral("Vantrel"));
    QVERIFY(writeAll(blocker, "not a folder"));
    PasswordStore store(m_file);
    const Result saved = store.save(QStringLiteral("Secret"));
    QVERIFY(!saved);
    QVERIFY(!saved.error.isEmpty());
    QCOMPARE(readAll(blocker), QByteArray("not a folder"));
}

void PasswordStoreTest::userSettingsFile()
{
    // Application "Vantrel" in the user's configuration folder.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        QSKIP("needs XDG_CONFIG_HOME (set when run through ctest)");
    QCOMPARE(PasswordStore().settingsFile(), QDir(config).filePath(QStringLiteral("Vantrel/Vantrel.conf")));
}

QTEST_GUILESS_MAIN(PasswordStoreTest)
#include "tst_passwordstore.moc"
