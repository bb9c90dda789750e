/*
 * Drives the mini calendar window through the application shell and checks its layout, its month
 * and year lists, how it draws each month into a fixed grid of day cells, its arrow buttons, the
 * today mark, date clicks, and how the register opens and discards it. Each test builds its own
 * App and fixes today through Clock before the calendar opens. Widgets are reached by object name
 * with findChild, so those names and the grid's cell indices are part of what is tested. The
 * helpers in the anonymous namespace do the common steps: opening at a fixed date, choosing a
 * month and year as a user does, and reading the title, backgrounds and shown day numbers. cleanup
 * clears the fixed date after every test function.
 */
#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/twips.h"
#include "platform/logic/clock.h"
#include "shell/gui/app.h"
#include "support/testsupport.h"
#include "tools/gui/calendarwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>

using CalendarMonth::YearMonth;

// Registers YearMonth with Qt's meta-type system so it can be a column type in the data-driven
// tests and be read back with QFETCH.
Q_DECLARE_METATYPE(YearMonth)

namespace CalendarMonth {
// Readable failures for QCOMPARE.
char *toString(const YearMonth &ym)
{
    // QCOMPARE finds this overload through argument-dependent lookup because it sits in
    // YearMonth's namespace. The month is not padded, so {2024, 3} prints as 2024-3.
    return QTest::toString(QStringLiteral("%1-%2").arg(ym.year).arg(ym.month));
}
} // namespace CalendarMonth

namespace {

// Opens the calendar as the register's button does, with today fixed.
CalendarWindow *openCalendar(App &app, const QDate &today)
{
    // Today is set before the screen is shown because the window is expected to open on today's
    // month, as listsAndLoad checks.
    Clock::setToday(today);
    app.show(ScreenId::Calendar);
    // The result is not checked here; each caller verifies or uses it directly.
    return app.find<CalendarWindow>();
}

QComboBox *list(const CalendarWindow *cal, const char *name)
{
    // Searches all descendants for a combo box with this object name and returns null when none
    // matches.
    return cal->findChild<QComboBox *>(QString::fromLatin1(name));
}

// Chooses a month and a year in the lists, as a user does.
void choose(CalendarWindow *cal, int year, int month)
{
    // Month is set before year, and each list is looked up by item data, the month or year number,
    // rather than by position. A value that is not in a list makes findData return -1, and
    // setCurrentIndex(-1) leaves that list with no current item.
    QComboBox *months = list(cal, "MonthList");
    QComboBox *years = list(cal, "YearList");
    months->setCurrentIndex(months->findData(month));
    years->setCurrentIndex(years->findData(year));
}

QString title(const CalendarWindow *cal)
{
    // The label text is compared as shown, with two blanks between the month name and the year, as
    // in "March  2024".
    return cal->findChild<QLabel *>(QStringLiteral("MonthYearLabel"))->text();
}

QColor background(const QWidget *w)
{
    // Both day and today backgrounds are expected in the Window role of the widget's palette.
    return w->palette().color(QPalette::Window);
}

// Cells shown, by index; -1 for a hidden one, else the day number shown.
QList<int> shownDays(const CalendarWindow *cal)
{
    QList<int> days;
    // Runs over indices 0 to CellCount-1, which the grid checks elsewhere put at 42.
    for (int i = 0; i < CalendarMonth::CellCount; ++i) {
        const Label *cell = cal->dateLabel(i);
        // Day texts are padded on the left to a fixed width, so they are trimmed before toInt: "
        // 1" gives 1 and " 12" gives 12.
        days << (cell->isHidden() ? -1 : cell->text().trimmed().toInt());
    }
    return days;
}

} // namespace

// QTest runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name without that suffix, and cleanup runs after every test function.
class FrmCalendarTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void windowAndGrid();
    void listsAndLoad();
    void drawsMonths_data();
    void drawsMonths();
    void arrows_data();
    void arrows();
    void todayOnlyInItsMonth_data();
    void todayOnlyInItsMonth();
    void onThe31stShorterMonthsShowNormally_data();
    void onThe31stShorterMonthsShowNormally();
    void clickOnADateChangesNothingOnScreen();
    void openedFromTheRegisterAndDiscardedOnClose();
};

void FrmCalendarTest::cleanup()
{
    // Sets today back to a null QDate so that no fixed day carries from one test function to the
    // next.
    Clock::setToday(QDate());
}

void FrmCalendarTest::windowAndGrid()
{
    App app;
    CalendarWindow *cal = openCalendar(app, QDate(2024, 3, 15));
    QVERIFY(cal);
    QVERIFY(cal->isWindow());
    QVERIFY(cal->isVisible());
    QCOMPARE(cal->windowTitle(), QStringLiteral("Mini Calendar"));
    // The expected size is written in twips and turned into a QSize by Twips::size, the same unit
    // that the heading and cell positions below use.
    QCOMPARE(cal->size(), Twips::size(3225, 4200));
    QVERIFY(!cal->windowIcon().isNull());

    // Every part of the grid lies inside the window.
    const auto *grid = cal->findChild<QWidget *>(QStringLiteral("Picture3"));
    // The grid's geometry is relative to its parent and is compared against the window's own rect.
    QVERIFY(cal->rect().contains(grid->geometry()));

    // Headings keep two leading blanks. Column c sits at 450*c twips, so Sun is at 0, Mon at 450
    // and Sat at 2700. Only column 0 uses a colour other than the window's text colour.
    const char *const headings[] = {"  Sun", "  Mon", "  Tue", "  Wed", "  Thu", "  Fri", "  Sat"};
    for (int c = 0; c < 7; ++c) {
        const auto *heading = grid->findChild<QLabel *>(QStringLiteral("Label%1").arg(c + 1));
        QVERIFY(heading);
        QCOMPARE(heading->text(), QString::fromLatin1(headings[c]));
        QCOMPARE(Twips::left(heading), 450 * c);
        QCOMPARE(heading->palette().color(QPalette::WindowText),
                 c == 0 ? Colors::fromBgr(0x0000FF) : cal->palette().color(QPalette::Text));
    }

    // Rows step by 390 and 420 in turn; Sunday cells are dark red.
    const int tops[] = {510, 900, 1320, 1710, 2130, 2520};
    // Cells run row by row, seven to a row, so cell i is in row i/7 and column i%7. For example,
    // cell 19 is in row 2 and column 5, with top 1320 and left 30+450*5 = 2280.
    for (int i = 0; i < 42; ++i) {
        const auto *cell = grid->findChild<Label *>(QStringLiteral("dateLabel(%1)").arg(i));
        // The object name and the dateLabel accessor must yield the same widget, so the accessor
        // is checked against the object tree.
        QVERIFY2(cell && cell == cal->dateLabel(i), qPrintable(QString::number(i)));
        QCOMPARE(Twips::top(cell), tops[i / 7]);
        QCOMPARE(Twips::left(cell), 30 + 450 * (i % 7));
        // The bottom-right corner is mapped from the cell's own parent into grid coordinates, so
        // the check holds even if cells sit inside nested widgets.
        QVERIFY(grid->rect().contains(cell->parentWidget()->mapTo(grid, cell->geometry().bottomRight())));
        QVERIFY(cell->font().bold());
        QCOMPARE(cell->palette().color(QPalette::WindowText),
                 i % 7 == 0 ? Colors::fromBgr(0x0000C0) : cal->palette().color(QPalette::Text));
    }
    // An index one past the last cell must give null.
    QCOMPARE(cal->dateLabel(42), nullptr);

    // The arrows are drawn, not left blank.
    for (const char *name : {"Monthup", "MonthDn", "YearUp", "YearDn"}) {
        // Each arrow is rendered with grab. It counts as drawn if some pixel at least two pixels
        // in from every edge has less than half the grey level of the pixel at (1, 1), which is
        // taken as the button face.
        auto *arrow = cal->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(arrow, name);
        const QImage image = arrow->grab().toImage();
        const QRgb face = image.pixel(1, 1);
        bool drawn = false;
        for (int y = 2; y < image.height() - 2 && !drawn; ++y)
            for (int x = 2; x < image.width() - 2 && !drawn; ++x)
                drawn = qGray(image.pixel(x, y)) < qGray(face) / 2;
        QVERIFY2(drawn, name);
    }
}

void FrmCalendarTest::listsAndLoad()
{
    App app;
    CalendarWindow *cal = openCalendar(app, QDate(2024, 3, 15));
    QComboBox *months = list(cal, "MonthList");
    QComboBox *years = list(cal, "YearList");

    // Month items show 1 to 12 and carry the same number as item data, which choose relies on
    // through findData.
    QCOMPARE(months->count(), 12);
    QCOMPARE(months->itemText(0), QStringLiteral("1"));
    QCOMPARE(months->itemText(11), QStringLiteral("12"));
    QCOMPARE(months->itemData(11).toInt(), 12);
    // Years run from 1899 to 2101 inclusive, which is 2101-1899+1 = 203 items: index 0 holds 1899
    // and index 202 holds 2101.
    QCOMPARE(years->count(), 203);
    QCOMPARE(years->itemText(0), QStringLiteral("1899"));
    QCOMPARE(years->itemData(0).toInt(), 1899);
    QCOMPARE(years->itemText(202), QStringLiteral("2101"));
    QCOMPARE(years->itemData(202).toInt(), 2101);
    QVERIFY(!months->isEditable());
    QVERIFY(!years->isEditable());

    // Loading must be over once the window is shown, so the current items and cells below reflect
    // the finished first drawing.
    QVERIFY(!cal->isLoading());
    QCOMPARE(months->currentText(), QStringLiteral("3"));
    QCOMPARE(years->currentText(), QStringLiteral("2024"));
    QCOMPARE(title(cal), QStringLiteral("March  2024"));
    // March 2024 starts on a Friday.
    QVERIFY(cal->dateLabel(4)->isHidden());
    QCOMPARE(cal->dateLabel(5)->text(), QStringLiteral("  1"));
    QCOMPARE(cal->dateLabel(16)->text(), QStringLiteral(" 12"));
    QCOMPARE(background(cal->dateLabel(19)), CalendarWindow::todayBackground());
    QCOMPARE(background(cal->dateLabel(18)), CalendarWindow::dayBackground());
}

void FrmCalendarTest::drawsMonths_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("days");
    // firstCell is the weekday of the 1st, counting Sunday as 0, and days is the month's length.
    // The 1900 and 2100 rows expect 28 days and the 2000 and 2024 rows 29, covering century years
    // inside and outside the leap rule.
    QTest::newRow("starts on Sunday") << 2024 << 9 << 0 << 30;
    QTest::newRow("31 days from Friday, sixth row") << 2024 << 3 << 5 << 31;
    QTest::newRow("31 days from Saturday, sixth row") << 2025 << 3 << 6 << 31;
    QTest::newRow("February 2015, four rows") << 2015 << 2 << 0 << 28;
    QTest::newRow("February 1900") << 1900 << 2 << 4 << 28;
    QTest::newRow("February 2000") << 2000 << 2 << 2 << 29;
    QTest::newRow("February 2024") << 2024 << 2 << 4 << 29;
    QTest::newRow("February 2100") << 2100 << 2 << 1 << 28;
}

void FrmCalendarTest::drawsMonths()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstCell);
    QFETCH(int, days);

    App app;
    // Start from a month that runs into the sixth row, so a cell left
    // showing from it would be seen.
    CalendarWindow *cal = openCalendar(app, QDate(2030, 6, 15));
    choose(cal, year, month);
    // The braced YearMonth is wrapped in parentheses so its comma does not split the QCOMPARE
    // macro's arguments.
    QCOMPARE(cal->workingMonth(), (YearMonth{year, month}));

    QList<int> expected;
    // Expected holds day numbers from firstCell onward and -1 elsewhere. For September 2024, cells
    // 0..29 hold 1..30 and cells 30..41 are hidden.
    for (int i = 0; i < 42; ++i)
        expected << (i >= firstCell && i < firstCell + days ? i - firstCell + 1 : -1);
    QCOMPARE(shownDays(cal), expected);
    // Today is fixed in 2030 and no row is in that year, so every shown cell must carry the plain
    // day background.
    for (int i = firstCell; i < firstCell + days; ++i)
        QCOMPARE(background(cal->dateLabel(i)), CalendarWindow::dayBackground());
    // One-digit days carry two leading blanks and two-digit days carry one.
    QCOMPARE(cal->dateLabel(firstCell + 4)->text(), QStringLiteral("  5"));
    QCOMPARE(cal->dateLabel(firstCell + 11)->text(), QStringLiteral(" 12"));
}

void FrmCalendarTest::arrows_data()
{
    // Each row starts at from, presses one arrow once, and expects the month to, the title, and
    // which list takes focus. At December 2101 and January 1899 the arrows must stay put rather
    // than wrap. Year up from March 2101 also stays put, because 2102 is not in the year list.
    QTest::addColumn<YearMonth>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<YearMonth>("to");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("focus");
    // clang-format off
    QTest::newRow("month up") << YearMonth{2024, 5} << "Monthup" << YearMonth{2024, 6}
                              << "June  2024" << "MonthList";
    QTest::newRow("month up into the next year") << YearMonth{2024, 12} << "Monthup"
                                                 << YearMonth{2025, 1} << "January  2025"
                                                 << "MonthList";
    QTest::newRow("month down into the year before") << YearMonth{2025, 1} << "MonthDn"
                                                     << YearMonth{2024, 12} << "December  2024"
                                                     << "MonthList";
    QTest::newRow("month up to the last month") << YearMonth{2101, 11} << "Monthup"
                                                << YearMonth{2101, 12} << "December  2101"
                                                << "MonthList";
    QTest::newRow("month up at December 2101") << YearMonth{2101, 12} << "Monthup"
                                               << YearMonth{2101, 12} << "December  2101"
                                               << "MonthList";
    QTest::newRow("month down at January 1899") << YearMonth{1899, 1} << "MonthDn"
                                                << YearMonth{1899, 1} << "January  1899"
                                                << "MonthList";
    QTest::newRow("year up") << YearMonth{2024, 2} << "YearUp" << YearMonth{2025, 2}
                             << "February  2025" << "YearList";
    QTest::newRow("year down") << YearMonth{1900, 7} << "YearDn" << YearMonth{1899, 7}
                               << "July  1899" << "YearList";
    QTest::newRow("year up at December 2101") << YearMonth{2101, 12} << "YearUp"
                                              << YearMonth{2101, 12} << "December  2101"
                                              << "YearList";
    QTest::newRow("year up in 2101") << YearMonth{2101, 3} << "YearUp" << YearMonth{2101, 3}
                                     << "March  2101" << "YearList";
    QTest::newRow("year down at January 1899") << YearMonth{1899, 1} << "YearDn"
                                               << YearMonth{1899, 1} << "January  1899"
                                               << "YearList";
    // clang-format on
}

void FrmCalendarTest::arrows()
{
    QFETCH(YearMonth, from);
    QFETCH(QString, button);
    QFETCH(YearMonth, to);
    QFETCH(QString, title);
    QFETCH(QString, focus);

    App app;
    CalendarWindow *cal = openCalendar(app, QDate(2024, 3, 15));
    // The starting month is chosen through the lists, so the arrow acts on from and not on the
    // opening month.
    choose(cal, from.year, from.month);
    auto *arrow = cal->findChild<QAbstractButton *>(button);
    QVERIFY(arrow);
    // QTest::mouseClick sends a press and a release at the widget's centre, which is what makes a
    // button emit clicked.
    QTest::mouseClick(arrow, Qt::LeftButton);

    QCOMPARE(cal->workingMonth(), to);
    QCOMPARE(list(cal, "MonthList")->currentData().toInt(), to.month);
    QCOMPARE(list(cal, "YearList")->currentData().toInt(), to.year);
    QCOMPARE(::title(cal), title);
    // CalendarMonth::layout gives the cell of any day and the month's length independently of the
    // window, so the first and last day cells are found without hard-coding them.
    const CalendarMonth::Layout layout = CalendarMonth::layout(to.year, to.month);
    QCOMPARE(cal->dateLabel(layout.cellOf(1))->text(), QStringLiteral("  1"));
    QCOMPARE(cal->dateLabel(layout.cellOf(layout.days))->text(), QStringLiteral(" %1").arg(layout.days));
    // Focus ends on the list the arrow changed: month arrows leave it on MonthList and year arrows
    // on YearList.
    QCOMPARE(cal->focusWidget(), list(cal, focus.toLatin1().constData()));
}

void FrmCalendarTest::todayOnlyInItsMonth_data()
{
    QTest::addColumn<YearMonth>("shown");
    QTest::addColumn<int>("greenCell");
    // Today is Friday, 15 March 2024: cell 19 in its month.
    QTest::newRow("today's month") << YearMonth{2024, 3} << 19;
    // Rows with -1 expect no today mark at all, because they differ from today's month in either
    // month or year.
    QTest::newRow("same month, year before") << YearMonth{2023, 3} << -1;
    QTest::newRow("same year, next month") << YearMonth{2024, 4} << -1;
    QTest::newRow("same month, year after") << YearMonth{2025, 3} << -1;
}

void FrmCalendarTest::todayOnlyInItsMonth()
{
    QFETCH(YearMonth, shown);
    QFETCH(int, greenCell);

    App app;
    CalendarWindow *cal = openCalendar(app, QDate(2024, 3, 15));
    // Away and back, so a mark left over from an earlier drawing would show.
    choose(cal, 2024, 4);
    choose(cal, shown.year, shown.month);
    for (int i = 0; i < 42; ++i) {
        const Label *cell = cal->dateLabel(i);
        // Hidden cells are skipped, since their background is not part of what the window shows.
        if (cell->isHidden())
            continue;
        QCOMPARE(background(cell),
                 i == greenCell ? CalendarWindow::todayBackground() : CalendarWindow::dayBackground());
    }
    // For today's month, the marked cell must also show day 15.
    if (greenCell >= 0)
        QCOMPARE(cal->dateLabel(greenCell)->text(), QStringLiteral(" 15"));
}

void FrmCalendarTest::onThe31stShorterMonthsShowNormally_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("days");
    // Today is the 31st in each row, and only the month is then changed. The year stays at
    // today's, so the window must draw a month that has no day 31.
    QTest::newRow("February of a leap year") << QDate(2024, 1, 31) << 2 << "February  2024" << 29;
    QTest::newRow("February") << QDate(2023, 1, 31) << 2 << "February  2023" << 28;
    QTest::newRow("a 30-day month") << QDate(2024, 5, 31) << 4 << "April  2024" << 30;
}

void FrmCalendarTest::onThe31stShorterMonthsShowNormally()
{
    QFETCH(QDate, today);
    QFETCH(int, month);
    QFETCH(QString, title);
    QFETCH(int, days);

    App app;
    CalendarWindow *cal = openCalendar(app, today);
    QComboBox *months = list(cal, "MonthList");
    // Only the month list changes; the year remains today's.
    months->setCurrentIndex(months->findData(month));

    QCOMPARE(::title(cal), title);
    const CalendarMonth::Layout layout = CalendarMonth::layout(today.year(), month);
    QList<int> shown = shownDays(cal);
    // Dropping the hidden cells leaves the shown day numbers in cell order. They must run from 1
    // up to the month's length, with nothing past its end.
    shown.removeAll(-1);
    QCOMPARE(shown.size(), days);
    QCOMPARE(shown.first(), 1);
    QCOMPARE(shown.last(), days);
    QCOMPARE(cal->dateLabel(layout.cellOf(1))->text(), QStringLiteral("  1"));
    // No shown cell may carry the today mark, since today lies in another month.
    for (int i = 0; i < 42; ++i)
        QVERIFY(cal->dateLabel(i)->isHidden() || background(cal->dateLabel(i)) != CalendarWindow::todayBackground());
}

void FrmCalendarTest::clickOnADateChangesNothingOnScreen()
{
    App app;
    CalendarWindow *cal = openCalendar(app, QDate(2024, 3, 15));
    // Before any click, selectedDay is an empty QString.
    QCOMPARE(cal->selectedDay(), QString());
    // The whole window is grabbed as an image, so any visible change caused by the clicks, even a
    // single colour, fails the final comparison.
    const QImage before = cal->grab().toImage();

    QTest::mouseClick(cal->dateLabel(16), Qt::LeftButton);
    // selectedDay holds the clicked cell's text as shown, padding included.
    QCOMPARE(cal->selectedDay(), QStringLiteral(" 12"));
    QTest::mouseClick(cal->dateLabel(19), Qt::LeftButton); // today
    QCOMPARE(cal->selectedDay(), QStringLiteral(" 15"));

    // Clicking a day, including today's, must change neither the drawing nor the working month.
    QCOMPARE(cal->grab().toImage(), before);
    QCOMPARE(cal->workingMonth(), (YearMonth{2024, 3}));
}

void FrmCalendarTest::openedFromTheRegisterAndDiscardedOnClose()
{
    // Declared before App, so it is created first and destroyed last, outliving every screen.
    TestSupport::FileDialogStub dialogs;
    App app;
    Clock::setToday(QDate(2024, 3, 15));
    app.show(ScreenId::Register);
    // The register's calendar button is found by its object name, Command105.
    auto *calendarButton = app.find(ScreenId::Register)->findChild<QAbstractButton *>(QStringLiteral("Command105"));
    QVERIFY(calendarButton);
    QTest::mouseClick(calendarButton, Qt::LeftButton);

    // Shown beside the register, without waiting for it.
    QPointer<CalendarWindow> cal = app.find<CalendarWindow>();
    QVERIFY(cal);
    QVERIFY(cal->isVisible());
    QVERIFY(cal->isWindow());
    // Non-modal, so the register stays usable while the calendar is open.
    QCOMPARE(cal->windowModality(), Qt::NonModal);
    QVERIFY(app.find(ScreenId::Register)->isVisible());

    // Step away: by the arrow, then by keys in the month list.
    QTest::mouseClick(cal->findChild<QAbstractButton *>(QStringLiteral("Monthup")), Qt::LeftButton);
    QCOMPARE(title(cal), QStringLiteral("April  2024"));
    // Key_Down on the month list moves it to the next item, May, and the grid and title must
    // follow just as they do for the arrow.
    QTest::keyClick(list(cal, "MonthList"), Qt::Key_Down);
    QCOMPARE(title(cal), QStringLiteral("May  2024"));

    // A second press of the button keeps the open calendar as it is.
    QTest::mouseClick(calendarButton, Qt::LeftButton);
    // A second press must not create another window: App still finds the same one, with the month
    // chosen before.
    QCOMPARE(app.find<CalendarWindow>(), cal.data());
    QCOMPARE(title(cal), QStringLiteral("May  2024"));

    // Closing discards it; the next opening starts at today's month again.
    cal->close();
    // App drops the screen as soon as it is closed, while the widget itself is deleted later.
    // QTRY_VERIFY therefore polls the QPointer until that deletion has run.
    QCOMPARE(app.find(ScreenId::Calendar), nullptr);
    QTRY_VERIFY(cal.isNull());
    QTest::mouseClick(calendarButton, Qt::LeftButton);
    CalendarWindow *again = app.find<CalendarWindow>();
    QVERIFY(again);
    // A fresh window starts at today's month, not at the May left in the discarded one, and the
    // register stays shown throughout.
    QCOMPARE(title(again), QStringLiteral("March  2024"));
    QCOMPARE(again->workingMonth(), (YearMonth{2024, 3}));
    QVERIFY(app.find(ScreenId::Register)->isVisible());
}

VANTREL_TEST_MAIN(FrmCalendarTest)
#include "tst_calendarwindow.moc"
