/*
 * Gathers what can be offered as earlier versions: kept backups that load as register pages, then
 * copies of unsaved changes, leaving out the one at `except`. Each entry carries the page's last
 * balance, and the whole list is sorted newest first. The stable sort keeps, for equal times,
 * backups ahead of unsaved copies and each source's own order.
 */
#include "register/logic/pageversions.h"

#include "platform/logic/backups.h"
#include "register/logic/recovery.h"
#include "register/logic/registerfile.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace PageVersions {

QList<PageVersion> list(const QString &except)
{
    QList<PageVersion> out;
    for (const Backups::Version &v : Backups::list()) {
        // Calibration files are kept there too; only pages open here.
        const RegisterFile::Loaded page = RegisterFile::load(v.copyPath);
        if (!page.result)
            continue;
        out.append({v.copyPath, v.pagePath, v.pageName, v.made, v.size, Recovery::lastBalance(page.texts), false});
    }
    for (const Recovery::Copy &c : Recovery::list()) {
        // QFileInfo equality compares the files' locations, not the path strings as typed.
        if (!except.isEmpty() && QFileInfo(c.path) == QFileInfo(except))
            continue;
        // The page name comes from the recovered page's path, the size from the copy file on disk.
        out.append({c.path, c.pagePath, QFileInfo(c.pagePath).fileName(), c.written, QFileInfo(c.path).size(),
                    Recovery::lastBalance(c.texts), true});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PageVersion &a, const PageVersion &b) { return a.made > b.made; });
    return out;
}

QString timeInWords(const QDateTime &when)
{
    // A fixed English (UK) locale, not the user's, so the text reads the same on every system.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(when, QStringLiteral("d MMMM yyyy HH:mm"));
}

} // namespace PageVersions
