#pragma once

#include "platform/logic/result.h"

#include <QString>

// The start-up password. It is kept in the user's settings (application
// "Vantrel", section "Settings", key "PassSet") as an Argon2id hash string,
// never as the password itself. The file says explicitly whether a password
// is set: PassSet="" when none is. Only a missing file means that no
// password is set; a file that is there and not exactly as the program
// writes it (a changed letter in a name, a cut-off line) cannot be read, and
// then no password is accepted. The files of earlier versions read as they
// did, and are written anew in today's form once a password is good.
//
// The settings file is read as a regular file (RegularFile) and written
// through SafeFile, never by QSettings, which would wait on a named pipe and
// take a file it cannot read or understand for one without a password.
class PasswordStore
{
public:
    // The user's own settings file.
    PasswordStore();
    // Another settings file (its path).
    explicit PasswordStore(const QString &settingsFile);

    QString settingsFile() const { return m_file; }

    enum class State {
        NotSet,     // no settings file, or one that says so
        Set,        // a hash string this program can check passwords against
        Unusable,   // another value in an earlier version's file (the
                    // password in plain text): every password is refused
        Unreadable, // the settings cannot be read for sure (no permission,
                    // not a regular file, damaged, cut off, anything not
                    // exactly understood): every password is refused
    };
    State state() const;

    struct Verdict {
        bool accepted = false;
        // When the settings cannot be read for sure: a message for the user
        // that says so and where the settings are.
        QString unreadable;
        explicit operator bool() const { return accepted; }
    };
    // Whether typed is the stored password, exactly as typed (capitals and
    // blanks count, nothing is trimmed). A stored value that cannot be
    // checked refuses every password, and so do settings that cannot be read
    // for sure. A good password whose hash was made with other costs than
    // today's is hashed again and stored.
    [[nodiscard]] Verdict verify(const QString &typed);

    // Stores a new password; the empty text stores that none is set, so that
    // no password is needed any more. The settings file is made readable and
    // writable by its owner alone before anything is written to it.
    // Settings that cannot be read are not written over.
    Result save(const QString &password);

private:
    // Writes the whole settings file with this hash (empty: no password).
    Result writeEntry(const QByteArray &hash);

    QString m_file;
};
