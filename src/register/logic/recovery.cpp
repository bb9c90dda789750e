/*
 * Writes, reads and lists recovery copies of a register page's unsaved changes, and times their
 * writing through RecoveryKeeper. A copy is the page's texts and marks in a page store, plus the
 * page's path and the time of writing in UTC; read refuses a file that lacks either, and list
 * collects the readable copies. RecoveryKeeper holds the current page and copy paths: changed()
 * marks a copy due and starts a one-shot timer, writeNow() writes it, and setUnsaved(false)
 * deletes it. A failure is reported once for each cause text.
 */
#include "register/logic/recovery.h"

#include "platform/logic/backups.h"
#include "register/logic/pagemodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Recovery {

namespace {

const QString OfKey = QStringLiteral("RecoveryOf");
const QString WrittenKey = QStringLiteral("RecoveryWritten");
const QString StampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

constexpr QFileDevice::Permissions UserOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The name is the page's file name followed by the current time. If that file, or a link to a
// missing file, is already there, _2, _3 and so on are tried, so an earlier copy made in the same
// second is never written over.
QString newName(const QString &pagePath, const QDateTime &now)
{
    const QDir dir(Backups::folder());
    const QString stem = QFileInfo(pagePath).fileName() + u'.' + now.toString(StampFormat);
    QString candidate = dir.filePath(stem + Suffix);
    for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n)
        candidate = dir.filePath(stem + u'_' + QString::number(n) + Suffix);
    return candidate;
}

} // namespace

// A load error is returned as it stands. A file that loads but has an empty or missing RecoveryOf,
// no RecoveryWritten parsable as ISO with milliseconds, or texts and marks that RegisterFile
// refuses gets one shared message.
Read read(const QString &path)
{
    Read out;
    PageStore store;
    out.result = PageFile::load(path, store);
    if (!out.result)
        return out;
    const std::optional<QString> of = store.readProperty(OfKey);
    const QDateTime written = QDateTime::fromString(store.readProperty(WrittenKey).value_or(QString()),
                                                    Qt::ISODateWithMs);
    if (!of || of->isEmpty() || !written.isValid() || !RegisterFile::fromStore(store, out.copy.texts, out.copy.marks)) {
        out.result = Result::failure(
            QStringLiteral("\"%1\" is not a copy of unsaved changes.").arg(QDir::toNativeSeparators(path)));
        return out;
    }
    out.copy.path = path;
    out.copy.pagePath = *of;
    out.copy.written = written.toLocalTime();
    return out;
}

QList<Copy> list()
{
    QList<Copy> copies;
    // Only from a folder of the user's own: what another user could put
    // there is no copy of the user's changes.
    if (!Backups::isOwnFolder())
        return copies;
    const QDir dir(Backups::folder());
    for (const QString &name : dir.entryList({QStringLiteral("*") + Suffix}, QDir::Files | QDir::Hidden)) {
        Read r = read(dir.filePath(name));
        if (r.result)
            copies.append(std::move(r.copy));
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) { return a.written > b.written; });
    return copies;
}

Written write(const QString &copyPath, const QString &pagePath, const RegisterFile::Texts &texts,
              const LineMarks &marks, const QDateTime &now)
{
    // The folder is made first; if that fails, its error is also the cause.
    if (Result made = Backups::makeFolder(); !made)
        return {made, {}, made.error};
    const QString path = copyPath.isEmpty() ? newName(pagePath, now) : copyPath;
    PageStore store = RegisterFile::toStore(texts, marks);
    store.writeProperty(OfKey, pagePath);
    store.writeProperty(WrittenKey, now.toUTC().toString(Qt::ISODateWithMs));
    Result saved = PageFile::save(path, store, UserOnlyFile);
    if (saved)
        return {saved, path, {}};
    // A new copy has a new name each time: the fault is the same for all.
    QString cause = saved.error;
    // The full path in the error becomes the folder's path, so every new name gives the same cause
    // text, and RecoveryKeeper reports the fault only once.
    cause.replace(QDir::toNativeSeparators(path), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    return {saved, {}, cause};
}

QString lastBalance(const RegisterFile::Texts &texts)
{
    // The scan runs upward from the last line, so the lowest line with a non-blank balance wins;
    // the text is returned untrimmed.
    for (int line = LineMap::LineCount; line >= 1; --line) {
        const QString &balance = texts[LineMap::cell(line, LineMap::Balance)];
        if (!balance.trimmed().isEmpty())
            return balance;
    }
    return texts[LineMap::OpeningBalance];
}

} // namespace Recovery

RecoveryKeeper::RecoveryKeeper(const PageModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    // Not restarted by further changes: a copy at most a second after the
    // first change that is not in one yet.
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::writeNow);
}

RecoveryKeeper::~RecoveryKeeper() = default;

void RecoveryKeeper::setPage(const QString &pagePath, const QString &copyPath)
{
    // Flushing before the fields change writes any due copy for the page being left, over that
    // page's own copy path.
    flush();
    m_pagePath = pagePath;
    m_copyPath = copyPath;
    m_unsaved = false;
    m_due = false;
}

void RecoveryKeeper::setUnsaved(bool unsaved)
{
    if (unsaved == m_unsaved)
        return;
    m_unsaved = unsaved;
    if (unsaved) {
        changed();
        return;
    }
    // On save, the pending write is dropped and the copy deleted; clearing m_copyPath makes the
    // next unsaved change start a new file.
    m_due = false;
    m_timer.stop();
    if (!m_copyPath.isEmpty()) {
        QFile::remove(m_copyPath);
        m_copyPath.clear();
    }
}

void RecoveryKeeper::changed()
{
    if (!m_unsaved)
        return;
    m_due = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void RecoveryKeeper::flush()
{
    if (m_due)
        writeNow();
}

bool RecoveryKeeper::isOwnCopy(const QString &copyPath) const
{
    return !m_copyPath.isEmpty() && QFileInfo(copyPath) == QFileInfo(m_copyPath);
}

void RecoveryKeeper::writeNow()
{
    // The timer is stopped first because flush() can call this while the timer is still running.
    m_timer.stop();
    if (!m_due || !m_unsaved || m_pagePath.isEmpty())
        return;
    // m_due is cleared before writing, so a failed write is tried again only when a later change
    // makes a copy due.
    m_due = false;
    const Recovery::Written written = Recovery::write(m_copyPath, m_pagePath, m_model.texts(), m_model.marks());
    if (written.result) {
        // The path is kept so that later writes go over this file instead of making a new one each
        // time.
        m_copyPath = written.path;
        m_causesSaid.clear(); // put right: should it come back, it is said again
        return;
    }
    if (!m_causesSaid.contains(written.cause)) {
        m_causesSaid.insert(written.cause);
        Q_EMIT copyFailed(written.result);
    }
}
