#include "shell/logic/passwordstore.h"

#include "crypto/logic/sodium.h"
#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <optional>
#include <sodium.h>
#include <sys/stat.h>

namespace {

const QByteArray Section = "Settings";
const QByteArray Key = "PassSet";

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Far more than the settings ever hold; a larger file is not settings.
constexpr qint64 MaxSettingsSize = 1 << 20;

// A byte copy of a password that is wiped when it goes.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text)
        : m_bytes(text.toUtf8())
    { }
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Whether a value has the form of the hash strings libsodium makes (16-byte
// salt, 32-byte hash, one lane) with costs the program accepts: at most
// libsodium's moderate costs for its kind, the most the program itself uses
// (for its encrypted files). A hand-edited value asking for a gigabyte and
// eight passes would take seconds and gigabytes at every attempt; it is
// refused before any hashing.
bool hasHashForm(const QByteArray &hash)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\$argon2(id?)\\$v=19\\$m=(\\d{1,10}),t=(\\d{1,10}),p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(hash));
    if (!m.hasMatch())
        return false;
    const bool argon2id = m.captured(1) == u"id";
    const qulonglong memoryKiB = m.captured(2).toULongLong();
    const qulonglong passes = m.captured(3).toULongLong();
    if (argon2id)
        return memoryKiB <= crypto_pwhash_argon2id_MEMLIMIT_MODERATE / 1024
            && passes <= crypto_pwhash_argon2id_OPSLIMIT_MODERATE;
    return memoryKiB <= crypto_pwhash_argon2i_MEMLIMIT_MODERATE / 1024
        && passes <= crypto_pwhash_argon2i_OPSLIMIT_MODERATE;
}

QString unreadableMessage(const QString &why)
{
    return QStringLiteral("The settings cannot be read, so no password can be checked.\n\n%1").arg(why);
}

QString damaged(const QString &file, int line, const QString &what)
{
    return QStringLiteral("\"%1\" cannot be read: line %2 %3").arg(QDir::toNativeSeparators(file)).arg(line).arg(what);
}

// The first line of every settings file the program writes. A file that
// begins with it must go on exactly as the program writes it, with the
// PassSet line saying whether a password is set, so a part cut off or
// damaged is noticed. (A file cut to nothing at all is one of those written
// before the marker, for no password: that cannot be told apart.)
const QByteArray Marker
    = "; Vantrel settings. PassSet is the start-up password's hash, or \"\" when no password is set.";

// The whole files the program wrote before it began them with the marker,
// when no password was set: read as they were meant.
bool isEarlierFileWithoutPassword(const QByteArray &contents)
{
    return contents.isEmpty() || contents == "[Settings]\n";
}

struct Stored {
    PasswordStore::State state = PasswordStore::State::Unusable;
    QByteArray hash;          // NUL-terminated by QByteArray, as libsodium wants it
    QString problem;          // for Unreadable
    bool earlierForm = false; // written before the marker: written anew once a password is good
};

Stored unreadable(const QString &problem)
{
    return {PasswordStore::State::Unreadable, {}, problem, false};
}

// The entry's value as QSettings gives it back: a text, or nothing for a
// value that is not one (a list, a byte array, a variant).
std::optional<QByteArray> textValue(const QByteArray &raw)
{
    if (raw.startsWith('"')) {
        QByteArray text;
        qsizetype i = 1;
        for (; i < raw.size() && raw[i] != '"'; ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                ++i;
                if (raw[i] != '"' && raw[i] != '\\')
                    return std::nullopt; // an escape no hash string holds
            }
            text += raw[i];
        }
        if (i >= raw.size() || !raw.mid(i + 1).trimmed().isEmpty())
            return std::nullopt; // unclosed, or more after it (a list)
        return text;
    }
    if (raw.startsWith('@') || raw.contains(',') || raw.contains('\\') || raw.contains(';'))
        return std::nullopt;
    return raw;
}

// A hash this program can check passwords against: of the form and costs it
// accepts, and whole to libsodium.
bool isUsableHash(const QByteArray &hash)
{
    if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES) || !hasHashForm(hash))
        return false;
    // libsodium reads the whole string here: a truncated or damaged hash,
    // or one of a kind it does not know, gives -1.
    return Sodium::init()
        && crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        >= 0;
}

// Reads the settings file as the program writes it, and nothing else:
//
//   ; Vantrel settings. ...            (the marker)
//   [Settings]
//   PassSet="<hash>"                   (or PassSet="" for no password)
//
// each line ending in a line break. A file without the marker is one
// written before it: "[Settings]" and one PassSet line, its value read as
// QSettings reads it, or one of the two files written then for no password.
// Whatever else is in the file, or missing from it (a changed letter in a
// name, a line cut off, another line), makes it unreadable, naming the line:
// only a missing file means that no password is set.
Stored readStored(const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0 && errno == ENOENT)
        return {PasswordStore::State::NotSet, {}, {}, false}; // no settings yet
    QByteArray contents;
    if (const Result read = RegularFile::read(file, MaxSettingsSize, contents); !read)
        return unreadable(read.error);
    if (isEarlierFileWithoutPassword(contents))
        return {PasswordStore::State::NotSet, {}, {}, true};

    QList<QByteArray> lines = contents.split('\n');
    if (!lines.last().isEmpty())
        return unreadable(damaged(file, int(lines.size()), QStringLiteral("is cut off.")));
    lines.removeLast();
    int at = 0;
    const bool marked = lines.first() == Marker;
    if (marked)
        ++at;
    if (at >= lines.size())
        return unreadable(damaged(file, at, QStringLiteral("is followed by nothing: the rest is cut off.")));
    if (lines[at] != '[' + Section + ']')
        return unreadable(damaged(file, at + 1, QStringLiteral("is not the line \"[Settings]\".")));
    ++at;
    if (at >= lines.size())
        return unreadable(damaged(file, at, QStringLiteral("is followed by nothing: the PassSet line is cut off.")));
    const QByteArray prefix = Key + '=';
    if (!lines[at].startsWith(prefix))
        return unreadable(damaged(file, at + 1, QStringLiteral("is not the PassSet line.")));
    if (at + 1 < lines.size())
        return unreadable(damaged(file, at + 2,
                                  lines[at + 1].startsWith(prefix)
                                      ? QStringLiteral("holds the password a second time.")
                                      : QStringLiteral("is more than the settings hold.")));
    const QByteArray raw = lines[at].mid(prefix.size());

    if (marked) {
        // Exactly as written: "" or a quoted hash.
        if (raw == "\"\"")
            return {PasswordStore::State::NotSet, {}, {}, false};
        const QByteArray hash = raw.size() > 2 && raw.startsWith('"') && raw.endsWith('"') ? raw.mid(1, raw.size() - 2)
                                                                                           : QByteArray();
        if (hash.contains('"') || !isUsableHash(hash))
            return unreadable(damaged(file, at + 1, QStringLiteral("holds a damaged password hash.")));
        return {PasswordStore::State::Set, hash, {}, false};
    }

    const std::optional<QByteArray> text = textValue(raw.trimmed());
    if (!text)
        return {PasswordStore::State::Unusable, {}, {}, true};
    if (text->isEmpty())
        return {PasswordStore::State::NotSet, {}, {}, true};
    if (!isUsableHash(*text))
        return {PasswordStore::State::Unusable, {}, {}, true};
    return {PasswordStore::State::Set, *text, {}, true};
}

// The settings folder exists, and the settings file, when there is one, is
// readable and writable by its owner alone.
Result makePrivate(const QString &file)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return Result::failure(QStringLiteral("The folder %1 could not be made.").arg(folder));
        QFile::setPermissions(folder, OwnerOnly | QFileDevice::ExeOwner);
    }
    if (info.exists() && !QFile::setPermissions(file, OwnerOnly))
        return Result::failure(QStringLiteral("The settings file %1 could not be protected.").arg(file));
    return Result::success();
}

} // namespace

PasswordStore::PasswordStore()
    // Where QSettings keeps the user's settings of application "Vantrel".
    : m_file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
             + QStringLiteral("/Vantrel/Vantrel.conf"))
{ }

PasswordStore::PasswordStore(const QString &settingsFile)
    : m_file(settingsFile)
{ }

PasswordStore::State PasswordStore::state() const
{
    return readStored(m_file).state;
}

PasswordStore::Verdict PasswordStore::verify(const QString &typed)
{
    const Stored stored = readStored(m_file);
    switch (stored.state) {
    case State::NotSet:
        if (!typed.isEmpty())
            return {};
        // Written anew, saying so: from now on no cut or damage of the file
        // reads as "no password".
        if (stored.earlierForm)
            (void)writeEntry(QByteArray());
        return {true, {}};
    case State::Unreadable: return {false, unreadableMessage(stored.problem)};
    case State::Unusable: return {};
    case State::Set: break;
    }
    const SecretBytes password(typed);
    if (crypto_pwhash_str_verify(stored.hash.constData(), password.data(), password.size()) != 0)
        return {};
    if (crypto_pwhash_str_needs_rehash(stored.hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE)
        == 1) {
        // Good password, old costs: the stored hash is renewed; should that
        // fail, the old one still works.
        (void)save(typed);
    } else if (stored.earlierForm) {
        (void)writeEntry(stored.hash);
    }
    return {true, {}};
}

Result PasswordStore::save(const QString &password)
{
    if (const Stored stored = readStored(m_file); stored.state == State::Unreadable)
        return Result::failure(QStringLiteral("The settings cannot be read, so they were not changed.\n\n")
                               + stored.problem);
    if (password.isEmpty())
        return writeEntry(QByteArray());
    if (!Sodium::init())
        return Result::failure(QStringLiteral("The cryptographic library could not be started."));
    char out[crypto_pwhash_STRBYTES];
    const SecretBytes bytes(password);
    if (crypto_pwhash_str(out, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return Result::failure(QStringLiteral("There is not enough memory to protect the password."));
    return writeEntry(QByteArray(out));
}

Result PasswordStore::writeEntry(const QByteArray &hash)
{
    // The whole file, as readStored() reads it; quoted, as QSettings writes
    // a text holding commas.
    const QByteArray contents = Marker + "\n[" + Section + "]\n" + Key + "=\"" + hash + "\"\n";
    if (const Result ready = makePrivate(m_file); !ready)
        return ready;
    if (const Result written = SafeFile::write(m_file, contents, OwnerOnly); !written)
        return Result::failure(
            QStringLiteral("The settings file %1 could not be written.\n\n%2").arg(m_file, written.error));
    return Result::success();
}
