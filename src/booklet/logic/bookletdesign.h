#pragma once

#include "booklet/logic/offsettables.h"

#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

// Where the booklet screens' controls stand, in twips, by objectName: one
// table per screen and one row per control, so that moving a control changes
// its row and nothing else. The two booklet sheets have the same controls a
// few twips apart, so a row of theirs holds the control's place on each.
//
// What else differs between the two sheets (the page picture's shading and
// border, the notes' comma, which pointer events ask for the apply step, the
// resolution display and the frame sizing) is data too: Sheet.
namespace BookletDesign {

struct Box {
    int left, top, width, height;
};
struct Ends {
    int x1, y1, x2, y2;
};

template <class Place> struct SheetRow {
    const char *name; // the control's objectName
    Place shaded;
    Place unshaded;
};
template <class Place> struct CoverRow {
    const char *name; // the control's objectName
    Place place;
};

// Where a control is missing from a sheet.
inline constexpr Box Absent{0, 0, 0, 0};

// The booklet sheets' places, by the parts of the screen.
// clang-format off
inline constexpr SheetRow<Box> SheetBoxes[] = {
    //                shaded                          unshaded
    // The sheet: the page picture with its fold label, staple, corner and
    // side cut marks, and the test box.
    {"Picture1",  {1950, 3750, 7800, 8175},       {1950, 3750, 7755, 8115}},
    {"Label24",   {360, 7750, 1020, 225},         {360, 7750, 1020, 225}},
    {"Picture6",  {5490, 7805, 300, 60},          {5430, 7815, 300, 80}},
    {"Picture7",  {2820, 7805, 300, 60},          {2790, 7815, 300, 80}},
    {"Picture8",  {8155, 7805, 300, 60},          {8100, 7815, 300, 80}},
    {"Picture9",  {6105, 7805, 300, 60},          {6030, 7815, 300, 80}},
    {"Picture10", {3405, 7805, 300, 60},          {3345, 7815, 300, 80}},
    {"Picture11", {8715, 7805, 300, 60},          {8655, 7815, 300, 80}},
    {"Picture2",  {1590, 2475, 285, 450},         {1605, 2460, 285, 450}},
    {"Picture3",  {9810, 2565, 285, 450},         {9825, 2550, 285, 450}},
    {"Picture4",  {1605, 12765, 285, 450},        {1620, 12750, 285, 450}},
    {"Picture5",  {9795, 12795, 285, 450},        {9810, 12780, 285, 450}},
    {"Label25",   {540, 3390, 435, 285},          {555, 3375, 435, 285}},
    {"Label26",   {11010, 3405, 435, 285},        {11030, 3390, 435, 285}},
    {"Label27",   {480, 12000, 435, 285},         {500, 11985, 435, 285}},
    {"Label28",   {11010, 12000, 435, 285},       {11030, 11985, 435, 285}},
    {"Text3",     {5205, 3855, 1155, 240},        {5445, 3870, 795, 315}},

    // The slider column: the slider in its frame, the number box, "Up",
    // "Down", the scale of offset numbers and the inch labels.
    {"Slider1",   {9855, 4440, 510, 6870},        {9840, 4425, 495, 6855}},
    {"Shape5",    {9840, 4425, 540, 6900},        {9825, 4410, 525, 6885}},
    {"Text1",     {11445, 7740, 630, 345},        {11460, 7800, 630, 375}},
    {"Label240",  {10995, 4530, 315, 225},        {10995, 4515, 315, 225}},
    {"Label1",    {11025, 10980, 660, 270},       {11070, 10980, 660, 270}},
    {"Label18",   {10470, 4530, 315, 240},        {10470, 4515, 315, 240}},
    {"Label17",   {10515, 4860, 195, 240},        {10515, 4845, 195, 240}},
    {"Label16",   {10515, 5205, 195, 240},        {10515, 5190, 195, 240}},
    {"Label15",   {10515, 5535, 195, 240},        {10515, 5520, 195, 240}},
    {"Label14",   {10515, 5805, 195, 240},        {10515, 5790, 195, 240}},
    {"Label3",    {10515, 6135, 195, 240},        {10515, 6120, 195, 240}},
    {"Label4",    {10515, 6450, 135, 240},        {10515, 6435, 135, 240}},
    {"Label5",    {10515, 6765, 135, 240},        {10515, 6750, 135, 240}},
    {"Label6",    {10515, 7110, 210, 240},        {10515, 7095, 210, 240}},
    {"Label7",    {10515, 7425, 195, 210},        {10515, 7410, 195, 210}},
    {"Label8",    {10515, 7755, 195, 240},        {10515, 7740, 195, 240}},
    {"Label9",    {10470, 8085, 195, 240},        {10470, 8070, 195, 240}},
    {"Label10",   {10470, 8400, 195, 240},        {10470, 8385, 195, 240}},
    {"Label11",   {10470, 8745, 195, 240},        {10470, 8730, 195, 240}},
    {"Label12",   {10470, 9060, 195, 240},        {10470, 9045, 195, 240}},
    {"Label13",   {10470, 9375, 195, 240},        {10470, 9360, 195, 240}},
    {"Label23",   {10470, 9690, 195, 240},        {10470, 9675, 195, 240}},
    {"Label22",   {10470, 10050, 195, 240},       {10470, 10035, 195, 240}},
    {"Label21",   {10470, 10365, 195, 240},       {10470, 10350, 195, 240}},
    {"Label20",   {10470, 10695, 195, 240},       {10470, 10680, 195, 240}},
    {"Label19",   {10440, 10980, 435, 240},       {10440, 10980, 435, 240}},
    {"Label31",   {10815, 4875, 1080, 255},       {10800, 4890, 1080, 255}},
    {"Label30",   {10815, 5835, 1140, 255},       {10800, 5820, 1140, 255}},
    {"Label29",   {10815, 6765, 1155, 255},       {10800, 6750, 1155, 255}},
    {"Label32",   {10815, 7740, 540, 255},        {10800, 7800, 540, 255}},
    {"Label33",   {10815, 8745, 1080, 255},       {10800, 8775, 1080, 255}},
    {"Label34",   {10815, 9690, 1080, 255},       {10800, 9705, 1080, 255}},
    {"Label35",   {10815, 10680, 1080, 255},      {10800, 10710, 1080, 255}},

    // The heading: title, directions and notes; the screen resolution on
    // the shaded sheet only.
    {"Text2",     {2115, 195, 7455, 525},         {2085, 180, 7485, 690}},
    {"Text100",   {2070, 945, 7515, 2235},        {2070, 945, 7500, 2115}},
    {"Text4",     {2115, 12705, 7515, 1755},      {2085, 12810, 7515, 1755}},
    {"Label2",    {210, 465, 1425, 360},          Absent},
    {"Restxt",    {165, 900, 1455, 285},          Absent},

    // The directions panel: the two samples of a test print (front and
    // back), the two of the real print, the directions between them and the
    // finished booklet.
    {"Text304",   {15285, 0, 1410, 255},          {15285, 15, 1410, 255}},
    {"Text305",   {11985, 300, 8070, 1275},       {11985, 315, 8070, 1275}},
    {"Shape3",    {13125, 1650, 2820, 3720},      {13125, 1665, 2820, 3720}},
    {"Label202",  {13830, 1725, 1440, 210},       {13875, 1755, 1440, 210}},
    {"Picture16", {13545, 2385, 1980, 2070},      {13545, 2400, 1980, 2070}},
    {"Label206",  {13815, 4950, 1440, 210},       {13815, 4995, 1440, 210}},
    {"Shape4",    {16095, 1665, 2820, 3720},      {16095, 1680, 2820, 3720}},
    {"Label203",  {16800, 1710, 1365, 210},       {16905, 1770, 1365, 210}},
    {"Picture17", {16515, 2400, 1980, 2070},      {16515, 2415, 1980, 2070}},
    {"Label207",  {16845, 4950, 1440, 210},       {16845, 4995, 1440, 210}},
    {"Text300",   {13095, 5685, 5850, 270},       {13080, 5700, 5850, 240}},
    {"Shape1",    {13125, 6015, 2820, 3720},      {13125, 6030, 2820, 3720}},
    {"Label200",  {13800, 6090, 1440, 210},       {13785, 6105, 1440, 210}},
    {"Picture15", {13545, 6885, 1965, 2055},      {13545, 6885, 1965, 2055}},
    {"Label204",  {13815, 9360, 1440, 210},       {13815, 9405, 1440, 210}},
    {"Shape2",    {16125, 6015, 2820, 3720},      {16125, 6030, 2820, 3720}},
    {"Label201",  {16890, 6090, 1365, 210},       {16845, 6105, 1365, 210}},
    {"Picture12", {16575, 6855, 1965, 2085},      {16575, 6870, 1965, 2085}},
    {"Label205",  {16845, 9360, 1440, 210},       {16845, 9405, 1440, 210}},
    {"Text301",   {13140, 9870, 5775, 630},       {13140, 9780, 5775, 630}},
    {"Text302",   {13155, 10515, 5775, 945},      {13155, 10425, 5775, 945}},
    {"Picture13", {13230, 11505, 2505, 2340},     {13230, 11370, 2460, 2340}},
    {"Text303",   {16755, 11535, 2025, 420},      {16770, 11385, 2025, 435}},
    {"Picture14", {16770, 11970, 2070, 1305},     {16785, 11775, 2070, 1305}},

    // The print-request flag, outside the visible area.
    {"Command1",  {23620, 1635, 1260, 930},       {23620, 1635, 1260, 930}},
};

inline constexpr SheetRow<Ends> SheetLines[] = {
    //                shaded                          unshaded
    // The cut lines, across the whole screen, and the fold line.
    {"Line1",  {0, 3750, 12705, 3750},            {0, 3750, 12705, 3750}},
    {"Line2",  {0, 11910, 12645, 11910},          {0, 11875, 12645, 11875}},
    {"Line3",  {1950, 0, 1950, 14800},            {1950, 0, 1950, 14800}},
    {"Line4",  {9735, 0, 9735, 14800},            {9725, 0, 9725, 14800}},
    {"Line5",  {1455, 7830, 9750, 7830},          {1455, 7830, 9750, 7830}},

    // The crop lines across the four samples of the panel.
    {"Line6",  {13530, 6390, 13530, 9495},        {13530, 6390, 13530, 9495}},
    {"Line7",  {15510, 6390, 15510, 9495},        {15510, 6405, 15510, 9510}},
    {"Line8",  {13290, 8940, 15765, 8940},        {13290, 8955, 15765, 8955}},
    {"Line9",  {13290, 6840, 15765, 6840},        {13290, 6855, 15765, 6855}},
    {"Line10", {13290, 2400, 15765, 2400},        {13290, 2415, 15765, 2415}},
    {"Line11", {13305, 4410, 15780, 4410},        {13305, 4425, 15780, 4425}},
    {"Line12", {15495, 1935, 15495, 5040},        {15495, 1950, 15495, 5055}},
    {"Line13", {13560, 1920, 13560, 5025},        {13560, 1935, 13560, 5040}},
    {"Line14", {16530, 1935, 16530, 5040},        {16530, 1950, 16530, 5055}},
    {"Line15", {18465, 1950, 18465, 5055},        {18465, 1965, 18465, 5070}},
    {"Line16", {16275, 4425, 18750, 4425},        {16275, 4440, 18750, 4440}},
    {"Line17", {16260, 2415, 18735, 2415},        {16260, 2430, 18735, 2430}},
    {"Line18", {16335, 6840, 18810, 6840},        {16335, 6855, 18810, 6855}},
    {"Line19", {16305, 8940, 18780, 8940},        {16305, 8955, 18780, 8955}},
    {"Line20", {18540, 6390, 18540, 9495},        {18540, 6405, 18540, 9510}},
    {"Line21", {16560, 6375, 16560, 9480},        {16560, 6390, 16560, 9495}},
};

// The cover printer's places. It does not move with the calibration offset.
inline constexpr CoverRow<Box> CoverBoxes[] = {
    {"Text2",     {1830, 180, 8415, 690}},    // title
    {"Text1",     {1680, 945, 9150, 1995}},   // directions
    {"Picture1",  {1950, 3755, 7800, 8255}},  // the cover's outline
    {"Text3",     {5025, 3870, 1335, 315}},   // the "Top" marker
    {"Label2",    {360, 7750, 1020, 225}},    // fold label
    {"Picture6",  {5490, 7850, 300, 60}},     // staple marks
    {"Picture7",  {2820, 7850, 300, 60}},
    {"Picture8",  {8155, 7850, 300, 60}},
    {"Picture9",  {6105, 7850, 300, 60}},
    {"Picture10", {3405, 7850, 300, 60}},
    {"Picture11", {8715, 7850, 300, 60}},
    {"Command1",  {25355, 3360, 420, 345}},   // the print-request flag, outside the visible area
};

inline constexpr CoverRow<Ends> CoverLines[] = {
    {"Line5", {1455, 7850, 9750, 7850}},      // fold line
};
// clang-format on

// The screens themselves in the frame.
inline constexpr Box SheetScreen{-45, 300, 20910, 14580};
inline constexpr Box CoverScreen{-45, 300, 15270, 14580};

// Controls by their role, in the order of their numbers.
// Top, bottom, left, right.
inline constexpr std::array<const char *, 4> CutLines{"Line1", "Line2", "Line3", "Line4"};
inline constexpr const char *FoldLine = "Line5";
inline constexpr std::array<const char *, 6> StapleMarks{"Picture6", "Picture7",  "Picture8",
                                                         "Picture9", "Picture10", "Picture11"};
inline constexpr std::array<const char *, 4> CornerMarks{"Picture2", "Picture3", "Picture4", "Picture5"};
// Top left, top right, bottom left, bottom right.
inline constexpr std::array<const char *, 4> SideMarks{"Label25", "Label26", "Label27", "Label28"};
inline constexpr std::array<const char *, 16> CropLines{"Line6",  "Line7",  "Line8",  "Line9",  "Line10", "Line11",
                                                        "Line12", "Line13", "Line14", "Line15", "Line16", "Line17",
                                                        "Line18", "Line19", "Line20", "Line21"};

struct Caption {
    const char *name; // objectName
    const char16_t *text;
};
// The scale beside the slider, for v = 0 ... 20.
inline constexpr std::array<Caption, OffsetTables::Steps> NumberLabels{{
    {"Label18", u"10"},  {"Label17", u"9"},  {"Label16", u"8"},  {"Label15", u"7"},  {"Label14", u"6"},
    {"Label3", u"5"},    {"Label4", u"4"},   {"Label5", u"3"},   {"Label6", u"2"},   {"Label7", u"1"},
    {"Label8", u"0"},    {"Label9", u"-1"},  {"Label10", u"-2"}, {"Label11", u"-3"}, {"Label12", u"-4"},
    {"Label13", u"-5"},  {"Label23", u"-6"}, {"Label22", u"-7"}, {"Label21", u"-8"}, {"Label20", u"-9"},
    {"Label19", u"-10"},
}};
// How far the image moves, from the top of the slider column down.
inline constexpr std::array<Caption, 7> InchLabels{{
    {"Label31", u"3/8 inch   Higher"},
    {"Label30", u"1/4 inch   Higher"},
    {"Label29", u"1/8 inch   Higher"},
    {"Label32", u"Center"},
    {"Label33", u"1/8 inch   Lower"},
    {"Label34", u"1/4 inch   Lower"},
    {"Label35", u"3/8 inch   Lower"},
}};

// A name no table has is a mistake in the program: it stops at once, and
// in a constant expression the compiler says so.
[[noreturn]] void noPlaceFor(std::string_view name);

template <class Row, std::size_t N> constexpr const Row &rowOf(const Row (&table)[N], std::string_view name)
{
    for (const Row &row : table) {
        if (name == row.name)
            return row;
    }
    noPlaceFor(name);
}

// How the slider asks for the apply step.
enum class SliderRequest { PointerMove, Click };

struct Sheet {
    OffsetTables::Sheet which; // its offset tables and its column of the places
    bool shaded;               // grey lines on the page picture
    bool pictureBorder;        // a border around the page picture
    const char *shadingMenuName;
    const char16_t *shadingMenuText;
    SliderRequest sliderRequest;
    bool showsResolution;  // "Screen Resolution" and the frame size on activation
    bool coverHidesOther;  // "Checkbook Cover Printer" also hides the other sheet (when there is one)
    const char16_t *notes; // under the sheet

    constexpr Box box(std::string_view name) const
    {
        const SheetRow<Box> &row = rowOf(SheetBoxes, name);
        return which == OffsetTables::Sheet::Shaded ? row.shaded : row.unshaded;
    }
    constexpr Ends ends(std::string_view name) const
    {
        const SheetRow<Ends> &row = rowOf(SheetLines, name);
        return which == OffsetTables::Sheet::Shaded ? row.shaded : row.unshaded;
    }
};

const Sheet &shaded();
const Sheet &unshaded();

constexpr Box coverBox(std::string_view name)
{
    return rowOf(CoverBoxes, name).place;
}
constexpr Ends coverEnds(std::string_view name)
{
    return rowOf(CoverLines, name).place;
}

// The help of the booklet sheets and of the cover.
extern const QString HelpText;

} // namespace BookletDesign
