#pragma once

#include "crypto/encryptionservice.h"

#include <QList>
#include <QString>

// Encrypts or decrypts one file in place with a password, through the
// encryption service (EncryptionService), streaming: the file is never held whole.
//
// The new content goes to a temporary file beside the original, which
// replaces it only when it is complete; the original keeps its permission
// bits, and a symbolic link keeps pointing at it. Whatever fails, the
// original stays as it was and no temporary file is left behind.
namespace FileCrypt {

struct Outcome {
    enum class Status {
        Replaced, // the file now holds the new content
        Refused,  // the service refused (wrong password, damaged file, ...): see failures
        Unusable, // the file cannot be read or written; nothing was done
        Failed,   // reading or writing failed part way
    };
    Status status = Status::Failed;
    // For Unusable and Failed: what went wrong, in a sentence for the user.
    QString error;
    // For Refused: the service's failures, in the order the user is told them.
    QList<EncryptionService::Failure> failures;

    bool replaced() const { return status == Status::Replaced; }
};

// Nothing is shown: every failure comes back in the outcome.
Outcome encrypt(const QString &path, const QString &password);
Outcome decrypt(const QString &path, const QString &password);

} // namespace FileCrypt
