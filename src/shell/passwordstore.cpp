#include "shell/passwordstore.h"

#include "crypto/sodium.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

#include <sodium.h>

namespace {

const QString Key = QStringLiteral("Settings/PassSet");

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A byte copy of a password that is wiped when it goes.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text)
        : m_bytes(text.toUtf8())
    {
    }
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Whether a value has the form of the hash strings libsodium makes (16-byte
// salt, 32-byte hash) with costs within what this program would ever use. A
// hand-edited value asking for gigabytes of memory or billions of passes
// would otherwise stall every start-up; it is refused instead.
bool hasHashForm(const QByteArray &hash)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\$argon2id?\\$v=19\\$m=(\\d{1,10}),t=(\\d{1,10}),p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(hash));
    if (!m.hasMatch())
        return false;
    const qulonglong memoryKiB = m.captured(1).toULongLong();
    const qulonglong passes = m.captured(2).toULongLong();
    return memoryKiB <= crypto_pwhash_MEMLIMIT_SENSITIVE / 1024
        && passes <= crypto_pwhash_argon2i_OPSLIMIT_SENSITIVE;
}

// Whether the settings file could not be read or understood. QSettings
// reports a file it cannot parse only to the object that parsed it; later
// objects in this process get the cached contents without the error. So the
// damaged version of the file (its size and time, which QSettings also uses
// to see a change) is remembered here.
bool isDamaged(const QSettings &settings, const QString &file)
{
    struct Version {
        qint64 size;
        QDateTime modified;
        bool operator==(const Version &) const = default;
    };
    static QHash<QString, Version> damaged;
    const QFileInfo info(file);
    const Version now{info.size(), info.lastModified()};
    switch (settings.status()) {
    case QSettings::NoError: {
        const auto it = damaged.constFind(info.absoluteFilePath());
        return it != damaged.constEnd() && *it == now;
    }
    case QSettings::FormatError:
        damaged.insert(info.absoluteFilePath(), now);
        return true;
    case QSettings::AccessError:
        break;
    }
    return true;
}

struct Stored {
    PasswordStore::State state = PasswordStore::State::Unusable;
    QByteArray hash; // NUL-terminated by QByteArray, as libsodium wants it
};

Stored readStored(const QString &file)
{
    const QSettings settings(file, QSettings::IniFormat);
    // A settings file that cannot be read or understood may hold a
    // password: refuse rather than let everyone in.
    if (isDamaged(settings, file))
        return {};
    if (!settings.contains(Key))
        return {PasswordStore::State::NotSet, {}};
    const QVariant value = settings.value(Key);
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    if (text.isEmpty())
        return {PasswordStore::State::NotSet, {}};

    Stored stored;
    stored.hash = text.toLatin1();
    if (text.size() >= qsizetype(crypto_pwhash_STRBYTES) || !hasHashForm(stored.hash))
        return {};
    // libsodium reads the whole string here: a truncated or damaged hash,
    // or one of a kind it does not know, gives -1.
    if (!Sodium::init()
        || crypto_pwhash_str_needs_rehash(stored.hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
            < 0)
        return {};
    stored.state = PasswordStore::State::Set;
    return stored;
}

// The settings file exists and only its owner may read or write it.
Result makePrivate(const QString &file)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return Result::failure(QStringLiteral("The folder %1 could not be made.").arg(folder));
        QFile::setPermissions(folder, OwnerOnly | QFileDevice::ExeOwner);
    }
    if (!info.exists()) {
        QFile created(file);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
            return Result::failure(QStringLiteral("The settings file %1 could not be made.").arg(file));
        return Result::success();
    }
    if (!QFile::setPermissions(file, OwnerOnly))
        return Result::failure(QStringLiteral("The settings file %1 could not be protected.").arg(file));
    return Result::success();
}

} // namespace

PasswordStore::PasswordStore()
    : m_file(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                       QStringLiteral("Vantrel"))
                 .fileName())
{
}

PasswordStore::PasswordStore(const QString &settingsFile)
    : m_file(settingsFile)
{
}

PasswordStore::State PasswordStore::state() const
{
    return readStored(m_file).state;
}

bool PasswordStore::verify(const QString &typed)
{
    const Stored stored = readStored(m_file);
    switch (stored.state) {
    case State::NotSet:
        return typed.isEmpty();
    case State::Unusable:
        return false;
    case State::Set:
        break;
    }
    const SecretBytes password(typed);
    if (crypto_pwhash_str_verify(stored.hash.constData(), password.data(), password.size()) != 0)
        return false;
    if (crypto_pwhash_str_needs_rehash(stored.hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE)
        == 1) {
        // Good password, old costs: the stored hash is renewed; should that
        // fail, the old one still works.
        save(typed);
    }
    return true;
}

Result PasswordStore::save(const QString &password)
{
    QString hash;
    if (!password.isEmpty()) {
        if (!Sodium::init())
            return Result::failure(QStringLiteral("The cryptographic library could not be started."));
        char out[crypto_pwhash_STRBYTES];
        const SecretBytes bytes(password);
        if (crypto_pwhash_str(out, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
            return Result::failure(QStringLiteral("There is not enough memory to protect the password."));
        hash = QString::fromLatin1(out);
    }

    if (const Result ready = makePrivate(m_file); !ready)
        return ready;
    QSettings settings(m_file, QSettings::IniFormat);
    if (hash.isEmpty())
        settings.remove(Key);
    else
        settings.setValue(Key, hash);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return Result::failure(QStringLiteral("The settings file %1 could not be written.").arg(m_file));
    // Writing replaces the file; the new one must be as private as the old.
    if (!QFile::setPermissions(m_file, OwnerOnly))
        return Result::failure(QStringLiteral("The settings file %1 could not be protected.").arg(m_file));
    return Result::success();
}
