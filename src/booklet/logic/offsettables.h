#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <optional>

// Where the moving parts of a booklet sheet stand for each calibration step.
//
// The slider value v runs from 0 (image highest) to 20 (lowest); the offset
// number shown beside the slider is 10 - v. For every v each booklet screen
// has a table of tops (twips) for the apply step (the slider was moved) and
// one for the restore step (an offset was read from a calibration file).
// The steps are irregular on purpose: the values were measured on paper and
// are used exactly as listed.
class OffsetTables
{
public:
    enum class Sheet { Shaded, Unshaded };

    static constexpr int Steps = 21;
    static constexpr int Lowest = 0;
    static constexpr int Highest = Steps - 1;
    static constexpr int Middle = 10;

    struct Row {
        int pageTop;                // top of the page picture, Y of the top cut line
        std::array<int, 6> staples; // tops of the six staple marks, in design order
        int upperSideMarks;         // tops of the two side cut marks at the top
        int lowerSideMarks;         // tops of the two side cut marks at the bottom
        int foldLabel;              // top of "Fold / Staple"
        int foldLine;               // Y of the fold line
        int bottomLine;             // Y of the bottom cut line
        std::optional<int> testBox; // top of the test box; the restore step leaves it
    };

    // The row for slider value v (0 ... 20) of the apply step.
    static Row applyRow(Sheet sheet, int v);
    // The row for slider value v (0 ... 20) of the restore step.
    static Row restoreRow(Sheet sheet, int v);

    // "10", "9", ..., "0", "-1", ..., "-10" for v = 0 ... 20.
    static QString numberFor(int v);
    // The slider value of an offset number, only for one of the 21 numbers
    // exactly as numberFor() writes them: no sign, zero or blank added.
    static std::optional<int> valueFor(const QString &number);
};

// The size the main frame takes for the shaded booklet sheet on a screen of
// the given width in pixels (width, height in twips); nothing below 1024
// pixels, where the sheet does not fit at all.
namespace BookletFrame {
std::optional<QSize> sizeForScreenWidth(int pixels);
} // namespace BookletFrame
