#pragma once

#include "register/logic/linemap.h"

#include <QDate>
#include <QString>

#include <array>

// What a register line carries besides its seven cells: whether the bank has
// seen it. A cleared line is one the user ticked against a statement; a
// reconciled one belongs to a finished reconciliation, whose statement date
// it keeps. bankId names the bank's transaction the line was matched to or
// added from, so that a statement read in again never adds it twice.
struct LineMark {
    enum class State { None, Cleared, Reconciled };
    State state = State::None;
    QDate statement;
    QString bankId;

    bool operator==(const LineMark &) const = default;
};

// Lines 1 ... 31 (index 0 is not used).
using LineMarks = std::array<LineMark, LineMap::LineCount + 1>;
