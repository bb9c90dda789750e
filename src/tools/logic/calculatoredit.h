#pragma once

#include <optional>

// The calculator's editing keys as rules on the expression box's text
// length and selection (positions counted from 0; a line break counts as one
// character). Each gives the stretch to remove, or nothing to do; the caret
// ends at the stretch's start.
namespace CalculatorEdit {

struct Selection {
    int start = 0; // the caret when length is 0
    int length = 0;
};

struct Removal {
    int start = 0;
    int length = 0;
};

// "Del": an empty box does nothing; a selection of two or more characters
// goes; otherwise the character after the caret, unless it is at the end.
std::optional<Removal> deleteKey(int textLength, Selection selection);

// "BS": the caret at the start does nothing (also with a selection); a
// selection of two or more characters goes; otherwise the character before
// the caret.
std::optional<Removal> backspaceKey(int textLength, Selection selection);

} // namespace CalculatorEdit
