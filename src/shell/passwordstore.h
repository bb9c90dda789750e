#pragma once

#include "platform/result.h"

#include <QString>

// The start-up password. It is kept in the user's settings (application
// "Vantrel", section "Settings", key "PassSet") as an Argon2id hash string,
// never as the password itself. A missing or empty entry means that no
// password is set; then only the empty text is accepted.
class PasswordStore
{
public:
    // The user's own settings file.
    PasswordStore();
    // Another settings file (its path).
    explicit PasswordStore(const QString &settingsFile);

    QString settingsFile() const { return m_file; }

    enum class State {
        NotSet,   // no entry, or an empty one
        Set,      // a hash string this program can check passwords against
        Unusable, // anything else: every password is refused
    };
    State state() const;

    // Whether typed is the stored password, exactly as typed (capitals and
    // blanks count, nothing is trimmed). A stored value that cannot be
    // checked refuses every password. A good password whose hash was made
    // with other costs than today's is hashed again and stored.
    bool verify(const QString &typed);

    // Stores a new password; the empty text removes the entry, so that no
    // password is needed any more. The settings file is made readable and
    // writable by its owner alone before anything is written to it.
    Result save(const QString &password);

private:
    QString m_file;
};
