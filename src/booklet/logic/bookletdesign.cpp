/*
 * Holds the data behind the two booklet sheets' Sheet records: their notes, shading menu entry,
 * slider request and display switches, plus the shared help text and the stop for a control name
 * that no table has. shaded() and unshaded() return references to the two constant records, so
 * every caller sees the same objects.
 */
#include "booklet/logic/bookletdesign.h"

#include <QtGlobal>

namespace BookletDesign {

namespace {

// The notes under the sheet; the unshaded screen's lack the comma after
// "with some printers".
const char16_t NotesShaded[]
    = u"NOTE 1:  The Adjustment Slider Bar, is adjustable from +10 to -10.          3 increments = about 1/8 inch.     NOTE 2:  When you run the pages back through to print the back side, with some printers, you will need to load them bottom end first, and other printers you will have to load them Top end first.";
const char16_t NotesUnshaded[]
    = u"NOTE 1:  The Adjustment Slider Bar, is adjustable from +10 to -10.          3 increments = about 1/8 inch.     NOTE 2:  When you run the pages back through to print the back side, with some printers you will need to load them bottom end first, and other printers you will have to load them Top end first.";

// The shaded sheet asks for the apply step on pointer moves and shows the resolution, its cover
// command hides the other sheet too, and its menu entry offers to turn shading off.
const Sheet Shaded{
    .which = OffsetTables::Sheet::Shaded,
    .shaded = true,
    .pictureBorder = true,
    .shadingMenuName = "mnuNoShading",
    .shadingMenuText = u"No Shading",
    .sliderRequest = SliderRequest::PointerMove,
    .showsResolution = true,
    .coverHidesOther = true,
    .notes = NotesShaded,
};

// Each flag here is the opposite of the shaded record's: the menu entry offers shading back, and
// the slider asks for the apply step on a click.
const Sheet Unshaded{
    .which = OffsetTables::Sheet::Unshaded,
    .shaded = false,
    .pictureBorder = false,
    .shadingMenuName = "mnuShaded",
    .shadingMenuText = u"Shaded",
    .sliderRequest = SliderRequest::Click,
    .showsResolution = false,
    .coverHidesOther = false,
    .notes = NotesUnshaded,
};

} // namespace

const QString HelpText = QStringLiteral(
    "   If this does not print good, your print settings might have to be changed. Best "
    "results are on a Laser Printer.");

void noPlaceFor(std::string_view name)
{
    // qFatal ends the program; the length goes in through %.* because a string_view need not end
    // in a zero byte.
    qFatal("The booklet screens have no control named %.*s", int(name.size()), name.data());
}

const Sheet &shaded()
{
    return Shaded;
}

const Sheet &unshaded()
{
    return Unshaded;
}

} // namespace BookletDesign
