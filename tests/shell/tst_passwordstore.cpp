/*
 * Tests PasswordStore, which keeps an argon2id password hash in an INI-style settings file and
 * reports whether a password is set, usable or unreadable. Before each test, init() creates a
 * fresh temporary folder and points m_file at Vantrel/Vantrel.conf inside it. The folder itself is
 * not yet created. Small helpers write raw bytes, read file modes and the stored entry, and make
 * reference hashes straight with libsodium, so each test can check state(), verify() and save()
 * against what is actually on disk. main also serves as a helper process: given
 * --check-empty-password and a path, it runs one check and prints the verdict, which lets a test
 * check as another user.
 */
#include "crypto/logic/sodium.h"
#include "shell/logic/passwordstore.h"
#include "support/hostilefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hash string made directly with libsodium, as another version of the
// program (or another tool) might have stored it.
QByteArray hashOf(const QByteArray &password, unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE,
                  size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE)
{
    // crypto_pwhash_str writes a NUL-terminated string that fits in STRBYTES. The QByteArray built
    // from it at the return copies up to that NUL. On failure an empty array comes back, which
    // oldHashIsRenewedOnGoodPassword checks for.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), size_t(password.size()), ops, mem) != 0)
        return {};
    return out;
}

// Same as hashOf but with the older argon2i variant at its interactive costs, giving a valid hash
// of a kind the store should replace.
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
    struct stat st = {};
    // Returns -1 when stat fails, so a missing path never compares equal to an expected mode such
    // as 0600.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits, so a
    // regular file with rw for the owner gives exactly 0600.
    return int(st.st_mode & 07777);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first because m_file lives in a subfolder that does not exist
    // after init(). The result is ignored: if this fails, the open below fails and false is
    // returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Succeeds only if every byte was written, so a short write fails the caller's QVERIFY.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The entry as the file holds it, quotes taken off.
QString storedValue(const QString &file)
{
    // Multiline so ^ and $ match at each line. The quotes are optional and the capture stops at a
    // quote or line break, so both PassSet="x" and PassSet=x give x. The pattern is compiled once.
    static const QRegularExpression entry(QStringLiteral("^PassSet=\"?([^\"\\n]*)\"?$"),
                                          QRegularExpression::MultilineOption);
    // When no PassSet line exists, captured(1) gives an empty string, the same as an explicitly
    // empty entry.
    return entry.match(QString::fromUtf8(readAll(file))).captured(1);
}

// Started as a process of its own by the test, as another user: checks the
// empty password against the settings file and tells the outcome.
int checkEmptyPassword(const QString &file)
{
    PasswordStore store(file);
    const PasswordStore::Verdict verdict = store.verify(QString());
    // The first line is the accepted flag and the second is the unreadable reason, which is empty
    // when the file was read. settingsFolderClosedToTheUser matches on exactly this layout.
    std::printf("accepted=%d\n%s\n", int(verdict.accepted), qPrintable(verdict.unreadable));
    return 0;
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
    void unreadableSettingsFailClosed_data();
    void unreadableSettingsFailClosed();
    void damagedNamesFailClosed_data();
    void damagedNamesFailClosed();
    void earlierFilesReadAsTheyMeant_data();
    void earlierFilesReadAsTheyMeant();
    void settingsFolderClosedToTheUser();
    void oldHashIsRenewedOnGoodPassword_data();
    void oldHashIsRenewedOnGoodPassword();
    void saveFailureIsReported();
    void userSettingsFile();

private:
    // Replaced in every init(), so the previous test's folder is deleted when the old
    // QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Its parent folder Vantrel is created only by whatever writes there first: writeAll, save()
    // or a test's own mkpath.
    QString m_file;
};

void PasswordStoreTest::initTestCase()
{
    // QtTest runs initTestCase before any _data function, so the libsodium calls in hashOf during
    // data setup come after this.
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
    QTest::newRow("empty entry") << QByteArray("[Settings]\nPassSet=\n");
    QTest::newRow("empty quoted entry") << QByteArray("[Settings]\nPassSet=\"\"\n");
}

void PasswordStoreTest::noPasswordSet()
{
    QFETCH(QByteArray, contents);
    // A null contents value means leave the file absent; the two entry rows write a file whose
    // PassSet is empty.
    if (!contents.isNull())
        QVERIFY(writeAll(m_file, contents));
    PasswordStore store(m_file);
    QCOMPARE(store.state(), PasswordStore::State::NotSet);
    // With no password set, only the empty password is accepted; a single blank is already a
    // different password.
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
    // A null QString typed against a set password must be refused like any other wrong text.
    QTest::newRow("empty") << pw << QString() << false;
    QTest::newRow("prefix") << pw << QStringLiteral("Secret") << false;
    // Non-ASCII letters are compared as the bytes typed (UTF-8), so a
    // differently composed "é" is another password.
    const QString accented = QStringLiteral("caf\u00e9 \u2713");
    QTest::newRow("accented, exact") << accented << accented << true;
    // Here e followed by U+0301 differs in bytes from the precomposed U+00E9 in the stored
    // password, so the two are not treated as equal.
    QTest::newRow("accented, decomposed") << accented << QStringLiteral("cafe\u0301 \u2713") << false;
}

void PasswordStoreTest::exactMatchOnly()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    PasswordStore store(m_file);
    // Result converts to true on success. save() also updates this store's own state, checked on
    // the next line.
    QVERIFY(store.save(stored));
    QCOMPARE(store.state(), PasswordStore::State::Set);
    QCOMPARE(store.verify(typed).accepted, accepted);
    // A fresh reader (a later run of the program) agrees.
    PasswordStore later(m_file);
    // Reads the hash back from disk alone, showing the match does not depend on anything kept in
    // memory by the store that saved.
    QCOMPARE(later.verify(typed).accepted, accepted);
}

void PasswordStoreTest::fileHoldsHashOnlyAndIsPrivate_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file yet
    QTest::addColumn<int>("modeBefore");
    // The mode 0 is never applied: a null before skips the chmod.
    QTest::newRow("new file") << QByteArray() << 0;
    QTest::newRow("existing readable file") << QByteArray("[Settings]\n") << 0644;
    // A world-writable file holding the password in plain text. After save both the plain text and
    // the loose mode must be gone.
    QTest::newRow("existing file, plain password") << QByteArray("[Settings]\nPassSet=Secret\n") << 0666;
}

void PasswordStoreTest::fileHoldsHashOnlyAndIsPrivate()
{
    QFETCH(QByteArray, before);
    QFETCH(int, modeBefore);
    if (!before.isNull()) {
        QVERIFY(writeAll(m_file, before));
        // Loosens the mode first, so the 0600 check below shows save() tightens an existing file's
        // mode, not only a new file's.
        QCOMPARE(::chmod(QFile::encodeName(m_file).constData(), mode_t(modeBefore)), 0);
    }
    PasswordStore store(m_file);
    const Result saved = store.save(QStringLiteral("Secret"));
    QVERIFY2(saved, qPrintable(saved.error));

    const QByteArray contents = readAll(m_file);
    // The plain password must not appear anywhere in the bytes, not just in the PassSet value.
    QVERIFY2(!contents.contains("Secret"), contents.constData());
    QVERIFY(storedValue(m_file).startsWith(QStringLiteral("$argon2id$")));
    QCOMPARE(modeOf(m_file), 0600);
    // The folder mode is checked only when save() created the folder. Otherwise writeAll's mkpath
    // made it with default permissions.
    if (before.isNull())
        QCOMPARE(modeOf(QFileInfo(m_file).absolutePath()), 0700);
    QVERIFY(store.verify(QStringLiteral("Secret")));
}

void PasswordStoreTest::emptyPasswordRemovesProtection()
{
    PasswordStore store(m_file);
    QVERIFY(store.save(QStringLiteral("pw")));
    // Once a password is set, the empty password no longer passes.
    QVERIFY(!store.verify(QString()));
    // Saving the empty password turns protection off. It does not fail or leave the old hash in
    // place.
    QVERIFY(store.save(QString()));
    QCOMPARE(store.state(), PasswordStore::State::NotSet);
    // Said explicitly: no password.
    QVERIFY(readAll(m_file).contains("\nPassSet=\"\"\n"));
    QVERIFY(store.verify(QString()));
    QVERIFY(!store.verify(QStringLiteral("pw")));
    QCOMPARE(modeOf(m_file), 0600);
}

void PasswordStoreTest::unusableValueFailsClosed_data()
{
    QTest::addColumn<QByteArray>("contents");
    const QByteArray good = hashOf("Secret");
    // Checks that hashOf uses libsodium's interactive costs: 65536 KiB of memory, 2 passes, 1
    // lane. The offsets below rely on this exact 31-byte prefix.
    QVERIFY(good.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
    // The prefix is 31 bytes long: 10 for $argon2id$, 5 for v=19$, 8 for m=65536, and 4 each for
    // t=2, and p=1$. So the $ at index 30 is the one before the salt, and tail is "$salt$hash",
    // ready to follow other cost fields.
    const QByteArray tail = good.mid(good.indexOf("$", 30)); // "$salt$hash"
    const auto entry = [](const QByteArray &value) { return "[Settings]\nPassSet=\"" + value + "\"\n"; };
    QTest::newRow("the password in plain text") << QByteArray("[Settings]\nPassSet=Secret\n");
    QTest::newRow("truncated hash") << entry(good.left(good.size() - 6));
    QTest::newRow("hash with trailing text") << entry(good + "x");
    // Index 31 is the first salt character, so four '!' characters, which are outside the base64
    // alphabet, replace the start of the salt.
    QTest::newRow("damaged salt") << entry(QByteArray(good).replace(31, 4, "!!!!"));
    QTest::newRow("prefix only") << entry("$argon2id$");
    QTest::newRow("unknown kind of hash") << entry("$scrypt$ln=15,r=8,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA");
    QTest::newRow("bcrypt hash") << entry("$2y$10$abcdefghijklmnopqrstuuJ1pDkZrJfZ5gKQOq1d4M8dN0Bl3N3sG");
    // Left unquoted, the hash's commas between m=, t= and p= make the value read as a list, as the
    // row name says.
    QTest::newRow("hand-edited without quotes (read as a list)") << "[Settings]\nPassSet=" + good + "\n";
    // The @ByteArray(...) form is how QSettings stores byte arrays rather than text.
    QTest::newRow("bytes instead of text") << QByteArray("[Settings]\nPassSet=@ByteArray(Secret)\n");
    QTest::newRow("billions of passes") << entry("$argon2id$v=19$m=65536,t=4000000000,p=1" + tail);
    QTest::newRow("terabytes of memory") << entry("$argon2id$v=19$m=4294967295,t=2,p=1" + tail);
    // Index 20 falls inside the cost fields, so the control byte sits in the middle of an
    // otherwise valid hash.
    QTest::newRow("control character") << entry(QByteArray(good).insert(20, '\x01'));
    QTest::newRow("far too long") << entry(good + QByteArray(200, 'A'));
    // Costs above the highest the program uses (for its encrypted files)
    // would make every attempt take seconds and gigabytes: refused before
    // any hashing.
    QTest::newRow("a gigabyte and eight passes") << entry("$argon2id$v=19$m=1048576,t=8,p=1" + tail);
    // Together with the three-pass hash accepted in oldHashIsRenewedOnGoodPassword_data, this row
    // places the pass limit at three. Here the memory stays at the usual 65536 KiB.
    QTest::newRow("four passes") << entry("$argon2id$v=19$m=65536,t=4,p=1" + tail);
    // 262145 KiB is one KiB over 256 MiB (262144 KiB), with passes kept at 2.
    QTest::newRow("just over 256 MiB") << entry("$argon2id$v=19$m=262145,t=2,p=1" + tail);
    // Only the lane count differs from the usual costs.
    QTest::newRow("two lanes") << entry("$argon2id$v=19$m=65536,t=2,p=2" + tail);
}

void PasswordStoreTest::unusableValueFailsClosed()
{
    QFETCH(QByteArray, contents);
    QVERIFY(writeAll(m_file, contents));
    PasswordStore store(m_file);
    // Unusable is a state of its own, separate from NotSet: the file was read, but its value
    // cannot serve as a hash.
    QCOMPARE(store.state(), PasswordStore::State::Unusable);
    QVERIFY(!store.verify(QStringLiteral("Secret")));
    // The empty password is refused too, so a bad value never reads as no password.
    QVERIFY(!store.verify(QString()));
    // Refusing leaves the file alone.
    QCOMPARE(readAll(m_file), contents);
}

void PasswordStoreTest::unreadableSettingsFailClosed_data()
{
    // Whenever the stored password cannot be read for sure, no password is
    // accepted, not even the empty one, and the reason names the file.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contents");
    // A valid file with a real hash: only the file's access, or damage around the entry, makes it
    // unreadable in these rows.
    const QByteArray good = "[Settings]\nPassSet=\"" + hashOf("Secret") + "\"\n";
    // clang-format off
    QTest::newRow("no read permission") << "unreadable" << good;
    QTest::newRow("a folder in its place") << "folder" << QByteArray();
    QTest::newRow("a named pipe in its place") << "pipe" << QByteArray();
    QTest::newRow("a link to a named pipe") << "pipelink" << QByteArray();
    QTest::newRow("cut inside the key") << "file" << QByteArray("[Settings]\nPassS");
    QTest::newRow("cut inside the section") << "file" << QByteArray("[Setti");
    QTest::newRow("damaged section line") << "file" << "[Settings\nPassSet=\"" + hashOf("Secret") + "\"\n";
    // PassSet appears twice with different values, so the store cannot tell which one holds.
    QTest::newRow("the entry twice") << "file" << good + "PassSet=\n";
    QTest::newRow("the section twice, entry twice") << "file" << good + "[Other]\nA=1\n[Settings]\nPassSet=\n";
    // 2 << 20 adds 2 MiB of ';' after a valid entry.
    QTest::newRow("larger than settings ever are") << "file" << good + QByteArray(2 << 20, ';');
    // clang-format on
}

void PasswordStoreTest::unreadableSettingsFailClosed()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    // Creates the Vantrel folder in every case, since the folder, pipe and link kinds put
    // something at m_file without using writeAll.
    QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
    const QString pipe = m_dir->filePath(QStringLiteral("pipe"));
    // The folder, pipe and pipelink kinds leave contents null and never write the file.
    if (kind == u"file" || kind == u"unreadable")
        QVERIFY(writeAll(m_file, contents));
    if (kind == u"unreadable")
        QVERIFY(QFile::setPermissions(m_file, {}));
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(m_file));
    else if (kind == u"pipe")
        QVERIFY(HostileFiles::makePipe(m_file));
    else if (kind == u"pipelink")
        QVERIFY(HostileFiles::makePipe(pipe) && QFile::link(pipe, m_file));
    // A pipe read would give settings without a password.
    std::optional<HostileFiles::PipeFeeder> feeder;
    // Covers both pipe and pipelink, because both kinds start with "pipe". The feeder is attached
    // to the pipe itself, not to the link.
    if (kind.startsWith(u"pipe"))
        feeder.emplace(kind == u"pipe" ? m_file : pipe, "[Settings]\nOther=1\n");

    PasswordStore store(m_file);
    QCOMPARE(store.state(), PasswordStore::State::Unreadable);
    // The empty and the real password are tried in turn, so neither no password nor the right
    // password gets through an unreadable file.
    for (const QString &typed : {QString(), QStringLiteral("Secret")}) {
        const PasswordStore::Verdict verdict = store.verify(typed);
        const QString &unreadable = verdict.unreadable;
        QVERIFY(!verdict);
        QVERIFY2(unreadable.contains(QStringLiteral("cannot be read")), qPrintable(unreadable));
        // The path is compared in native-separator form, as it appears in the message.
        QVERIFY2(unreadable.contains(QDir::toNativeSeparators(m_file)), qPrintable(unreadable));
    }
    // Nothing is written over what could not be read.
    QVERIFY(!store.save(QStringLiteral("New")));
    if (kind == u"file")
        QCOMPARE(readAll(m_file), contents);
    if (feeder)
        QCOMPARE(feeder->fed(), 0);
}

void PasswordStoreTest::damagedNamesFailClosed_data()
{
    // A settings file as the program writes it, damaged in one place: it is
    // not read as "no password", nor as any password; the message names the
    // line.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("line");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Vantrel.conf"));
    // Builds the template from a real save() in a throwaway folder, so each row starts from
    // exactly what the program writes.
    QVERIFY(PasswordStore(file).save(QStringLiteral("Secret")));
    const QByteArray good = readAll(file);
    // The first line of a saved file is a marker line, kept with its line break, so the damaged
    // rows can reuse it.
    const QByteArray marker = good.left(good.indexOf('\n') + 1);
    QCOMPARE(good.mid(marker.size(), 20), QByteArray("[Settings]\nPassSet=\""));
    // QByteArray::replace changes every occurrence in the copy, not just the first.
    const auto changed = [&good](const char *from, const QByteArray &to) { return QByteArray(good).replace(from, to); };
    const QByteArray hash = "\"" + hashOf("Secret") + "\"";
    QTest::newRow("one bit in the key: passSet") << changed("\nPassSet", "\npassSet") << 3;
    QTest::newRow("a NUL inside the key") << changed("\nPassSet", QByteArray("\nPass\0Set", 9)) << 3;
    QTest::newRow("a blank before the key") << changed("\nPassSet", "\n PassSet") << 3;
    QTest::newRow("a NUL inside the section name") << changed("[Settings]", QByteArray("[Set\0tings]", 11)) << 2;
    QTest::newRow("the section in small letters") << changed("[Settings]", "[settings]") << 2;
    QTest::newRow("one bit in the first line") << changed("Vantrel", "Vantrem") << 1;
    QTest::newRow("Windows line ends") << changed("\n", "\r\n") << 1;
    QTest::newRow("cut right after the section") << marker + "[Settings]" << 2;
    QTest::newRow("cut right after the section's line") << marker + "[Settings]\n" << 2;
    // Keeps the hash's opening quote and 30 bytes from $argon2id onward, then cuts without a
    // closing quote or line break.
    QTest::newRow("cut in the middle of the hash") << good.left(good.indexOf("$argon2id") + 30) << 3;
    // Only the final \n is removed; everything else is as saved.
    QTest::newRow("cut before the last line break") << good.chopped(1) << 3;
    QTest::newRow("one bit in the hash") << changed("$argon2id$", "$argon2ie$") << 3;
    QTest::newRow("a line more") << good + "Other=1\n" << 4;
    QTest::newRow("an earlier file: one bit in the key") << "[Settings]\npassSet=" + hash + "\n" << 2;
    QTest::newRow("an earlier file: another key") << QByteArray("[Settings]\nOther=1\n") << 2;
    QTest::newRow("an earlier file: another section first") << "[General]\n[Settings]\nPassSet=" + hash + "\n" << 1;
    QTest::newRow("an earlier file, cut right after the section") << QByteArray("[Settings]") << 1;
    QTest::newRow("an earlier file, cut after the key") << QByteArray("[Settings]\nPassSet=") << 2;
}

void PasswordStoreTest::damagedNamesFailClosed()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, line);
    QVERIFY(writeAll(m_file, contents));
    PasswordStore store(m_file);
    QCOMPARE(store.state(), PasswordStore::State::Unreadable);
    for (const QString &typed : {QString(), QStringLiteral("Secret")}) {
        const PasswordStore::Verdict verdict = store.verify(typed);
        const QString &unreadable = verdict.unreadable;
        QVERIFY(!verdict);
        QVERIFY2(unreadable.contains(QStringLiteral("cannot be read")), qPrintable(unreadable));
        QVERIFY2(unreadable.contains(QDir::toNativeSeparators(m_file)), qPrintable(unreadable));
        QVERIFY2(unreadable.contains(QStringLiteral("line %1 ").arg(line)), qPrintable(unreadable));
    }
    QVERIFY(!store.save(QStringLiteral("New")));
    // Refusing to save leaves the damaged bytes in place for inspection.
    QCOMPARE(readAll(m_file), contents);
}

void PasswordStoreTest::earlierFilesReadAsTheyMeant_data()
{
    // What this program wrote before its files said whether a password is
    // set. Each reads as it was meant; once a password is good, the file is
    // written anew, saying so.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("password"); // null: none set
    const QByteArray hash = hashOf("Secret");
    QTest::newRow("a password") << "[Settings]\nPassSet=\"" + hash + "\"\n" << QStringLiteral("Secret");
    QTest::newRow("the password removed") << QByteArray("[Settings]\n") << QString();
    // A completely empty file, with no section at all, still reads as no password.
    QTest::newRow("an empty password stored") << QByteArray("") << QString();
}

void PasswordStoreTest::earlierFilesReadAsTheyMeant()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, password);
    QVERIFY(writeAll(m_file, contents));
    PasswordStore store(m_file);
    QCOMPARE(store.state(), password.isNull() ? PasswordStore::State::NotSet : PasswordStore::State::Set);
    QVERIFY(!store.verify(QStringLiteral("secret")));
    // Only an accepted password rewrites the file into the current layout.
    QCOMPARE(readAll(m_file), contents); // a refusal writes nothing
    // Passing the null QString from the rows where no password is set is the same as verifying the
    // empty password.
    QVERIFY(store.verify(password));

    const QByteArray now = readAll(m_file);
    // The rewritten file starts with the ';' marker line and has the quoted entry under the
    // section, even when that entry is empty.
    QVERIFY2(now.startsWith(";") && now.contains("\n[Settings]\nPassSet=\""), now.constData());
    if (!password.isNull())
        QCOMPARE(storedValue(m_file).toLatin1(), contents.mid(20, contents.size() - 22)); // the same hash
    else
        QCOMPARE(storedValue(m_file), QString());
    QCOMPARE(modeOf(m_file), 0600);
    QVERIFY(store.verify(password));
    QVERIFY(!store.verify(QStringLiteral("x")));
}

void PasswordStoreTest::settingsFolderClosedToTheUser()
{
    // A settings folder the user may not enter: the file in it cannot even
    // be seen, which must not read as "no password set". (The superuser
    // enters every folder, so this runs as another user.)
    if (::geteuid() != 0)
        QSKIP("running a check as another user needs root");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("needs setpriv (util-linux)");
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    // Somewhere the other user can reach.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vantrel-closed-XXXXXX"));
    QVERIFY(dir.isValid());
    // 0755 lets the nobody user pass through the temporary folder to reach the Vantrel folder
    // inside it.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("Vantrel"));
    const QString file = folder + QStringLiteral("/Vantrel.conf");
    QVERIFY(writeAll(file, "[Settings]\nPassSet=\"" + hashOf("Secret") + "\"\n"));
    // Both the folder and the file go to nobody, so only the folder's own mode decides whether the
    // file can be reached.
    for (const QString &path : {folder, file})
        QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    const auto check = [&] {
        QProcess process;
        // Runs this same test binary as nobody, with group nogroup and no supplementary groups.
        // main then takes the --check-empty-password branch with the file path.
        process.start(setpriv,
                      {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                       QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                       QStringLiteral("--check-empty-password"), file});
        // Waits up to 60 seconds. Output from both streams is joined so the failure message shows
        // everything the child printed.
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    };
    // Open, the other user sees the password.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    // The empty second line means the file was read: the empty password was refused because a real
    // hash is set, not because the file could not be read.
    QVERIFY2(check().startsWith(QStringLiteral("accepted=0\n\n")), qPrintable(check()));
    // Closed, nothing is accepted, and the reason names the file.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    const QString closed = check();
    QVERIFY2(closed.startsWith(QStringLiteral("accepted=0\n")), qPrintable(closed));
    QVERIFY2(closed.contains(QStringLiteral("cannot be read")) && closed.contains(file), qPrintable(closed));
    // Puts the folder back to 0700 before the temporary folder is removed at scope end.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
}

void PasswordStoreTest::oldHashIsRenewedOnGoodPassword_data()
{
    QTest::addColumn<QByteArray>("oldHash");
    // Three passes instead of the interactive two, at the usual memory cost.
    QTest::newRow("argon2id, more passes") << hashOf("Secret", 3);
    // Two passes, the interactive count, but 32 MiB of memory instead of 64 MiB.
    QTest::newRow("argon2id, less memory") << hashOf("Secret", 2, 32 * 1024 * 1024);
    QTest::newRow("argon2i") << argon2iHashOf("Secret");
}

void PasswordStoreTest::oldHashIsRenewedOnGoodPassword()
{
    QFETCH(QByteArray, oldHash);
    // Guards against hashOf or argon2iHashOf having failed, which would otherwise test an empty
    // entry.
    QVERIFY(!oldHash.isEmpty());
    QVERIFY(writeAll(m_file, "[Settings]\nPassSet=\"" + oldHash + "\"\n"));
    PasswordStore store(m_file);
    QCOMPARE(store.state(), PasswordStore::State::Set);

    QVERIFY(!store.verify(QStringLiteral("secret")));
    // A refused password must not trigger the rehash; the old value stays byte for byte.
    QCOMPARE(storedValue(m_file).toLatin1(), oldHash); // a wrong password changes nothing

    QVERIFY(store.verify(QStringLiteral("Secret")));
    const QByteArray renewed = storedValue(m_file).toLatin1();
    QVERIFY(renewed.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
    // A return of 0 from crypto_pwhash_str_needs_rehash means the new hash already has libsodium's
    // interactive costs.
    QCOMPARE(crypto_pwhash_str_needs_rehash(renewed.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    QCOMPARE(modeOf(m_file), 0600);

    // A current hash is left as it is.
    QVERIFY(store.verify(QStringLiteral("Secret")));
    // A second correct verify leaves the renewed hash as it is, and a hash with current costs is
    // not rewritten on each check.
    QCOMPARE(storedValue(m_file).toLatin1(), renewed);
}

void PasswordStoreTest::saveFailureIsReported()
{
    // The settings folder's place is taken by a file.
    const QString blocker = m_dir->filePath(QStringLiteral("Vantrel"));
    // A regular file named Vantrel sits where the settings folder should be, so the folder for
    // m_file cannot be created.
    QVERIFY(writeAll(blocker, "not a folder"));
    PasswordStore store(m_file);
    const Result saved = store.save(QStringLiteral("Secret"));
    QVERIFY(!saved);
    // A failed Result carries a non-empty error text.
    QVERIFY(!saved.error.isEmpty());
    // The failed save leaves the blocking file's contents as they were.
    QCOMPARE(readAll(blocker), QByteArray("not a folder"));
}

void PasswordStoreTest::userSettingsFile()
{
    // Application "Vantrel" in the user's configuration folder.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        QSKIP("needs XDG_CONFIG_HOME (set when run through ctest)");
    // The default-constructed store puts its file under XDG_CONFIG_HOME as Vantrel/Vantrel.conf.
    QCOMPARE(PasswordStore().settingsFile(), QDir(config).filePath(QStringLiteral("Vantrel/Vantrel.conf")));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly two arguments after the program name select the helper mode: check one file and
    // exit, without running any tests.
    if (argc == 3 && qstrcmp(argv[1], "--check-empty-password") == 0)
        return checkEmptyPassword(QString::fromLocal8Bit(argv[2]));
    PasswordStoreTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_passwordstore.moc"
