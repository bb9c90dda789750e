#pragma once

#include "shell/gui/screen.h"
#include "tools/logic/calendarmonth.h"

#include <QColor>

#include <array>

class Label;
class QAbstractButton;
class QComboBox;
class QFrame;

// The mini calendar ("frmCalendar"): a small window beside the register that shows one
// month as six weeks by seven days, Sunday first, today marked, with lists
// and arrows to step through months and years from January 1899 to
// December 2101. It reads and writes nothing outside itself.
class CalendarWindow : public Screen
{
    Q_OBJECT
public:
    CalendarWindow();
    ~CalendarWindow() override;

    void onLoad() override;

    // The month on show.
    CalendarMonth::YearMonth workingMonth() const { return m_working; }
    // True while the screen fills and presets its lists.
    bool isLoading() const { return m_loading; }
    // The text of the date cell clicked last (empty before any click).
    QString selectedDay() const { return m_selectedDay; }

    // Date cell 0 ... 41 (7 x row + column, column 0 = Sunday).
    Label *dateLabel(int index) const;

    // The arrows (also reachable through their buttons).
    void monthUp();
    void monthDown();
    void yearUp();
    void yearDown();

    // Background of a cell showing a day, and of today's cell.
    static QColor dayBackground();
    static QColor todayBackground();

private:
    void buildHeader();
    void buildGrid();
    // A month or year chosen in a list, by the user or by an arrow.
    void listChosen();
    void drawMonth();
    // Moves the lists' selection to this month, the month list first.
    void stepTo(const CalendarMonth::YearMonth &target, QComboBox *focus);
    // The month the lists have selected.
    CalendarMonth::YearMonth listSelection() const;

    Label *m_monthYearLabel = nullptr;
    QFrame *m_monthArrows = nullptr;        // Picture1
    QFrame *m_yearArrows = nullptr;         // Picture2
    QFrame *m_dateGrid = nullptr;           // Picture3
    QAbstractButton *m_monthUp = nullptr;   // Monthup
    QAbstractButton *m_monthDown = nullptr; // MonthDn
    QAbstractButton *m_yearUp = nullptr;    // YearUp
    QAbstractButton *m_yearDown = nullptr;  // YearDn
    QComboBox *m_monthList = nullptr;
    QComboBox *m_yearList = nullptr;
    std::array<Label *, CalendarMonth::CellCount> m_dateLabels{};

    bool m_loading = false;
    CalendarMonth::YearMonth m_working;
    QString m_selectedDay;
};
