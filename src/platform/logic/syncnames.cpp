/*
 * Tells from a file name alone, or with the names beside it, whether it is an editor's backup, a
 * conflict copy some sync tool left, or a plain file. read() splits the name at its last dot,
 * checks the backup forms, then the markers that count wherever the name is found (marked()), then
 * the namings that count only when their original is listed in the folder (beside()). A copy found
 * this way has its original read again, so a copy of a copy leads back to the first file. Each
 * marker's pattern yields the date, time and maker the name holds, and one whose date or time is
 * not a real one falls through to the next marker.
 */
#include "platform/logic/syncnames.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace SyncNames {

namespace {

// A name cut at its extension: "Page.cbk" is "Page" and ".cbk"; a name
// without one, or a hidden name's only dot, has none.
struct Parts {
    QString stem, extension;
};

// The last dot splits, so "Page.cbk~" gives "Page" and ".cbk~", which isBackup() checks as a whole
// name as well.
Parts split(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

// Capitals are ignored, so "page.CBK" in the folder counts as "Page.cbk"; an empty folder list
// makes every naming in beside() fail.
bool inFolder(const QString &name, const QStringList &folder)
{
    return folder.contains(name, Qt::CaseInsensitive);
}

// The captures hold digits only, but month 13 or 30 February still give an invalid QDate, which
// every caller checks before accepting the name.
QDate date(const QString &year, const QString &month, const QString &day)
{
    return QDate(year.toInt(), month.toInt(), day.toInt());
}

// Six digits as hours, minutes, seconds: "101500" is 10:15:00, while "256000" is an invalid time.
QTime time(QStringView hhmmss)
{
    return QTime(hhmmss.mid(0, 2).toInt(), hhmmss.mid(2, 2).toInt(), hhmmss.mid(4, 2).toInt());
}

// A conflict copy whose marker was found at the end of the stem: the
// original is the stem before it with the extension.
Name copy(Tool tool, const QString &stemBefore, const QString &extension, QDate day, QTime at, const QString &by)
{
    Name name;
    name.kind = Kind::ConflictCopy;
    name.tool = tool;
    // The copy keeps its own extension: stem "Page" with ".cbk" gives "Page.cbk".
    name.original = stemBefore + extension;
    name.date = day;
    name.time = at;
    name.by = by;
    return name;
}

// The markers a name carries at the end of its stem, whatever is in the
// folder.
std::optional<Name> marked(const Parts &parts)
{
    static const QRegularExpression syncthing(
        QStringLiteral("^(.+)\\.sync-conflict-(\\d{4})(\\d\\d)(\\d\\d)-(\\d{6})(?:-([A-Z2-7]{7}))?$"));
    static const QRegularExpression nextcloud(
        QStringLiteral("^(.+) \\(conflicted copy (?:([^()]+) )?(\\d{4})-(\\d\\d)-(\\d\\d) (\\d{6})\\)$"));
    static const QRegularExpression owncloud(
        QStringLiteral("^(.+)_conflict-(?:([^/]+)-)?(\\d{4})(\\d\\d)(\\d\\d)-(\\d{6})$"));
    static const QRegularExpression dropbox(
        QStringLiteral("^(.+) \\((?:(.+)['\u2019]s )?conflicted copy (\\d{4})-(\\d\\d)-(\\d\\d)(?: \\(\\d+\\))?\\)$"));
    static const QRegularExpression seafile(
        QStringLiteral("^(.+) \\(SFConflict (\\S+) (\\d{4})-(\\d\\d)-(\\d\\d)-(\\d\\d)-(\\d\\d)-(\\d\\d)\\)$"));
    static const QRegularExpression safeBackup(QStringLiteral("^(.+)-([^-]+)-safeBackup(?:-\\d{4})?$"));

    const QString &stem = parts.stem;
    // Most names are plain: a look for each marker's words first.
    const auto has = [&stem](QLatin1StringView marker) { return stem.contains(marker); };
    QRegularExpressionMatch m;
    // A match whose date or time is invalid does not return; the name goes on to the later markers
    // and may end up plain. Syncthing's device id is optional, and `by` is empty without it.
    if (has("sync-conflict-"_L1) && (m = syncthing.match(stem)).hasMatch()) {
        const QDate day = date(m.captured(2), m.captured(3), m.captured(4));
        const QTime at = time(m.capturedView(5));
        if (day.isValid() && at.isValid())
            return copy(Tool::Syncthing, m.captured(1), parts.extension, day, at, m.captured(6));
    }
    // Nextcloud's and Dropbox's forms share the words "conflicted copy": this pattern needs a
    // six-digit time before the closing parenthesis, Dropbox's a day alone with an optional "(1)".
    if (has("conflicted copy"_L1) && (m = nextcloud.match(stem)).hasMatch()) {
        const QDate day = date(m.captured(3), m.captured(4), m.captured(5));
        const QTime at = time(m.capturedView(6));
        if (day.isValid() && at.isValid())
            return copy(Tool::Nextcloud, m.captured(1), parts.extension, day, at, m.captured(2));
    }
    // ownCloud's older form is filed under Tool::Nextcloud, the tool toolName() names "Nextcloud
    // or ownCloud".
    if (has("_conflict-"_L1) && (m = owncloud.match(stem)).hasMatch()) {
        const QDate day = date(m.captured(3), m.captured(4), m.captured(5));
        const QTime at = time(m.capturedView(6));
        if (day.isValid() && at.isValid())
            return copy(Tool::Nextcloud, m.captured(1), parts.extension, day, at, m.captured(2));
    }
    // Dropbox gives the day alone, so the time stays invalid; `by` is what comes before "'s"
    // (straight or curly apostrophe), empty when the name has none.
    if (has("conflicted copy"_L1) && (m = dropbox.match(stem)).hasMatch()) {
        const QDate day = date(m.captured(3), m.captured(4), m.captured(5));
        if (day.isValid())
            return copy(Tool::Dropbox, m.captured(1), parts.extension, day, QTime(), m.captured(2));
    }
    if (has("SFConflict"_L1) && (m = seafile.match(stem)).hasMatch()) {
        const QDate day = date(m.captured(3), m.captured(4), m.captured(5));
        // Seafile writes the time as three hyphen-separated pairs, so it is built from captures 6
        // to 8 instead of time().
        const QTime at(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(8).toInt());
        if (day.isValid() && at.isValid())
            return copy(Tool::Seafile, m.captured(1), parts.extension, day, at, m.captured(2));
    }
    // For "Page-laptop-safeBackup-0001", `by` is "laptop", the last part without hyphens before
    // the marker; these names carry no date or time.
    if (has("-safeBackup"_L1) && (m = safeBackup.match(stem)).hasMatch())
        return copy(Tool::OneDrive, m.captured(1), parts.extension, QDate(), QTime(), m.captured(2));
    return std::nullopt;
}

// A computer's name as Windows gives it: 3 to 15 capitals, digits and
// hyphens, at least one capital, no hyphen first or last.
bool windowsComputerName(QStringView name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9][A-Z0-9-]{1,13}[A-Z0-9]$"));
    static const QRegularExpression letter(QStringLiteral("[A-Z]"));
    return form.match(name).hasMatch() && letter.match(name).hasMatch();
}

// The namings that count only beside their original.
std::optional<Name> beside(const Parts &parts, const QStringList &folder)
{
    static const QRegularExpression offline(QStringLiteral("^(.+) \\(([^()]+) v(\\d{1,4})\\)$"));
    const QString &stem = parts.stem;
    // Offline Files is tried only on stems ending in ")", and counts only when the original is
    // listed: "Page (Jane v1)" with ".cbk" needs "Page.cbk" in the folder.
    if (const QRegularExpressionMatch m = stem.endsWith(u')') ? offline.match(stem) : QRegularExpressionMatch();
        m.hasMatch() && inFolder(m.captured(1) + parts.extension, folder))
        return copy(Tool::OfflineFiles, m.captured(1), parts.extension, QDate(), QTime(), m.captured(2));
    // The shortest original first: computer names hold hyphens themselves.
    for (qsizetype hyphen = stem.indexOf(u'-'); hyphen > 0; hyphen = stem.indexOf(u'-', hyphen + 1)) {
        // Each hyphen in turn splits the stem: "Page-DESKTOP-ABC" first tries "Page" with computer
        // "DESKTOP-ABC", then "Page-DESKTOP" with "ABC"; the first split whose original is in the
        // folder wins.
        const QString before = stem.left(hyphen);
        const QStringView computer = QStringView(stem).mid(hyphen + 1);
        if (windowsComputerName(computer) && inFolder(before + parts.extension, folder))
            return copy(Tool::OneDrive, before, parts.extension, QDate(), QTime(), computer.toString());
    }
    return std::nullopt;
}

bool isBackup(const QString &fileName, const Parts &parts)
{
    // The whole name's tilde catches "Page.cbk~", the stem's catches "Page~.cbk".
    if (fileName.endsWith(u'~') || parts.stem.endsWith(u'~'))
        return true;
    // ".orig" ignores capitals, as the extension ("Page.cbk.orig") or at the stem's end
    // ("Page.orig.cbk").
    return parts.extension.compare(QStringLiteral(".orig"), Qt::CaseInsensitive) == 0
        || parts.stem.endsWith(QStringLiteral(".orig"), Qt::CaseInsensitive);
}

} // namespace

Name read(const QString &fileName, const QStringList &folder)
{
    const Parts parts = split(fileName);
    // A backup carries its kind alone: no tool, original or date.
    if (isBackup(fileName, parts)) {
        Name name;
        name.kind = Kind::Backup;
        return name;
    }
    // Markers that count anywhere are tried before the namings that need the original beside them.
    std::optional<Name> found = marked(parts);
    if (!found)
        found = beside(parts, folder);
    if (!found)
        return {};
    // A copy of a copy: its original is the first file's.
    for (int depth = 0; depth < 8; ++depth) {
        // "Page.sync-conflict-20261214-101500 (conflicted copy 2026-12-14 101500).cbk" is first a
        // Nextcloud copy of "Page.sync-conflict-20261214-101500.cbk", which unwraps to "Page.cbk";
        // the outer copy's tool, date and maker stay, and at most eight levels are unwrapped.
        const Parts inner = split(found->original);
        std::optional<Name> deeper = marked(inner);
        if (!deeper)
            deeper = beside(inner, folder);
        if (!deeper)
            break;
        found->original = deeper->original;
    }
    return *found;
}

QString toolName(Tool tool)
{
    // Tool::None gives an empty string; only the two descriptive names are translated, the others
    // are the tools' own names.
    switch (tool) {
    case Tool::None: break;
    case Tool::Nextcloud: return QCoreApplication::translate("SyncNames", "Nextcloud or ownCloud");
    case Tool::Dropbox: return QStringLiteral("Dropbox");
    case Tool::Syncthing: return QStringLiteral("Syncthing");
    case Tool::Seafile: return QStringLiteral("Seafile");
    case Tool::OneDrive: return QStringLiteral("OneDrive");
    case Tool::OfflineFiles: return QCoreApplication::translate("SyncNames", "Windows Offline Files");
    }
    return {};
}

} // namespace SyncNames
