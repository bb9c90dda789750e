#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/result.h"
#include "register/logic/book.h"
#include "register/logic/linemark.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// A transaction a statement holds and the register does not: what the
// register writes into an empty line for it.
struct NewLine {
    QString checkNumber;
    QDate date;
    QString description;
    Cents amount; // + a deposit, - a payment
    QString bankId;
    // The "+" rule instead of checkNumber: the number after the nearest one
    // above (a recurring line's).
    bool nextCheckNumber = false;
};

// What the book's windows (the reconciliation, the statement import) may
// ask of the register. Their owner fills it in; the windows never reach the
// register screen themselves.
struct RegisterLink {
    // The page on screen, with the file it belongs to (which may not exist
    // yet): the book's folder is that file's folder.
    std::function<Book::OnScreen()> onScreen;
    // New marks for the page on screen, as one undo step named `step`;
    // `saved`: the page was just written with them, as it is on screen.
    std::function<void(const LineMarks &marks, const QString &step, bool saved)> setMarks;
    // Lines added to the first empty lines of the page on screen, cleared
    // and with their bank ids, as one undo step; how many fitted.
    std::function<int(const QList<NewLine> &lines)> addLines;
    // Shows that line of that page (opening the page when it is another)
    // with the focus in it.
    std::function<void(const QString &pagePath, int line)> showLine;
    // Recurring lines: how many lines of the page on screen are free after
    // the last line in use, and the lines written there in their order, as
    // they would be typed (not cleared), as one undo step "Post Recurring
    // Lines"; how many fitted. `undone` runs when that step is undone (true)
    // or redone (false); what it fails to do the register tells the user.
    std::function<int()> freeLines;
    std::function<int(const QList<NewLine> &lines, std::function<Result(bool undone)> undone)> postLines;
};
