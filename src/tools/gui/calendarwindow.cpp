/*
 * Shows one month as a grid of day labels and chooses the month with a year list, a month list and
 * arrow buttons. The arrows only change the lists' selections. Each selection change runs
 * listChosen, which sets the working month, the title and the grid. onLoad fills both lists and
 * selects today's month, clamped into range. m_loading keeps listChosen quiet during that filling,
 * and the single drawing comes at the end. drawMonth hides each cell whose day is 0, fills in the
 * others and marks today. Clicking a day only records its text.
 */
#include "tools/gui/calendarwindow.h"

#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/twips.h"
#include "platform/logic/clock.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QPainter>
#include <QProxyStyle>

using CalendarMonth::YearMonth;

namespace {

// The grid's rows and columns, in twips from the grid's corner.
constexpr int RowTops[CalendarMonth::Rows] = {510, 900, 1320, 1710, 2130, 2520};
// Columns sit 450 twips apart. A heading sits at 450·c and a cell at 30 + 450·c, so the Saturday
// cell sits at 30 + 2700 = 2730.
constexpr int ColumnPitch = 450;
const QColor Navy = Colors::fromBgr(0x800000);
const QColor SundayHeading = Colors::fromBgr(0x0000FF);
const QColor SundayCell = Colors::fromBgr(0x0000C0);

// A small picture button with an up or down arrow, drawn here so that it
// stays crisp at any size and in any style: a raised face that sinks while
// pressed, and a solid triangle in the middle.
class ArrowButton : public QAbstractButton
{
public:
    enum class Direction { Up, Down };

    // With no focus policy, a click leaves the focus to stepTo, which moves it onto the matching
    // list.
    ArrowButton(Direction direction, QWidget *parent)
        : QAbstractButton(parent)
        , m_direction(direction)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &pal = palette();
        const QRect r = rect();
        painter.fillRect(r, pal.color(QPalette::Button));

        // The edge colours swap while the button is pressed, so the face looks sunk.
        const bool down = isDown();
        const QColor topLeft = pal.color(down ? QPalette::Dark : QPalette::Light);
        const QColor bottomRight = pal.color(down ? QPalette::Light : QPalette::Shadow);
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());

        // The triangle, one pixel row at a time: rows of 1, 3, 5 ... pixels.
        const QRect inner = r.adjusted(1, 1, -1, -1);
        // The triangle is at most half the inner height tall and no wider than the inner width.
        // For example, an inner area 11 wide and 7 high gives min(3, 5) = 3 rows of 1, 3 and 5
        // pixels.
        const int rows = std::max(1, std::min(inner.height() / 2, (inner.width() - 1) / 2));
        // While the button is pressed, the triangle moves one pixel right and down, together with
        // the sunken face.
        const int shift = down ? 1 : 0;
        const int centreX = inner.left() + (inner.width() - 1) / 2 + shift;
        const int firstY = inner.top() + (inner.height() - rows) / 2 + shift;
        painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        for (int i = 0; i < rows; ++i) {
            // Up widens from the top row downward. Down reverses the rows so that the wide row
            // comes first.
            const int half = m_direction == Direction::Up ? i : rows - 1 - i;
            painter.drawLine(centreX - half, firstY + i, centreX + half, firstY + i);
        }
    }

private:
    Direction m_direction;
};

// Drop-down lists that open below themselves with a scrolling list of a
// dozen lines, rather than a list of all 203 years over the window.
class DropDownStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A borderless box holding an up and a down arrow.
QFrame *arrowBox(QWidget *parent, const char *name, int left, int top)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFrameShape(QFrame::NoFrame);
    // The box takes the button colour, so any part the two arrows leave uncovered matches their
    // faces rather than the paper.
    setBackground(box, box->palette().color(QPalette::Button));
    Twips::place(box, left, top, 225, 315);
    return box;
}

QAbstractButton *arrowButton(QFrame *box, ArrowButton::Direction direction, const char *name,
                             const QString &accessibleName, int width)
{
    auto *button = new ArrowButton(direction, box);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    // In a 315-twip box, Up covers 0 to 135 and Down covers 120 to 255, so the two overlap by 15
    // twips.
    Twips::place(button, 0, direction == ArrowButton::Direction::Up ? 0 : 120, width, 135);
    return button;
}

QComboBox *dropDownList(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(false);
    // Together with DropDownStyle, an open list shows twelve lines and scrolls.
    list->setMaxVisibleItems(12);
    setBackground(list, list->palette().color(QPalette::Button));
    setForeground(list, Navy);
    Twips::place(list, left, top, width, 315);
    return list;
}

} // namespace

CalendarWindow::CalendarWindow()
    : Screen(Kind::Window, Look::Paper)
{
    setWindowTitle(QStringLiteral("Mini Calendar"));
    setFixedSize(Twips::size(3225, 4200));
    move(Twips::point(10155, 2955));
    buildHeader();
    buildGrid();
}

CalendarWindow::~CalendarWindow() = default;

QColor CalendarWindow::dayBackground()
{
    // The classic 3-D light colour of the desktop's buttons.
    return QColor(0xE3, 0xE3, 0xE3);
}

QColor CalendarWindow::todayBackground()
{
    return Colors::fromBgr(0x80FF80);
}

void CalendarWindow::buildHeader()
{
    m_monthYearLabel = new Label(QString(), this);
    m_monthYearLabel->setObjectName(QStringLiteral("MonthYearLabel"));
    m_monthYearLabel->setWordWrap(false);
    m_monthYearLabel->setFont(Fonts::design(QStringLiteral("Arial"), 14.25, true));
    setForeground(m_monthYearLabel, Qt::black);
    Twips::place(m_monthYearLabel, 105, 30, 2985, 390);

    struct Caption {
        const char *name;
        const char *text;
        int left, top, width, height;
    };
    const Caption captions[] = {
        {"Label8", "Month", 210, 510, 1380, 240},
        {"Label9", "Year", 150, 840, 1410, 285},
    };
    for (const Caption &c : captions) {
        auto *label = new Label(QString::fromLatin1(c.text), this);
        label->setObjectName(QString::fromLatin1(c.name));
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 12));
        Twips::place(label, c.left, c.top, c.width, c.height);
    }

    using Direction = ArrowButton::Direction;
    m_monthArrows = arrowBox(this, "Picture1", 1650, 495);
    m_monthUp = arrowButton(m_monthArrows, Direction::Up, "Monthup", QStringLiteral("Next month"), 195);
    m_monthDown = arrowButton(m_monthArrows, Direction::Down, "MonthDn", QStringLiteral("Previous month"), 195);
    m_yearArrows = arrowBox(this, "Picture2", 1650, 855);
    m_yearUp = arrowButton(m_yearArrows, Direction::Up, "YearUp", QStringLiteral("Next year"), 165);
    m_yearDown = arrowButton(m_yearArrows, Direction::Down, "YearDn", QStringLiteral("Previous year"), 165);

    m_monthList = dropDownList(this, "MonthList", 1860, 510, 1320);
    m_monthList->setAccessibleName(QStringLiteral("Month"));
    m_yearList = dropDownList(this, "YearList", 1890, 855, 1305);
    m_yearList->setAccessibleName(QStringLiteral("Year"));
    // Made after the lists, so it outlives them when the screen goes.
    auto *listStyle = new DropDownStyle;
    listStyle->setParent(this);
    m_monthList->setStyle(listStyle);
    m_yearList->setStyle(listStyle);
    // The lists sit over the edge of the arrow boxes by their places; the
    // arrows stay whole on top.
    m_monthArrows->raise();
    m_yearArrows->raise();

    connect(m_monthUp, &QAbstractButton::clicked, this, &CalendarWindow::monthUp);
    connect(m_monthDown, &QAbstractButton::clicked, this, &CalendarWindow::monthDown);
    connect(m_yearUp, &QAbstractButton::clicked, this, &CalendarWindow::yearUp);
    connect(m_yearDown, &QAbstractButton::clicked, this, &CalendarWindow::yearDown);
    // Both lists lead to listChosen, which reads both selections together, whichever list changed.
    connect(m_monthList, &QComboBox::currentIndexChanged, this, &CalendarWindow::listChosen);
    connect(m_yearList, &QComboBox::currentIndexChanged, this, &CalendarWindow::listChosen);
}

void CalendarWindow::buildGrid()
{
    m_dateGrid = new QFrame(this);
    m_dateGrid->setObjectName(QStringLiteral("Picture3"));
    m_dateGrid->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_dateGrid->setLineWidth(2);
    setBackground(m_dateGrid, palette().color(QPalette::Base));
    Twips::place(m_dateGrid, 0, 1230, 3210, 2955);
    // The headings and cells are placed from the box's outer corner, as
    // designed; the first ones clear its border by their own margins.
    QFrame *grid = m_dateGrid;

    static const char *const weekdays[CalendarMonth::Columns] = {"  Sun", "  Mon", "  Tue", "  Wed",
                                                                 "  Thu", "  Fri", "  Sat"};
    const QColor windowText = palette().color(QPalette::Text);
    for (int c = 0; c < CalendarMonth::Columns; ++c) {
        auto *heading = new Label(QString::fromLatin1(weekdays[c]), grid);
        heading->setObjectName(QStringLiteral("Label") + QString::number(c + 1));
        heading->setWordWrap(false);
        heading->setFont(Fonts::design(QStringLiteral("Arial Narrow"), 8.25));
        setForeground(heading, c == 0 ? SundayHeading : windowText);
        // Only the Sunday column gets its own colour. The other headings use the palette's text
        // colour.
        Twips::place(heading, ColumnPitch * c, 90, 435, 255);
    }

    const QFont cellFont = Fonts::design(QStringLiteral("MS Sans Serif"), 8.25, true);
    for (int i = 0; i < CalendarMonth::CellCount; ++i) {
        const int row = i / CalendarMonth::Columns;
        const int column = i % CalendarMonth::Columns;
        auto *cell = new Label(QString(), grid);
        cell->setObjectName(QStringLiteral("dateLabel(%1)").arg(i));
        cell->setWordWrap(false);
        cell->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        cell->setFont(cellFont);
        setForeground(cell, column == 0 ? SundayCell : windowText);
        // Cells run row by row. For example, i = 9 is row 1, column 2, placed at (930, 900).
        Twips::place(cell, 30 + ColumnPitch * column, RowTops[row], 375, 315);
        // Nothing to show: the day clicked is only kept.
        connect(cell, &Label::clicked, this, [this, cell] { m_selectedDay = cell->text(); });
        m_dateLabels[std::size_t(i)] = cell;
    }
}

Label *CalendarWindow::dateLabel(int index) const
{
    // An index outside the grid gives nullptr rather than reading past the array.
    return index >= 0 && index < CalendarMonth::CellCount ? m_dateLabels[std::size_t(index)] : nullptr;
}

void CalendarWindow::onLoad()
{
    // Clearing, filling and selecting each emit currentIndexChanged. The flag stops listChosen
    // from drawing a half-filled state, and the drawing happens once below.
    m_loading = true;
    m_yearList->clear();
    for (int year = CalendarMonth::FirstYear; year <= CalendarMonth::LastYear; ++year)
        m_yearList->addItem(QString::number(year), year);
    m_monthList->clear();
    for (int month = 1; month <= 12; ++month)
        m_monthList->addItem(QString::number(month), month);

    const QDate today = Clock::today();
    // Clamping keeps the date inside FirstYear to LastYear, so that findData finds both entries.
    m_working = CalendarMonth::clamped({today.year(), today.month()});
    m_monthList->setCurrentIndex(m_monthList->findData(m_working.month));
    m_yearList->setCurrentIndex(m_yearList->findData(m_working.year));
    m_loading = false;

    m_monthYearLabel->setText(CalendarMonth::title(m_working));
    drawMonth();
}

YearMonth CalendarWindow::listSelection() const
{
    // A list with no current item gives an invalid QVariant, which toInt turns into 0. listChosen
    // tests for that case.
    return {m_yearList->currentData().toInt(), m_monthList->currentData().toInt()};
}

void CalendarWindow::listChosen()
{
    if (m_loading)
        return;
    const YearMonth chosen = listSelection();
    if (chosen.month < 1 || chosen.year < CalendarMonth::FirstYear)
        return; // a list without a selection
    m_working = chosen;
    m_monthYearLabel->setText(CalendarMonth::title(m_working));
    drawMonth();
}

void CalendarWindow::drawMonth()
{
    const CalendarMonth::Layout month = CalendarMonth::layout(m_working.year, m_working.month);
    const QColor background = dayBackground();
    for (int i = 0; i < CalendarMonth::CellCount; ++i) {
        Label *cell = m_dateLabels[std::size_t(i)];
        const int day = month.dayAt[std::size_t(i)];
        // Cells that the layout leaves at 0 are hidden.
        if (day == 0) {
            cell->hide();
            continue;
        }
        // Every shown cell gets the plain background again, which clears the previous month's mark
        // for today.
        setBackground(cell, background);
        cell->setText(CalendarMonth::dayText(day));
        cell->show();
    }
    const QDate today = Clock::today();
    // The mark for today appears only when the shown month is today's month.
    if (today.year() == m_working.year && today.month() == m_working.month)
        setBackground(m_dateLabels[std::size_t(month.cellOf(today.day()))], todayBackground());
}

void CalendarWindow::stepTo(const YearMonth &target, QComboBox *focus)
{
    // Starts from the lists' selections, not from m_working. Each setCurrentIndex fires
    // listChosen, which draws.
    const YearMonth from = listSelection();
    // Across a year the month is drawn twice; the second drawing stays.
    if (target.month != from.month)
        m_monthList->setCurrentIndex(m_monthList->findData(target.month));
    // For example, going from December 2020 to the next month first sets the month to 1, which
    // draws January 2020. Setting the year to 2021 then draws January 2021.
    if (target.year != from.year)
        m_yearList->setCurrentIndex(m_yearList->findData(target.year));
    focus->setFocus(Qt::OtherFocusReason);
}

void CalendarWindow::monthUp()
{
    stepTo(CalendarMonth::nextMonth(listSelection()), m_monthList);
}

void CalendarWindow::monthDown()
{
    stepTo(CalendarMonth::previousMonth(listSelection()), m_monthList);
}

void CalendarWindow::yearUp()
{
    stepTo(CalendarMonth::nextYear(listSelection()), m_yearList);
}

void CalendarWindow::yearDown()
{
    stepTo(CalendarMonth::previousYear(listSelection()), m_yearList);
}
