// The user's choices per layout of CSV statement, in a JSON file of their
// own beside the settings:
//
//   {
//       "profiles": [
//           {
//               "separator": ";",
//               "header": ["Buchungstag", "Verwendungszweck", "Betrag"],
//               "columns": 3,
//               "roles": ["date", "memo", "amount"],
//               "dateOrder": "DMY",
//               "decimal": "comma",
//               "previewAlways": false
//           }
//       ],
//       "version": 1
//   }
//
// Not in the settings file itself: the password store reads that file
// strictly and refuses every password when it holds anything else.
#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"
#include "register/logic/statementcsv.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

// The most bytes load() asks RegularFile::read to take from the profiles file; a larger file fails
// that read and is reported, not parsed.
constexpr qint64 kMaxProfilesSize = 4 * 1024 * 1024;

// Every fault of the strict read in load() goes through here, so the user gets one sentence naming
// the file with the particular reason appended.
Result damaged(const QString &path, const QString &why)
{
    return Result::failure(RegularFile::cannotRead(path, CsvReading::tr("it is damaged: %1").arg(why)));
}

// A layout is keyed by separator, column count and header row; two headerless lists compare equal,
// so a file without a header matches on separator and columns alone (two 5-column ";" files share
// one profile).
bool sameLayout(const CsvProfiles::Profile &p, const CsvReading &reading)
{
    if (p.separator != reading.separator() || p.columns != reading.columnCount())
        return false;
    return p.header == reading.header();
}

// The header key is written only when there is a header, matching fromJson, which treats it as
// optional; roles go out as their profile keys in column order.
QJsonObject toJson(const CsvProfiles::Profile &p)
{
    QJsonObject o;
    o.insert(QStringLiteral("separator"), QString(p.separator));
    if (!p.header.isEmpty())
        o.insert(QStringLiteral("header"), QJsonArray::fromStringList(p.header));
    o.insert(QStringLiteral("columns"), p.columns);
    QJsonArray roles;
    for (CsvReading::Role r : p.roles)
        roles.append(CsvReading::roleKey(r));
    o.insert(QStringLiteral("roles"), roles);
    o.insert(QStringLiteral("dateOrder"), CsvReading::dateOrderKey(p.dateOrder));
    o.insert(QStringLiteral("decimal"), CsvReading::decimalKey(p.decimal));
    o.insert(QStringLiteral("previewAlways"), p.previewAlways);
    return o;
}

// One profile, strictly: every key there and of its kind, nothing else.
std::optional<CsvProfiles::Profile> fromJson(const QJsonValue &value, QString &why)
{
    if (!value.isObject()) {
        why = CsvReading::tr("a profile is not an object.");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    static const QStringList known{
        QStringLiteral("separator"), QStringLiteral("header"),  QStringLiteral("columns"),      QStringLiteral("roles"),
        QStringLiteral("dateOrder"), QStringLiteral("decimal"), QStringLiteral("previewAlways")};
    // Any key outside the seven known ones rejects the profile, so a profile with fields this code
    // does not know is never loaded and later rewritten without them.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!known.contains(it.key())) {
            why = CsvReading::tr("a profile has the unknown key \"%1\".").arg(it.key());
            return std::nullopt;
        }
    }
    CsvProfiles::Profile p;
    const QString separator = o.value(QStringLiteral("separator")).toString();
    // A missing or non-text separator reads as empty text and fails the length test, just as a
    // two-character or unlisted separator does.
    if (separator.size() != 1 || !QStringLiteral(",;\t|").contains(separator)) {
        why = CsvReading::tr("a profile's separator is not one of , ; tab |.");
        return std::nullopt;
    }
    p.separator = separator.front();
    // Without a "header" key the profile stands for a layout with no header row.
    if (o.contains(QStringLiteral("header"))) {
        const QJsonValue header = o.value(QStringLiteral("header"));
        if (!header.isArray()) {
            why = CsvReading::tr("a profile's header is not a list.");
            return std::nullopt;
        }
        for (const QJsonValue &cell : header.toArray()) {
            if (!cell.isString()) {
                why = CsvReading::tr("a profile's header holds something other than text.");
                return std::nullopt;
            }
            p.header.append(cell.toString());
        }
    }
    const QJsonValue columns = o.value(QStringLiteral("columns"));
    // The count must be an integral JSON number from 2 to 10000; a value such as 3.5 fails the
    // comparison with its integer reading, and a header that is present must have exactly that
    // many cells.
    if (!columns.isDouble() || columns.toDouble() != double(columns.toInt()) || columns.toInt() < 2
        || columns.toInt() > 10000 || (!p.header.isEmpty() && p.header.size() != columns.toInt())) {
        why = CsvReading::tr("a profile's number of columns is not right.");
        return std::nullopt;
    }
    p.columns = columns.toInt();
    const QJsonValue roles = o.value(QStringLiteral("roles"));
    // Roles must be a list with one entry per column, so a 3-column profile needs exactly 3 roles.
    if (!roles.isArray() || roles.toArray().size() != p.columns) {
        why = CsvReading::tr("a profile's roles are not one per column.");
        return std::nullopt;
    }
    for (const QJsonValue &role : roles.toArray()) {
        const std::optional<CsvReading::Role> r = CsvReading::roleFromKey(role.toString());
        // The isString test rejects numbers or objects in the list even though they were converted
        // to text for the lookup above.
        if (!role.isString() || !r) {
            why = CsvReading::tr("a profile has an unknown role.");
            return std::nullopt;
        }
        p.roles.append(*r);
    }
    const std::optional<CsvReading::DateOrder> order = CsvReading::dateOrderFromKey(
        o.value(QStringLiteral("dateOrder")).toString());
    const std::optional<CsvReading::Decimal> decimal = CsvReading::decimalFromKey(
        o.value(QStringLiteral("decimal")).toString());
    const QJsonValue always = o.value(QStringLiteral("previewAlways"));
    // All three must be present and valid; previewAlways must be a real JSON boolean, so 0 or 1 is
    // refused.
    if (!order || !decimal || !always.isBool()) {
        why = CsvReading::tr("a profile's date order, decimal mark or preview is not right.");
        return std::nullopt;
    }
    p.dateOrder = *order;
    p.decimal = *decimal;
    p.previewAlways = always.toBool();
    return p;
}

} // namespace

QString CsvProfiles::defaultPath()
{
    // Relative to the platform's generic config folder, which is why remember() may have to create
    // the subfolder before writing.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vantrel/csv-profiles.json");
}

CsvProfiles::CsvProfiles(QString path)
    : m_path(std::move(path))
{ }

Result CsvProfiles::load()
{
    // Cleared first, so any failure below leaves no profiles loaded; the parsed list replaces
    // m_profiles only once every profile has passed.
    m_profiles.clear();
    // A broken symbolic link does not count as missing: it goes on to the read and is reported
    // there rather than being treated as an empty store.
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
        return Result::success();
    QByteArray contents;
    if (Result read = RegularFile::read(m_path, kMaxProfilesSize, contents); !read)
        return read;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError)
        return damaged(m_path, CsvReading::tr("%1 at byte %2.").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        return damaged(m_path, CsvReading::tr("it is not a JSON object."));
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != u"profiles" && it.key() != u"version")
            return damaged(m_path, CsvReading::tr("it has the unknown key \"%1\".").arg(it.key()));
    }
    // toInt(0) turns a missing or non-numeric version into 0, so only an exact version 1 together
    // with a profiles list is accepted.
    if (root.value(QStringLiteral("version")).toInt(0) != 1 || !root.value(QStringLiteral("profiles")).isArray())
        return damaged(m_path, CsvReading::tr("it has no version 1 and list of profiles."));
    QList<Profile> profiles;
    for (const QJsonValue &value : root.value(QStringLiteral("profiles")).toArray()) {
        QString why;
        const std::optional<Profile> p = fromJson(value, why);
        // One bad profile fails the whole file; none of its good profiles are kept.
        if (!p)
            return damaged(m_path, why);
        profiles.append(*p);
    }
    m_profiles = std::move(profiles);
    return Result::success();
}

const CsvProfiles::Profile *CsvProfiles::find(const CsvReading &reading) const
{
    // The first matching profile wins; the pointer points into m_profiles and holds only until
    // load() or remember() changes that list.
    for (const Profile &p : m_profiles) {
        if (sameLayout(p, reading))
            return &p;
    }
    return nullptr;
}

Result CsvProfiles::remember(const CsvReading &reading, bool previewAlways)
{
    // Reloading first keeps profiles written since the last load; when the file cannot be read
    // whole, returning here means nothing is written over it.
    if (Result read = load(); !read)
        return Result::failure(
            read.error + u' '
            + CsvReading::tr("What you chose for this layout was not remembered, and the file was left as it is."));
    Profile p;
    p.separator = reading.separator();
    p.header = reading.header();
    p.columns = reading.columnCount();
    p.roles = reading.roles();
    p.dateOrder = reading.dateOrder();
    p.decimal = reading.decimal();
    p.previewAlways = previewAlways;
    bool replaced = false;
    // No break: every entry with this layout is overwritten, so duplicates in the file all take
    // the new choices.
    for (Profile &known : m_profiles) {
        if (sameLayout(known, reading)) {
            known = p;
            replaced = true;
        }
    }
    if (!replaced)
        m_profiles.append(p);
    QJsonArray list;
    for (const Profile &known : std::as_const(m_profiles))
        list.append(toJson(known));
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("profiles"), list);
    const QString folder = QFileInfo(m_path).absolutePath();
    // The parent folder is created only when it is not already a directory, since the config
    // subfolder may not exist on first use.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return Result::failure(CsvReading::tr("The folder %1 could not be made.").arg(folder));
    return SafeFile::write(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

CsvProfiles::Remembered CsvProfiles::readAsRemembered(StatementReader::Read &read, const QString &path)
{
    // Only a successful CSV read is reconsidered; anything else returns the defaults, which go
    // straight to matching.
    if (!read.result || !read.csv)
        return {};
    CsvProfiles profiles(path);
    // A profiles file that fails to load yields no profile, so the statement is read with its
    // detected choices, as for an unknown layout.
    const Profile *known = profiles.load() ? profiles.find(*read.csv) : nullptr;
    if (known)
        read.csv->choose(known->roles, known->dateOrder, known->decimal);
    // Rebuilt even without a profile, so the statement always reflects the reading's current
    // choices.
    read.statement = read.csv->statement();
    Remembered out;
    out.previewAlways = known && known->previewAlways;
    // Known layout, no forced preview, no rejected rows and nothing missing: a known layout with a
    // single rejected row still goes to the preview.
    out.straight = known && !known->previewAlways && read.csv->rejected().isEmpty() && read.csv->missing().isEmpty();
    return out;
}
