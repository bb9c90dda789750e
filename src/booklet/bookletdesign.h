#pragma once

#include "booklet/offsettables.h"
#include "shell/screenid.h"

#include <QString>

#include <array>

// The two booklet sheet screens have the same controls, texts and commands;
// what differs between them (places and sizes a few twips apart, the page
// picture's shading and border, the notes' comma, which pointer events ask
// for the apply step, the resolution display and the frame sizing) is data,
// one table per screen.
namespace BookletDesign {

struct Box {
    int left, top, width, height;
};
struct Ends {
    int x1, y1, x2, y2;
};

// How the slider asks for the apply step.
enum class SliderRequest { PointerMove, Click };

struct Sheet {
    ScreenId id;
    OffsetTables::Sheet offsets;
    bool shaded;           // grey lines on the page picture
    ScreenId otherSheet;   // what the shading menu switches to
    const char *shadingMenuName;
    const char16_t *shadingMenuText;
    SliderRequest sliderRequest;
    bool showsResolution;  // Label2, Restxt and the frame size on activation
    bool coverHidesOther;  // "Checkbook Cover Printer" also hides the other sheet
    const char16_t *notes; // Text4

    // The sheet.
    Box picture1;
    bool pictureBorder;
    Ends line1, line2, line3, line4, line5;
    Box label24;
    std::array<int, 6> stapleLefts; // Picture6 ... Picture11
    int stapleTop, stapleWidth, stapleHeight;
    std::array<Box, 4> cornerMarks; // Picture2 ... Picture5
    std::array<Box, 4> sideMarks;   // Label25 ... Label28
    Box text3;

    // The slider column.
    Box slider1, shape5, text1, label240, label1;
    std::array<Box, OffsetTables::Steps> numberLabels; // for v = 0 ... 20 ("10" ... "-10")
    int inchLeft;
    std::array<int, 7> inchTops; // Label31, Label30, Label29, Label32, Label33, Label34, Label35

    // Heading and notes.
    Box text2, text100, text4, label2, restxt;

    // The directions panel.
    Box text304, text305, shape3, label202, picture16, label206, shape4, label203, picture17,
        label207, text300, shape1, label200, picture15, label204, shape2, label201, picture12,
        label205, text301, text302, picture13, text303, picture14;
    std::array<Ends, 16> cropLines; // Line6 ... Line21
};

const Sheet &shaded();
const Sheet &unshaded();

// What both sheets share.
struct NumberLabel {
    int index; // LabelN
    const char16_t *text;
};
// The scale beside the slider, for v = 0 ... 20.
const std::array<NumberLabel, OffsetTables::Steps> &numberLabels();

struct InchLabel {
    int index;
    const char16_t *text;
    int width;
};
const std::array<InchLabel, 7> &inchLabels();

// The help of the booklet sheets and of the cover.
extern const QString HelpText;

} // namespace BookletDesign
