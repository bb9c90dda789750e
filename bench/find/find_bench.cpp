// Finding in the book and suggesting descriptions, on a book of 500 full
// pages (15,500 lines, some 400 payees), in the real program under a real
// display:
//
//   find-open      from Edit, "&Find..." to the window showing every line
//                  (the book read from disk, beside the window);
//   find-key       a key typed into "Find in Book" (letters, digits,
//                  Backspace, back to the whole book) until the results and
//                  their count are painted;
//   find-index     folding the book's texts for searching (once per read);
//   find-query     the search alone: the book's lines matched against one
//                  query;
//   suggest-key    a letter typed into a description cell until the
//                  suggestions under it are painted;
//   suggest-index  gathering the book's descriptions (once per read).
//
// Prints one line per measure: <name> <median ms> <worst ms> <count>.
#include "app/program.h"
#include "app/screens.h"
#include "platform/gui/filedialog.h"
#include "platform/logic/clock.h"
#include "register/gui/findwindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/booksearch.h"
#include "register/logic/linemap.h"
#include "register/logic/registerfile.h"
#include "register/logic/suggestions.h"
#include "shell/gui/app.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Pages = 500;

QStringList payees()
{
    const QStringList first = {"Grocery", "Café",   "Electric", "Water",   "Gas",      "City",    "Corner",
                               "Central", "Harbor", "Mountain", "Sunset",  "Downtown", "Express", "Green",
                               "Golden",  "Union",  "Royal",    "Pacific", "North",    "Atlantic"};
    const QStringList second = {"Market", "Outlet",   "Company", "Station",   "Pharmacy", "Bakery", "Garage",
                                "Books",  "Hardware", "Deli",    "Insurance", "Dental",   "Cinema", "Florist",
                                "Bistro", "Services", "Supply",  "Fitness",   "Laundry",  "Taxi"};
    QStringList out;
    for (const QString &a : first) {
        for (const QString &b : second)
            out << a + u' ' + b;
    }
    return out; // 400
}

RegisterFile::Texts fullPage(int page, const QStringList &names, QRandomGenerator &random, int lines)
{
    RegisterFile::Texts texts;
    for (const LineMap::HeaderCell &h : LineMap::headerCells())
        texts[h.cell] = QString::fromUtf16(h.defaultText);
    texts[LineMap::OpeningBalance] = QStringLiteral("10000");
    const QDate start = QDate(2012, 1, 1).addDays(page * 10);
    for (int line = 1; line <= lines; ++line) {
        const int n = page * LineMap::LineCount + line;
        texts[LineMap::cell(line, LineMap::Check)] = QString::number(1000 + n);
        texts[LineMap::cell(line, LineMap::Date)] = start.addDays(line / 3).toString(QStringLiteral("M/d/yy"));
        // A few payees often, most now and then.
        const int payee = random.bounded(8) == 0 ? random.bounded(int(names.size())) : random.bounded(40);
        texts[LineMap::cell(line, LineMap::Description)] = names[payee];
        texts[LineMap::cell(line, LineMap::Payment)] = QString::number(double(random.bounded(1, 50000)) / 100.0, 'f',
                                                                       2);
        texts[LineMap::cell(line, LineMap::Sign)] = QStringLiteral("-");
    }
    return texts;
}

struct Measure {
    const char *name;
    std::vector<double> times;
    void add(const QElapsedTimer &timer) { times.push_back(double(timer.nsecsElapsed()) / 1e6); }
    void report()
    {
        if (times.empty())
            return;
        std::sort(times.begin(), times.end());
        std::printf("%s %.2f %.2f %zu\n", name, times[times.size() / 2], times.back(), times.size());
    }
};

// A key into the widget, and everything it causes painted.
void press(QWidget *widget, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QCoreApplication::sendEvent(widget, &up);
    QCoreApplication::processEvents();
    widget->window()->repaint();
}

void type(QWidget *widget, const QString &text, Measure &measure)
{
    for (QChar c : text) {
        QElapsedTimer timer;
        timer.start();
        press(widget, c.toUpper().unicode(), QString(c));
        measure.add(timer);
    }
}

void backspace(QWidget *widget, int times, Measure &measure)
{
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        press(widget, Qt::Key_Backspace, {});
        measure.add(timer);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Program::prepare(application);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setToday(QDate(2026, 12, 31));
    const QDir folder(CommonDialog::documentsFolder());
    const QStringList names = payees();
    QRandomGenerator random(7);
    for (int p = 0; p < Pages; ++p) {
        const QString name = p == Pages - 1 ? QStringLiteral("Currentpage.cbk")
                                            : QStringLiteral("Page%1.cbk").arg(p, 3, 10, QLatin1Char('0'));
        // The working page, the last, has room for the lines typed here.
        if (!RegisterFile::save(folder.filePath(name), fullPage(p, names, random, p == Pages - 1 ? 20 : 31)).result) {
            std::fprintf(stderr, "cannot write the book\n");
            return 1;
        }
    }

    App app;
    app.show(ScreenId::Register);
    auto *page = app.find<RegisterPage>();
    page->openWorkingPage();
    page->savePromptTimer()->stop();
    while (!page->book())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::fprintf(stderr, "%lld lines in the book\n", qlonglong(page->book()->lines.size()));

    Measure findOpen{"find-open", {}}, findKey{"find-key", {}}, findIndex{"find-index", {}},
        findQuery{"find-query", {}}, suggestKey{"suggest-key", {}}, suggestIndex{"suggest-index", {}};

    // The logic alone.
    const auto book = page->book();
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer timer;
        timer.start();
        const BookSearch::Index index(book);
        findIndex.add(timer);
        for (const char *query : {"grocery", "45.10", ">100", "March 2019", "central market 100..300"}) {
            timer.restart();
            const QList<int> found = index.find(
                BookSearch::parse(QString::fromLatin1(query), QLocale(), Clock::today()), false);
            findQuery.add(timer);
            if (run == 0)
                std::fprintf(stderr, "%-24s %lld lines\n", query, qlonglong(found.size()));
        }
        timer.restart();
        const DescriptionSuggestions suggestions(book, int(book->pages.size()) - 1, QLocale());
        suggestIndex.add(timer);
        if (run == 0)
            std::fprintf(stderr, "%lld descriptions\n", qlonglong(suggestions.size()));
    }

    // Suggestions as the user types a description on the working page.
    for (int run = 0; run < 5; ++run) {
        QWidget *description = page->cell(LineMap::cell(21 + run, LineMap::Description));
        description->setFocus();
        QCoreApplication::processEvents();
        type(description, QStringLiteral("gro"), suggestKey);
        backspace(description, 3, suggestKey);
        type(description, QStringLiteral("central m"), suggestKey);
        auto *list = page->findChild<QTreeView *>(QStringLiteral("lstSuggestions"));
        if (run == 0)
            std::fprintf(stderr, "suggestions listed: %d, shown: %d\n", list->model()->rowCount(),
                         int(list->isVisible()));
    }

    // Find in Book.
    QAction *findItem = page->findChild<QAction *>(QStringLiteral("mnuFind"));
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        findItem->trigger();
        auto *window = app.find<FindWindow>();
        while (window->isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        window->repaint();
        findOpen.add(timer);
        auto *box = window->findChild<QLineEdit *>(QStringLiteral("txtFind"));
        auto *count = window->findChild<QLabel *>(QStringLiteral("lblCount"));
        if (run == 0)
            std::fprintf(stderr, "find opens with %s\n", qPrintable(count->text()));
        box->clear();
        type(box, QStringLiteral("grocery"), findKey);
        backspace(box, 7, findKey); // the last one: the whole book again
        type(box, QStringLiteral("45.10"), findKey);
        backspace(box, 5, findKey);
        type(box, QStringLiteral(">100 march 2019"), findKey);
        if (run == 0)
            std::fprintf(stderr, "\">100 march 2019\": %s\n", qPrintable(count->text()));
        backspace(box, 15, findKey);
        app.unload(ScreenId::Find);
        QCoreApplication::processEvents();
    }

    for (Measure *m : {&findOpen, &findKey, &findIndex, &findQuery, &suggestKey, &suggestIndex})
        m->report();
    return 0;
}
