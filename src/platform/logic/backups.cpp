#include "platform/logic/backups.h"

#include "platform/logic/encryptedfile.h"
#include "platform/logic/pagestore.h"
#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backups {

namespace {

constexpr QFileDevice::Permissions UserOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QString StampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString Suffix = QStringLiteral(".bak");
// Which page each copy was made from: {"<copy's file name>": "<page's full path>"}.
const QString RecordName = QStringLiteral("versions.json");
// Far more than 20 copies of many pages ever need.
constexpr qint64 MaxRecordSize = 4 << 20;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString cannotRead(const QString &path, const QString &why)
{
    return RegularFile::cannotRead(path, why);
}

// The page's key: its full path as the save named it.
QString pageKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A copy's name taken apart: the page's file name, the time of the save,
// and the copy's number (0 for a copy made before copies were numbered,
// which has a counter within its second instead).
struct Name {
    QString pageName;
    QDate date; // of the stamp; invalid when the stamp is no time
    QTime time;
    qulonglong number = 0;
    qulonglong withinSecond = 1;
};

std::optional<Name> parseName(const QString &fileName)
{
    // The stamp's fields are taken one by one: parsing the stamp as a text
    // asks the C library for the local time zone many times over, and each
    // time it looks at /etc/localtime again; a save lists every copy twice.
    static const QRegularExpression numbered(
        QStringLiteral("^(.+)\\.(\\d{4})-(\\d\\d)-(\\d\\d)_(\\d\\d)-(\\d\\d)-(\\d\\d)\\.(\\d{1,18})\\.bak$"));
    static const QRegularExpression older(
        QStringLiteral("^(.+)\\.(\\d{4})-(\\d\\d)-(\\d\\d)_(\\d\\d)-(\\d\\d)-(\\d\\d)(?:_(\\d{1,18}))?\\.bak$"));
    Name name;
    QRegularExpressionMatch m = numbered.match(fileName);
    if (m.hasMatch()) {
        name.number = m.captured(8).toULongLong();
        if (name.number == 0)
            return std::nullopt;
    } else {
        m = older.match(fileName);
        if (!m.hasMatch())
            return std::nullopt;
        if (!m.captured(8).isEmpty())
            name.withinSecond = m.captured(8).toULongLong();
    }
    name.pageName = m.captured(1);
    const auto field = [&m](int n) { return m.capturedView(n).toInt(); };
    name.date = QDate(field(2), field(3), field(4));
    name.time = QTime(field(5), field(6), field(7));
    if (!name.time.isValid())
        name.date = QDate();
    return name;
}

// The record as it was read: a record that is there but cannot be read
// whole (cut short, not a record, a symbolic link, ...) is refused, and
// nothing of it is used or written over.
struct Record {
    QHash<QString, QString> pages; // copy's file name -> page's full path
    Result result;                 // a success also when there is no record yet
};

Record readRecord(const QString &dir)
{
    Record record;
    const QString path = QDir(dir).filePath(RecordName);
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT) {
            record.result = Result::success(); // none yet
            return record;
        }
        record.result = Result::failure(cannotRead(path, SafeFile::reason(errno)));
        return record;
    }
    // Writing through a link would replace whatever it points at.
    if (S_ISLNK(st.st_mode)) {
        record.result = Result::failure(
            QCoreApplication::translate("Backups",
                                        "\"%1\", the record of which page each earlier version belongs to, is a "
                                        "symbolic link. It is left as it is and not written.")
                .arg(native(path)));
        return record;
    }
    QByteArray block;
    if (Result read = RegularFile::read(path, MaxRecordSize, block); !read) {
        record.result = read;
        return record;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(block, &error);
    bool whole = error.error == QJsonParseError::NoError && document.isObject();
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); whole && it != object.constEnd(); ++it) {
        whole = it.value().isString();
        record.pages.insert(it.key(), it.value().toString());
    }
    if (!whole) {
        record.pages.clear();
        record.result = Result::failure(
            QCoreApplication::translate("Backups",
                                        "\"%1\", the record of which page each earlier version belongs to, is "
                                        "damaged (cut short, or not such a record). It is left as it is.")
                .arg(native(path)));
        return record;
    }
    record.result = Result::success();
    return record;
}

Result writeRecord(const QString &dir, const QHash<QString, QString> &record)
{
    QJsonObject object;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return SafeFile::write(QDir(dir).filePath(RecordName), QJsonDocument(object).toJson(), UserOnlyFile);
}

struct Found {
    Version version;
    qulonglong number = 0;
    qulonglong withinSecond = 1;
    QDateTime modified;
};

// Newest first: numbered copies by their numbers, then the older copies by
// the files' own times, then by the names.
bool newerFirst(const Found &a, const Found &b)
{
    if (a.number != b.number)
        return a.number > b.number;
    if (a.modified != b.modified)
        return a.modified > b.modified;
    if (a.version.made != b.version.made)
        return a.version.made > b.version.made;
    return a.withinSecond > b.withinSecond;
}

// What a scan learns of each copy: enough to order them (a save's pruning:
// the names alone, and the file's time only for a copy without a number),
// or everything a list of versions shows.
enum class Detail { Order, Full };

std::vector<Found> scan(const QString &dir, const QHash<QString, QString> &record, Detail detail)
{
    std::vector<Found> found;
    if (dir.isEmpty())
        return found;
    const QDir folder(dir);
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &fileName : entries) {
        const std::optional<Name> name = parseName(fileName);
        if (!name)
            continue;
        Found f;
        f.number = name->number;
        f.withinSecond = name->withinSecond;
        f.version.copyPath = folder.absoluteFilePath(fileName);
        f.version.pageName = name->pageName;
        if (detail == Detail::Full || f.number == 0) {
            const QFileInfo entry(f.version.copyPath);
            f.modified = entry.lastModified();
            f.version.made = name->date.isValid() ? QDateTime(name->date, name->time) : f.modified;
            f.version.size = entry.size();
        }
        // Only a numbered copy is recorded; the record's page must have the
        // copy's file name.
        const QString page = name->number ? record.value(fileName) : QString();
        if (!page.isEmpty() && QFileInfo(page).fileName() == name->pageName)
            f.version.pagePath = page;
        found.push_back(std::move(f));
    }
    std::sort(found.begin(), found.end(), newerFirst);
    return found;
}

bool belongsTo(const Version &v, const QString &page)
{
    return v.pagePath == page || (v.pagePath.isEmpty() && v.pageName == QFileInfo(page).fileName());
}

// The cells of the pages the program writes: a card-safe page holds cells
// 1 ... 160 (its grid), a register page 1 ... 225.
constexpr int CardSafeCells = 160;
constexpr int RegisterCells = 225;

// Whether the content holds card data: an encrypted file, or a card-safe
// page (cells of the card safe's grid, none of a register page's beyond it),
// whatever the file is called.
bool holdsCardData(const QByteArray &start)
{
    if (EncryptedFile::startsWithMagic(start))
        return true;
    if (start.size() > PageFile::MaxSize)
        return false; // no page is that large
    PageStore page;
    if (!page.setContents(start))
        return false;
    bool cardCells = false;
    for (int n = 2; n <= CardSafeCells && !cardCells; ++n)
        cardCells = page.readProperty(PageStore::cellKey(n)).has_value();
    for (int n = CardSafeCells + 1; n <= RegisterCells && cardCells; ++n) {
        if (page.readProperty(PageStore::cellKey(n)))
            return false;
    }
    return cardCells;
}

struct Copy {
    Result result;
    QString path; // the copy made; empty when there was nothing to copy
};

// The next copy's name: the time for the reader, and a number above every
// copy's in the folder.
QString freeName(const QString &dir, const QString &fileName, const QDateTime &when)
{
    qulonglong number = 1;
    for (const Found &f : scan(dir, {}, Detail::Order))
        number = std::max(number, f.number + 1);
    const QString stem = fileName + u'.' + when.toLocalTime().toString(StampFormat) + u'.';
    QString candidate;
    do {
        candidate = QDir(dir).filePath(stem + QString::number(number++) + Suffix);
    } while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink());
    return candidate;
}

Copy copyEarlier(const QString &path, const QDateTime &when)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT)
        return {Result::success(), {}}; // a new file: nothing to keep
    if (QFileInfo(path).suffix().compare(QStringLiteral("ccf"), Qt::CaseInsensitive) == 0)
        return {Result::success(), {}}; // card data: never copied
    // Only a regular file, never waited on (RegularFile).
    QFile file;
    if (Result opened = RegularFile::open(path, file); !opened)
        return {opened, {}};
    // Whole when it may be a page, to see what it holds.
    const QByteArray start = file.read(PageFile::MaxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return {Result::failure(cannotRead(path, file.errorString())), {}};
    if (holdsCardData(start))
        return {Result::success(), {}};

    if (Result made = makeFolder(); !made)
        return {made, {}};
    const QString copyPath = freeName(folder(), QFileInfo(path).fileName(), when);
    SafeFile::Writer copy;
    if (Result opened = copy.open(copyPath, UserOnlyFile); !opened)
        return {opened, {}};
    if (copy.write(start.constData(), start.size())) {
        const int source = file.handle();
        char block[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(source, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                copy.cancel();
                return {Result::failure(cannotRead(path, why)), {}};
            }
            if (n == 0 || !copy.write(block, n))
                break; // a failed write: commit() says why
        }
    }
    if (Result committed = copy.commit(); !committed)
        return {committed, {}};
    return {Result::success(), copyPath};
}

// A link could lead the copies anywhere, and another user's folder would be
// theirs to read and fill: only a folder of the user's own is written to or
// read from.
Result checkFolder(const QString &target)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0)
        return Result::failure(
            QStringLiteral("The folder \"%1\" could not be made: %2").arg(native(target), SafeFile::reason(errno)));
    if (S_ISLNK(st.st_mode))
        return Result::failure(QStringLiteral("\"%1\" is a symbolic link. Earlier versions are kept only in a "
                                              "folder of your own: remove the link, and Vantrel makes the "
                                              "folder at the next save.")
                                   .arg(native(target)));
    if (!S_ISDIR(st.st_mode))
        return Result::failure(QStringLiteral("\"%1\" is not a folder.").arg(native(target)));
    if (st.st_uid != ::geteuid()) {
        const passwd *owner = ::getpwuid(st.st_uid);
        return Result::failure(
            QStringLiteral("The folder \"%1\" belongs to another user (%2). Earlier "
                           "versions are kept only in a folder of your own.")
                .arg(native(target), owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid)));
    }
    return Result::success();
}

// Records the copy just made for its page and removes the page's copies
// beyond the newest KeptPerPage; the copy just made is never one of them.
// Only copies known to be the page's are removed: those the record names
// for it, and those named the earlier way (made before there was a record)
// with its file name. A numbered copy the record does not name could be
// another page's of the same name, and stays. A record that cannot be read
// whole is neither used nor written: nothing is removed, and the reason is
// returned.
Result keep(const QString &copyPath, const QString &page)
{
    const QString dir = folder();
    Record record = readRecord(dir);
    if (!record.result)
        return record.result;
    record.pages.insert(QFileInfo(copyPath).fileName(), page);
    int kept = 1; // the one just made
    QSet<QString> present;
    for (const Found &f : scan(dir, record.pages, Detail::Order)) {
        const QString name = QFileInfo(f.version.copyPath).fileName();
        const bool known = f.version.pagePath == page || (f.number == 0 && belongsTo(f.version, page));
        if (!known || f.version.copyPath == copyPath || kept++ < KeptPerPage)
            present.insert(name);
        else if (!QFile::remove(f.version.copyPath))
            present.insert(name);
    }
    // The record names only copies that are there.
    for (auto it = record.pages.begin(); it != record.pages.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = record.pages.erase(it);
    }
    // Should it fail, the copies are still there; the new one counts by its
    // file name until a record names it.
    return writeRecord(dir, record.pages);
}

} // namespace

QString folder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(data).filePath(QStringLiteral("Vantrel/backups"));
}

Result makeFolder()
{
    const QString target = folder();
    if (target.isEmpty())
        return Result::failure(QStringLiteral("There is no folder for earlier versions (no home folder)."));
    // The missing folders, from the top down.
    QStringList missing;
    for (QString at = target;; at = QFileInfo(at).absolutePath()) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(at).constData(), &st) == 0 || errno != ENOENT)
            break;
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString &path : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return Result::failure(
                QStringLiteral("The folder \"%1\" could not be made: %2").arg(native(path), SafeFile::reason(errno)));
    }
    return checkFolder(target);
}

bool isOwnFolder()
{
    const QString target = folder();
    return !target.isEmpty() && checkFolder(target);
}

QList<Version> list()
{
    const QString dir = folder();
    QList<Version> all;
    // What another user could put there is not the user's.
    if (!isOwnFolder())
        return all;
    for (Found &f : scan(dir, readRecord(dir).pages, Detail::Full))
        all.append(std::move(f.version));
    return all;
}

QList<Version> versions(const QString &pagePath)
{
    const QString page = pageKey(pagePath);
    QList<Version> of;
    for (Version &v : list()) {
        if (belongsTo(v, page))
            of.append(std::move(v));
    }
    return of;
}

Saved replace(const QString &path, const std::function<Result()> &save, const QDateTime &when)
{
    const Copy copy = copyEarlier(path, when);
    Saved saved;
    saved.backup = copy.result;
    saved.result = save();
    if (!saved.result) {
        // Nothing was replaced; the copy would only push out older ones.
        if (!copy.path.isEmpty())
            QFile::remove(copy.path);
    } else if (!copy.path.isEmpty()) {
        saved.record = keep(copy.path, pageKey(path));
    }
    return saved;
}

} // namespace Backups
