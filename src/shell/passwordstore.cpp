#include "shell/passwordstore.h"

#include "crypto/sodium.h"
#include "platform/regularfile.h"
#include "platform/safefile.h"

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
    return QStringLiteral("\"%1\" cannot be read: line %2 %3")
        .arg(QDir::toNativeSeparators(file))
        .arg(line)
        .arg(what);
}

// The settings file as read: its lines, and where the entry is.
//
// The file is read as the INI files QSettings writes: "[Section]" lines,
// "key=value" lines, comments starting with ";" or "#", blank lines. Any
// other line means the file is damaged (cut off, for example), and then the
// password cannot be read for sure.
struct Settings {
    bool readable = false;
    QString problem; // when not readable: why, naming the file
    QList<QByteArray> lines; // without their line breaks
    bool endsWithLineBreak = true;
    QList<int> entryLines; // the lines of Settings/PassSet
    int firstSectionLine = -1; // the first "[Settings]" line
};

Settings readSettings(const QString &file)
{
    Settings settings;
    const QByteArray name = QFile::encodeName(file);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 && errno == ENOENT) {
        // No settings yet (nor perhaps their folder).
        settings.readable = true;
        return settings;
    }
    QByteArray contents;
    if (const Result read = RegularFile::read(file, MaxSettingsSize, contents); !read) {
        settings.problem = read.error;
        return settings;
    }
    if (contents.startsWith("\xEF\xBB\xBF"))
        contents.remove(0, 3);
    settings.endsWithLineBreak = contents.isEmpty() || contents.endsWith('\n');
    settings.lines = contents.split('\n');
    if (settings.lines.size() > 1 && settings.lines.last().isEmpty())
        settings.lines.removeLast();
    QByteArray section;
    for (int i = 0; i < settings.lines.size(); ++i) {
        QByteArray &line = settings.lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray text = line.trimmed();
        if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
            continue;
        if (text.startsWith('[')) {
            if (!text.endsWith(']')) {
                settings.problem = damaged(file, i + 1, QStringLiteral("is a damaged section name."));
                return settings;
            }
            section = text.mid(1, text.size() - 2).trimmed();
            if (section == Section && settings.firstSectionLine < 0)
                settings.firstSectionLine = i;
            continue;
        }
        const qsizetype equals = text.indexOf('=');
        if (equals < 0) {
            settings.problem = damaged(file, i + 1, QStringLiteral("is neither a section nor a setting."));
            return settings;
        }
        if (section == Section && text.left(equals).trimmed() == Key)
            settings.entryLines << i;
    }
    if (settings.entryLines.size() > 1) {
        settings.problem = damaged(file, settings.entryLines[1] + 1,
                                   QStringLiteral("holds the password a second time."));
        return settings;
    }
    settings.readable = true;
    return settings;
}

struct Stored {
    PasswordStore::State state = PasswordStore::State::Unusable;
    QByteArray hash;  // NUL-terminated by QByteArray, as libsodium wants it
    QString problem;  // for Unreadable
};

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

Stored readStored(const QString &file)
{
    const Settings settings = readSettings(file);
    if (!settings.readable)
        return {PasswordStore::State::Unreadable, {}, settings.problem};
    if (settings.entryLines.isEmpty())
        return {PasswordStore::State::NotSet, {}, {}};
    const int at = settings.entryLines.first();
    const QByteArray line = settings.lines[at].trimmed();
    const QByteArray raw = line.mid(line.indexOf('=') + 1).trimmed();
    // An empty entry on a last line without its line break may be one cut
    // off right after "=".
    if (raw.isEmpty() && at == settings.lines.size() - 1 && !settings.endsWithLineBreak)
        return {PasswordStore::State::Unreadable, {},
                damaged(file, at + 1, QStringLiteral("is cut off."))};
    const std::optional<QByteArray> text = textValue(raw);
    if (!text)
        return {};
    if (text->isEmpty())
        return {PasswordStore::State::NotSet, {}, {}};

    Stored stored;
    stored.hash = *text;
    if (stored.hash.size() >= qsizetype(crypto_pwhash_STRBYTES) || !hasHashForm(stored.hash))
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

bool PasswordStore::verify(const QString &typed, QString *unreadable)
{
    const Stored stored = readStored(m_file);
    switch (stored.state) {
    case State::NotSet:
        return typed.isEmpty();
    case State::Unreadable:
        if (unreadable)
            *unreadable = unreadableMessage(stored.problem);
        return false;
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
    Settings settings = readSettings(m_file);
    if (!settings.readable)
        return Result::failure(QStringLiteral("The settings cannot be read, so they were not changed.\n\n")
                               + settings.problem);

    QByteArray entry;
    if (!password.isEmpty()) {
        if (!Sodium::init())
            return Result::failure(QStringLiteral("The cryptographic library could not be started."));
        char out[crypto_pwhash_STRBYTES];
        const SecretBytes bytes(password);
        if (crypto_pwhash_str(out, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
            return Result::failure(QStringLiteral("There is not enough memory to protect the password."));
        // Quoted, as QSettings writes a text holding commas.
        entry = Key + "=\"" + QByteArray(out) + '"';
    }

    // The other lines stay as they are; the entry goes under the first
    // [Settings] line, or into a new section at the end.
    QList<QByteArray> lines = settings.lines;
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    for (auto it = settings.entryLines.crbegin(); it != settings.entryLines.crend(); ++it)
        lines.removeAt(*it);
    if (!entry.isEmpty()) {
        if (settings.firstSectionLine >= 0) {
            lines.insert(settings.firstSectionLine + 1, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QByteArray();
            lines << '[' + Section + ']' << entry;
        }
    }
    QByteArray contents = lines.join('\n');
    if (!contents.isEmpty())
        contents += '\n';

    if (const Result ready = makePrivate(m_file); !ready)
        return ready;
    if (const Result written = SafeFile::write(m_file, contents, OwnerOnly); !written)
        return Result::failure(QStringLiteral("The settings file %1 could not be written.\n\n%2")
                                   .arg(m_file, written.error));
    return Result::success();
}
