#pragma once

#include <QString>

#include <utility>

// The outcome of an operation that can fail. It counts as failed until it is
// made a success, and a failure carries its reason in words for the user.
// Dropping one unread is a compile warning: a failure is never lost by
// accident (write (void) where nothing can be done about it).
struct [[nodiscard]] Result {
    bool ok = false;
    QString error;

    static Result success() { return Result{true, {}}; }
    static Result failure(QString why) { return Result{false, std::move(why)}; }

    explicit operator bool() const { return ok; }
};
