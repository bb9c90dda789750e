#pragma once

#include "platform/logic/filestamp.h"
#include "register/logic/linemark.h"
#include "register/logic/registerfile.h"

#include <QList>
#include <QLocale>
#include <QString>

// Two versions of one register page side by side, line by line, and the
// page made of the differences the user takes from either: the page on
// screen ("mine") and another version of it ("theirs": its file as another
// program or computer saved it, or a sync tool's conflict copy).
//
// Lines are compared as the user wrote them: the check number, date,
// description, payment and deposit. Lines alike on both sides, in the same
// order, are the same (their mark and sign too) or changed (the mark or
// sign differs). Between them, a line of one side that shares two filled
// cells with a line of the other (the same check number and amount, the
// same date and description, ...), or an empty line standing where the
// other side has one, is that line changed; every other line is only in
// one version; such a stretch is listed in the order of the lines' dates
// (read in `locale`; an undated line stays after the line above it), mine
// first on equal dates. The opening balance and the column headers are a
// row each.
namespace PageCompare {

struct Side {
    QString name; // for the user: "the page on screen", a file's name
    RegisterFile::Texts texts;
    LineMarks marks;
};

// What the register hands the comparison, and takes back with the result.
struct Versions {
    QString pagePath; // the page on screen, which the result replaces
    Side mine, theirs;
    // Theirs is this sync tool's conflict copy, which goes into the earlier
    // versions once merged; empty: theirs is the page's own file on disk.
    QString copyPath;
    FileStamp theirsStamp; // theirs as it was read
};

enum class Part { OpeningBalance, Headers, Line };
enum class Kind { Same, OnlyMine, OnlyTheirs, Changed };
enum class Take { Mine, Theirs };

struct Row {
    Part part = Part::Line;
    Kind kind = Kind::Same;
    int mine = 0, theirs = 0; // the line on each side (1 ... 31); 0: none, or not a line
    Take take = Take::Mine;   // what goes into the merged page; mine at first

    bool isDifference() const { return kind != Kind::Same; }
    // Whether the row puts a line into the merged page.
    bool keepsLine() const
    {
        return part == Part::Line
            && (kind == Kind::Same || kind == Kind::Changed || (kind == Kind::OnlyMine) == (take == Take::Mine));
    }
};

// The rows in page order: the opening balance, the headers, then the lines
// from line 1 to the last line in use on either side.
QList<Row> compare(const Side &mine, const Side &theirs, const QLocale &locale);

struct Merged {
    RegisterFile::Texts texts;
    LineMarks marks;
    int lines = 0; // the lines it needs, up to its last line in use
    bool fits() const { return lines <= LineMap::LineCount; }
    bool sameAsMine = false; // nothing was taken from theirs
};
// The page the rows' choices make: the lines kept in the rows' order from
// line 1, each with its own cells and mark, the opening balance and headers
// of the side taken. The balances are written anew (in `locale`, as the
// register reads amounts) from the first line that is not mine as it was.
// A page that needs more than 31 lines does not fit (fits()): it is not
// filled beyond them.
Merged merge(const Side &mine, const Side &theirs, const QList<Row> &rows, const QLocale &locale);

} // namespace PageCompare
