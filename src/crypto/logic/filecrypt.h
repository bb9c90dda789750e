#pragma once

#include "crypto/logic/encryptionservice.h"
#include "crypto/logic/progress.h"

#include <QList>
#include <QString>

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
        Replaced,  // the file now holds the new content
        Refused,   // the service refused (wrong password, damaged file, ...): see failures
        Unusable,  // the file cannot be read or written; nothing was done
        Failed,    // reading or writing failed part way
        Cancelled, // stopped through the progress; the file is as it was
    };
    Status status = Status::Failed;
    // For Unusable and Failed: what went wrong, in a sentence for the user.
    QString error;
    // For Refused: the service's failures, in the order the user is told them.
    QList<EncryptionService::Failure> failures;

    bool replaced() const { return status == Status::Replaced; }
};

// Nothing is shown: every failure comes back in the outcome.
//
// With a progress, the run reports its passes there (encryption: the key,
// then reading the file for its digest, then encrypting; decryption: the
// key, then decrypting) and stops when it is cancelled, before it replaces
// the file; the outcome is then Cancelled. The key comes first, so that a
// wrong setting is told before a large file is read.
Outcome encrypt(const QString &path, const QString &password, Cipher::Progress *progress = nullptr);
Outcome decrypt(const QString &path, const QString &password, Cipher::Progress *progress = nullptr);

// Whether the file is a regular file that begins as an encrypted file
// does (its magic); says nothing of whether it would decrypt.
bool isEncrypted(const QString &path);

} // namespace FileCrypt
