#pragma once

#include "platform/logic/filestamp.h"
#include "register/logic/registerfile.h"

#include <QString>

// The file the register's page stands for, as the page on screen last read
// or wrote it, and what happened to it on disk since: another program, or a
// sync tool bringing another computer's save, may replace it while it is
// open.
//
// The register notes what it read or wrote (setFile, wrote), looks again
// when the file or its folder is reported changed or the window comes to
// the front (look), and asks the user what to do (noticed, beforeSave):
// each version on disk is asked about once, and a save never replaces a
// version the page on screen has not seen unless the user said so.
class PageOnDisk
{
public:
    // A page file read, with what the file was when it was read.
    struct Read {
        RegisterFile::Loaded page;
        FileStamp stamp;
    };
    static Read load(const QString &path);
    // What the file is now, after `written` (a page's bytes) was saved to
    // it. Should it already hold something else, the stamp keeps the bytes
    // written, so that the next look finds the change.
    static FileStamp afterWriting(const QString &path, const QByteArray &written);
    // What the file is now (read whole; not there: exists is false).
    static FileStamp now(const QString &path);

    // The page on screen now stands for `path`, which was `stamp` when the
    // page read or wrote it (or took its place: a version, a recovered copy,
    // a new page). Forgets what was asked about the file before.
    void setFile(const QString &path, const FileStamp &stamp);
    const QString &path() const { return m_path; }
    const FileStamp &stamp() const { return m_stamp; }

    // The file as it is now, and whether it holds another page than the one
    // the page on screen read or wrote. A file that is gone, or that cannot
    // be read (half written by a tool that writes in place), is no change:
    // there is nothing to load, and the next look sees it again.
    struct Look {
        bool changed = false;
        FileStamp disk; // when changed: the version on disk
    };
    // Reads the file only when its identity changed; a new identity over the
    // same content is taken as the page's own from then on.
    Look look();

    enum class Question {
        None,
        // No unsaved edits: "... Load the new version?" (Yes, No).
        LoadNewVersion,
        // Unsaved edits: "Compare...", "Keep Mine", "Load Theirs".
        KeepOrLoad,
    };
    // What to ask about a change the watch or the window's activation
    // found: nothing when that version was asked about already.
    Question noticed(const Look &look, bool unsavedEdits) const;
    // What to ask before a save replaces the file: nothing when the file is
    // the page's own, or the user chose to keep the page on screen over
    // that very version.
    Question beforeSave(const Look &look, bool unsavedEdits) const;

    // The user was asked about the version on disk (and kept the screen:
    // "No" to loading it).
    void asked(const FileStamp &disk);
    // The user chose the page on screen over that version ("Keep Mine", or
    // "No" before a save): a save may replace it.
    void keptMine(const FileStamp &disk);
    // The page on screen took what it wanted of that version (Compare): a
    // save replaces it without asking.
    void merged(const FileStamp &disk);

private:
    static Question question(bool unsavedEdits)
    {
        return unsavedEdits ? Question::KeepOrLoad : Question::LoadNewVersion;
    }

    QString m_path;
    FileStamp m_stamp;
    QByteArray m_asked; // digest of the version on disk asked about
    QByteArray m_kept;  // digest of the version the page on screen was kept over
};
