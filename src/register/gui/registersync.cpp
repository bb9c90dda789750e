// The register's page and its file on disk: a file changed by another
// program or computer while the page is open, and the conflict copies sync
// tools leave beside a page (see PageOnDisk, SyncNames, PageCompare).
#include "register/gui/registerpage.h"

#include "platform/gui/messagebox.h"
#include "platform/logic/backups.h"
#include "register/gui/pagegrid.h"
#include "register/logic/registerfile.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool sameFile(const QString &a, const QString &b)
{
    return a == b || (!a.isEmpty() && !b.isEmpty() && QFileInfo(a) == QFileInfo(b));
}

// "14 Dec 2026 10:15", or the day alone when the copy's name gives no time.
QString copyTime(const Book::ConflictCopy &copy)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    return copy.timeKnown ? english.toString(copy.when, QStringLiteral("d MMM yyyy HH:mm"))
                          : english.toString(copy.when.date(), QStringLiteral("d MMM yyyy"));
}

} // namespace

void RegisterPage::buildDiskWatch()
{
    m_diskWatch = new QFileSystemWatcher(this);
    // A save, a sync tool's or ours, comes as several reports: one look
    // after them.
    m_diskTimer = new QTimer(this);
    m_diskTimer->setSingleShot(true);
    m_diskTimer->setInterval(250);
    connect(m_diskTimer, &QTimer::timeout, this, &RegisterPage::checkPageOnDisk);
    connect(m_diskWatch, &QFileSystemWatcher::fileChanged, m_diskTimer, qOverload<>(&QTimer::start));
    connect(m_diskWatch, &QFileSystemWatcher::directoryChanged, m_diskTimer, qOverload<>(&QTimer::start));
    // The window comes to the front (from another program, or back from a
    // dialog): network and sync folders do not always report a change.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (focus && focus == window()->windowHandle())
            m_diskTimer->start();
    });
}

void RegisterPage::watchPageFile()
{
    const QString path = m_disk.path();
    QStringList wanted;
    if (!path.isEmpty()) {
        wanted << QFileInfo(path).absolutePath();
        // A save that replaces the file by renaming ends the watch on it.
        if (QFileInfo::exists(path))
            wanted << path;
    }
    QStringList gone;
    for (const QString &watched : m_diskWatch->files() + m_diskWatch->directories()) {
        if (!wanted.contains(watched))
            gone << watched;
    }
    if (!gone.isEmpty())
        m_diskWatch->removePaths(gone);
    const QStringList watched = m_diskWatch->files() + m_diskWatch->directories();
    for (const QString &one : std::as_const(wanted)) {
        if (!watched.contains(one))
            m_diskWatch->addPath(one);
    }
}

FileStamp RegisterPage::stampWritten(const QString &path) const
{
    return PageOnDisk::afterWriting(path, RegisterFile::toStore(m_model->texts(), m_model->marks()).contents());
}

void RegisterPage::checkPageOnDisk()
{
    // Not while the user answers a question or works in a dialog, nor behind
    // another screen: the next activation looks again.
    if (m_askingDisk || m_switching || !isVisible() || QApplication::activeModalWidget())
        return;
    watchPageFile();
    const PageOnDisk::Look look = m_disk.look();
    const PageOnDisk::Question question = m_disk.noticed(look, !m_history->isClean());
    if (question != PageOnDisk::Question::None)
        askAboutDisk(look, question, false);
}

bool RegisterPage::mayReplace(const QString &path)
{
    return !sameFile(path, m_disk.path()) || mayReplacePageFile();
}

bool RegisterPage::mayReplacePageFile()
{
    if (m_askingDisk)
        return false;
    const PageOnDisk::Look look = m_disk.look();
    const PageOnDisk::Question question = m_disk.beforeSave(look, !m_history->isClean());
    return question == PageOnDisk::Question::None || askAboutDisk(look, question, true);
}

bool RegisterPage::askAboutDisk(const PageOnDisk::Look &look, PageOnDisk::Question question, bool saving)
{
    m_askingDisk = true;
    const auto asked = qScopeGuard([this] {
        m_askingDisk = false;
        // Changed again while the user answered: asked anew.
        m_diskTimer->start();
    });
    const QString name = fileName(m_disk.path());
    if (question == PageOnDisk::Question::LoadNewVersion) {
        const MessageBox::Answer answer = MessageBox::show(
            this, tr("%1 was changed by another program or computer. Load the new version?").arg(name),
            MessageBox::appTitle(), MessageBox::Icon::Question, MessageBox::Buttons::YesNo);
        if (answer == MessageBox::Answer::Yes) {
            loadTheirs(look.disk, false);
            return false;
        }
        // The page on screen stays; a save then goes on over the new version,
        // which it keeps as an earlier version, as every save does.
        if (saving)
            m_disk.keptMine(look.disk);
        else
            m_disk.asked(look.disk);
        return saving;
    }
    const QString text = tr("%1 was changed by another program or computer, and the page on screen has changes "
                            "that are not saved.")
                             .arg(name)
        + QStringLiteral("\n\n")
        + tr("\"Keep Mine\" keeps the page on screen, \"Load Theirs\" loads the new version; the one not kept is "
             "kept as an earlier version (File, Open an Earlier Version). \"Compare...\" shows both, line by "
             "line.");
    const int answer = MessageBox::choose(this, text, MessageBox::appTitle(), MessageBox::Icon::Question,
                                          {tr("Compare..."), tr("Keep Mine"), tr("Load Theirs")});
    switch (answer) {
    case 0:
        m_disk.asked(look.disk);
        compareWithDisk();
        return false;
    case 1:
        // A save keeps the version it replaces itself.
        if (!saving) {
            const Backups::Copied kept = Backups::keepVersion(m_disk.path());
            if (!kept.result)
                MessageBox::show(this,
                                 tr("The new version of %1 could not be kept as an earlier version. It is still "
                                    "on disk until you save the page on screen.\n\n")
                                         .arg(name)
                                     + kept.result.error,
                                 MessageBox::appTitle(), MessageBox::Icon::Warning);
        }
        m_disk.keptMine(look.disk);
        return saving;
    case 2: loadTheirs(look.disk, true); return false;
    default:
        // Esc: nothing now, and not asked again for this version; a save
        // asks once more.
        m_disk.asked(look.disk);
        return false;
    }
}

bool RegisterPage::loadTheirs(const FileStamp &disk, bool keepMine)
{
    const QString path = m_disk.path();
    const PageOnDisk::Read read = PageOnDisk::load(path);
    if (!read.page.result) {
        m_disk.asked(disk);
        reportOpen(read.page.result, tr("The new version"));
        return false;
    }
    if (keepMine) {
        const Backups::Copied kept = Backups::keepContent(
            path, RegisterFile::toStore(m_model->texts(), m_model->marks()).contents());
        if (!kept.result) {
            m_disk.asked(disk);
            MessageBox::show(this,
                             tr("The page on screen could not be kept as an earlier version, so the new version "
                                "of %1 was not loaded.\n\n")
                                     .arg(fileName(path))
                                 + kept.result.error,
                             MessageBox::appTitle(), MessageBox::Icon::Warning);
            return false;
        }
    }
    m_grid->endTyping();
    m_model->replace(read.page.texts, read.page.marks, tr("Load New Version"));
    m_history->setClean();
    m_disk.setFile(path, read.stamp);
    watchPageFile();
    return true;
}

void RegisterPage::compareWithDisk()
{
    const QString path = m_disk.path();
    const PageOnDisk::Read read = PageOnDisk::load(path);
    if (!read.page.result) {
        reportOpen(read.page.result, tr("The new version"));
        return;
    }
    m_grid->endTyping();
    PageCompare::Versions versions;
    versions.pagePath = path;
    versions.mine = {tr("the page on screen"), m_model->texts(), m_model->marks()};
    versions.theirs = {tr("%1 as another program or computer saved it").arg(fileName(path)), read.page.texts,
                       read.page.marks};
    versions.theirsStamp = read.stamp;
    Q_EMIT compareRequested(versions);
}

bool RegisterPage::offerConflictCopies(bool wholeBook)
{
    const QString page = pageFile();
    if (page.isEmpty() || m_askingDisk || QApplication::activeModalWidget())
        return false;
    const Book::Listing listing = Book::list(QFileInfo(page).absolutePath());
    for (const Book::ConflictCopy &copy : listing.conflicts) {
        if (!wholeBook && !sameFile(copy.pagePath, page))
            continue;
        const QString text = tr("A conflicting copy of %1 was found (%2, %3).")
                                 .arg(fileName(copy.pagePath), SyncNames::toolName(copy.name.tool), copyTime(copy));
        const int answer = MessageBox::choose(this, text, MessageBox::appTitle(), MessageBox::Icon::Question,
                                              {tr("Compare..."), tr("Later")});
        // "Later" is for the others too: they are offered again with their
        // page, or the next reconciliation.
        return answer == 0 && compareWithCopy(copy);
    }
    return false;
}

bool RegisterPage::compareWithCopy(const Book::ConflictCopy &copy)
{
    if (!sameFile(copy.pagePath, pageFile())) {
        if (!QFileInfo::exists(copy.pagePath)) {
            MessageBox::show(this,
                             tr("%1 is a copy of %2, which is not in the folder: there is nothing to compare it "
                                "with. Open the copy and save it as %2 to keep it.")
                                 .arg(fileName(copy.path), fileName(copy.pagePath)),
                             MessageBox::appTitle(), MessageBox::Icon::Information);
            return false;
        }
        // Its page comes on screen first, as File, Open brings it.
        if (!loadPageFile(copy.pagePath))
            return false;
        wantDueCheck();
    }
    const RegisterFile::Loaded theirs = RegisterFile::load(copy.path);
    if (!theirs.result) {
        reportOpen(theirs.result, tr("The conflicting copy"));
        return false;
    }
    m_grid->endTyping();
    PageCompare::Versions versions;
    versions.pagePath = pageFile();
    versions.mine = {tr("the page on screen"), m_model->texts(), m_model->marks()};
    versions.theirs = {tr("%1 (%2, %3)").arg(fileName(copy.path), SyncNames::toolName(copy.name.tool), copyTime(copy)),
                       theirs.texts, theirs.marks};
    versions.copyPath = copy.path;
    versions.theirsStamp = FileStamp::identify(copy.path);
    Q_EMIT compareRequested(versions);
    return true;
}

Result RegisterPage::applyMerge(const PageCompare::Versions &versions, const PageCompare::Merged &merged)
{
    if (!sameFile(versions.pagePath, pageFile()))
        return Result::failure(
            tr("The page on screen is no longer %1: nothing was changed.").arg(fileName(versions.pagePath)));
    if (m_model->texts() != versions.mine.texts || m_model->marks() != versions.mine.marks)
        return Result::failure(tr("The page on screen has changed since the comparison began: nothing was "
                                  "changed. Compare again."));
    m_grid->endTyping();
    if (!merged.sameAsMine)
        m_model->replace(merged.texts, merged.marks, tr("Merge Pages"));
    if (versions.copyPath.isEmpty()) {
        // The version on disk is the one the page on screen now builds on.
        m_disk.merged(versions.theirsStamp);
        return Result::success();
    }
    // The conflict copy is done with: into the earlier versions, never lost.
    const QString copy = fileName(versions.copyPath);
    const Backups::Copied kept = Backups::keepVersion(versions.copyPath, versions.pagePath);
    QString trouble;
    if (!kept.result || kept.copyPath.isEmpty())
        trouble = tr("The conflicting copy %1 was merged, but it could not be kept as an earlier version, so it "
                     "stays where it is.")
                      .arg(copy)
            + (kept.result ? QString() : QStringLiteral("\n\n") + kept.result.error);
    else if (!QFile::remove(versions.copyPath))
        trouble = tr("The conflicting copy %1 was merged and kept as an earlier version, but it could not be "
                     "removed from its folder.")
                      .arg(copy);
    else if (!kept.record)
        trouble = tr("The conflicting copy %1 was merged and kept as an earlier version, but the record of earlier "
                     "versions could not be used.\n\n")
                      .arg(copy)
            + kept.record.error;
    if (!trouble.isEmpty())
        MessageBox::show(this, trouble, MessageBox::appTitle(), MessageBox::Icon::Warning);
    // The page's next conflict copy, if any.
    QTimer::singleShot(0, this, [this, page = pageFile()] {
        if (page == pageFile())
            offerConflictCopies(false);
    });
    return Result::success();
}
