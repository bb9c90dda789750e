// Reading a book of 500 full pages (15,500 lines) as the windows do, beside
// the window thread, through the program's page cache:
//
//   cold     every page read from its file;
//   again    read again, nothing changed;
//   changed  read again after one page was saved anew.
//
// Prints one line per measure: <name> <median ms> <best ms>, then the
// number of lines read.
#include "register/logic/book.h"
#include "register/logic/linemap.h"
#include "register/logic/registerfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPages = 500;
constexpr int kRuns = 11;

RegisterFile::Texts fullPage(int pageNumber, int variant = 0)
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("10000");
    const QDate start = QDate(2010, 1, 1).addDays(pageNumber * 12);
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        texts[LineMap::cell(line, LineMap::Check)] = QString::number(1000 + pageNumber * 31 + line);
        texts[LineMap::cell(line, LineMap::Date)] = start.addDays(line / 3).toString(QStringLiteral("M/d/yy"));
        texts[LineMap::cell(line, LineMap::Description)] = QStringLiteral("Grocery store %1").arg(line + variant);
        texts[LineMap::cell(line, LineMap::Payment)] = QString::number(10.25 + line, 'f', 2);
        texts[LineMap::cell(line, LineMap::Sign)] = QStringLiteral("-");
        texts[LineMap::cell(line, LineMap::Balance)] = QString::number(10000 - line * 12.5, 'f', 2);
    }
    return texts;
}

void report(const char *name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%s %.2f %.2f\n", name, times[times.size() / 2], times.front());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate today(2026, 12, 14);
    QTemporaryDir dir;
    for (int p = 0; p < kPages; ++p) {
        if (!RegisterFile::save(dir.filePath(QStringLiteral("Page%1.cbk").arg(p, 3, 10, QLatin1Char('0'))), fullPage(p))
                 .result) {
            std::fprintf(stderr, "cannot write the book\n");
            return 1;
        }
    }
    std::vector<double> cold, again, changed;
    qsizetype lines = 0;
    for (int run = 0; run < kRuns; ++run) {
        Book::PageCache cache;
        QElapsedTimer timer;
        timer.start();
        lines = Book::read(dir.path(), std::nullopt, english, today, &cache).lines.size();
        cold.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        (void)Book::read(dir.path(), std::nullopt, english, today, &cache);
        again.push_back(double(timer.nsecsElapsed()) / 1e6);
        (void)RegisterFile::save(dir.filePath(QStringLiteral("Page250.cbk")), fullPage(250, run + 1));
        timer.restart();
        (void)Book::read(dir.path(), std::nullopt, english, today, &cache);
        changed.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("cold", cold);
    report("again", again);
    report("changed", changed);
    std::printf("lines %lld\n", static_cast<long long>(lines));
    return 0;
}
