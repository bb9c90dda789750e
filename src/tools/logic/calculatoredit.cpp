/*
 * Decides what the calculator's Del and BS keys remove, using only the text length and the
 * selection, so the caller just applies the returned stretch.
 */
#include "tools/logic/calculatoredit.h"

namespace CalculatorEdit {

std::optional<Removal> deleteKey(int textLength, Selection selection)
{
    if (textLength <= 0)
        return std::nullopt;
    if (selection.length >= 2)
        return Removal{selection.start, selection.length};
    if (selection.start >= textLength)
        return std::nullopt;
    return Removal{selection.start, 1};
}

std::optional<Removal> backspaceKey(int textLength, Selection selection)
{
    if (selection.start <= 0 || textLength <= 0)
        return std::nullopt;
    // A one-character selection counts as a bare caret: with start 3 and length 1, BS removes
    // character 2, not the selected one.
    if (selection.length >= 2)
        return Removal{selection.start, selection.length};
    return Removal{selection.start - 1, 1};
}

} // namespace CalculatorEdit
