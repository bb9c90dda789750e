#pragma once

#include "platform/logic/result.h"
#include "register/logic/linemark.h"
#include "register/logic/registerfile.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class PageModel;

// Recovery copies: what a register page held when it had unsaved changes,
// kept so that an exit, a crash, a kill or a power cut loses at most the
// last second of typing.
//
// A copy is a register page file with two keys more, the page it belongs to
// ("RecoveryOf", its full path) and when it was written ("RecoveryWritten").
// It lives beside the earlier versions (Backups::folder()), readable by the
// user alone, and is named "<page's file name>.<yyyy-MM-dd_HH-mm-ss>.unsaved"
// after the time the page's unsaved changes were first kept, so that it can
// never be taken for a saved page or an earlier version.
namespace Recovery {

inline constexpr QLatin1StringView Suffix(".unsaved");

struct Copy {
    QString path;      // the copy's own file
    QString pagePath;  // the page it holds the unsaved changes of
    QDateTime written; // when it was last written
    RegisterFile::Texts texts;
    LineMarks marks;
};

struct Read {
    Result result;
    Copy copy;
};
// Reads a copy whole; fails for anything that is not a recovery copy.
Read read(const QString &path);

// Every copy in the folder that can be read, newest first; none when the
// folder is not the user's own (Backups::isOwnFolder()).
QList<Copy> list();

struct Written {
    Result result;
    QString path;
    // Why it failed, the same for every copy the same fault stops (the
    // copy's own name, new each time, left out); empty on success.
    QString cause;
};
// Writes the page's copy: over `copyPath` when given, else under a new name.
Written write(const QString &copyPath, const QString &pagePath, const RegisterFile::Texts &texts,
              const LineMarks &marks, const QDateTime &now = QDateTime::currentDateTime());

// The balance a reader of the page would call its last one: that of the
// lowest line that has one, else the opening balance.
QString lastBalance(const RegisterFile::Texts &texts);

} // namespace Recovery

// Keeps the copy of the page a PageModel holds while it has unsaved
// changes: written at most a second after a change (never on the change's
// own path), at once when asked (at the end of the program, before another
// page takes its place), and removed when the page is saved. A copy left by
// an earlier run for the same page is never written over: this run's copy
// has a name of its own.
class RecoveryKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int DelayMilliseconds = 1000;

    explicit RecoveryKeeper(const PageModel &model, QObject *parent = nullptr);
    ~RecoveryKeeper() override;

    // The page whose changes are kept now (its full path); the copy of the
    // page before it is written first when due. `copyPath` adopts an
    // existing copy (a recovered page) as this page's copy.
    void setPage(const QString &pagePath, const QString &copyPath = QString());
    QString pagePath() const { return m_pagePath; }
    // This run's copy of the current page; empty when there is none.
    QString copyPath() const { return m_copyPath; }

    // Whether the page differs from what was last saved or opened. A page
    // with unsaved changes gets a copy within a second; one without loses
    // its copy.
    void setUnsaved(bool unsaved);
    bool isUnsaved() const { return m_unsaved; }
    // A change of the page: its copy is due within a second.
    void changed();
    // Writes the copy now when one is due.
    void flush();

    // Copies that this run keeps for the pages it is showing or showed, so
    // that a list of what may be recovered can leave out the page on screen.
    bool isOwnCopy(const QString &copyPath) const;

Q_SIGNALS:
    // A copy could not be written: said once for each cause (a read-only
    // folder, a full disk, ...), whatever the page, until a copy is written
    // again.
    void copyFailed(const Result &why);

private:
    void writeNow();

    const PageModel &m_model;
    QTimer m_timer;
    QString m_pagePath;
    QString m_copyPath;
    QSet<QString> m_causesSaid;
    bool m_unsaved = false;
    bool m_due = false;
};
