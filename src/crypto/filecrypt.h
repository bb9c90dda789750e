#pragma once

#include <QString>

class QWidget;

// Encrypts or decrypts one file in place with a password, through the
// encryption service (EncryptionService), streaming: the file is never held whole.
//
// The new content goes to a temporary file beside the original, which
// replaces it only when it is complete (SafeFile); the original keeps its
// owner, group and mode bits, and a symbolic link keeps pointing at it.
// Only a regular file is read, and a file with other hard links is not
// replaced (Unusable). Whatever fails, the original stays as it was and no
// temporary file is left behind.
namespace FileCrypt {

struct Outcome {
    enum class Status {
        Replaced, // the file now holds the new content
        Refused,  // the service refused (wrong password, damaged file, ...) and showed why
        Unusable, // the file cannot be read or written; nothing was done
        Failed,   // reading or writing failed part way
    };
    Status status = Status::Failed;
    // For Unusable and Failed: what went wrong, in a sentence for the user.
    QString error;

    bool replaced() const { return status == Status::Replaced; }
};

// The service's boxes are shown over `owner`; the file errors are only
// returned.
Outcome encrypt(const QString &path, const QString &password, QWidget *owner = nullptr);
Outcome decrypt(const QString &path, const QString &password, QWidget *owner = nullptr);

} // namespace FileCrypt
