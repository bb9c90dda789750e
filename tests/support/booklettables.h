#pragma once

// Tables of cases that more than one booklet test runs through.
namespace BookletTables {

// The screen widths around each step of the main frame's size for the
// shaded booklet sheet: the columns "pixels" (int, the screen's width) and
// "frame" (QSize, the frame's width and height in twips; an invalid size
// where the screen is too narrow and the frame keeps its size).
void addScreenWidthRows();

} // namespace BookletTables
