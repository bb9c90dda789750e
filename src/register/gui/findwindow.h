#pragma once

#include "register/logic/booksearch.h"
#include "register/logic/registerlink.h"
#include "shell/gui/screen.h"

#include <QLocale>

#include <memory>
#include <optional>

class BookReader;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// "Find in Book" ("frmFind"): every line of the book that matches what the
// user types in `txtFind` (words, amounts, check numbers, ranges such as
// ">100" or "100..200", months such as "March 2026"; see BookSearch::parse),
// listed as they type in `lstResults`, counted in `lblCount`; the tick
// "Only lines not cleared" (`chkUncleared`) keeps to the payments and
// deposits the bank has not cleared yet. The book is read once as the
// window opens (beside it); Enter or a double-click shows the line in the
// register, F3 moves to the next result (Shift+F3 the one before), Ctrl+C
// copies the selected results (or all of them) as tab-separated text.
class FindWindow : public Screen
{
    Q_OBJECT
public:
    FindWindow();
    ~FindWindow() override;

    void setRegisterLink(RegisterLink link) { m_link = std::move(link); }

    // Reads the book afresh and searches it for what the box holds.
    void start();
    // The book of that folder was written (BookChanges): an open window
    // reads it again, at the line it was on, the focus where it is.
    void bookChanged(const QString &folder);
    bool isReading() const { return m_reading; }
    // Blocks until the book under way is read and searched.
    void waitForBook();

    // The results' row to go to by `step` from the current one, wrapping
    // round (F3: 1, Shift+F3: -1).
    void moveResult(int step);
    // Shows the current result in the register.
    void openResult();
    // Puts the selected results, or all when none is selected, on the
    // clipboard as tab-separated text with a header row.
    void copyResults();

    const FindResults &results() const { return *m_results; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // Reads the book afresh; `asked`: the user asked (Ctrl+F), so the box
    // takes the focus and a file that cannot be read is said.
    void readBook(bool asked);
    void search();
    void showCount();

    RegisterLink m_link;
    BookReader *m_reader = nullptr;
    bool m_reading = false;
    QLocale m_locale;
    BookSearch::Index m_index;
    // The line to be the current one again once the book is read anew.
    struct Keep {
        QString page;
        int line = 0;
        bool selected = false;
    };
    std::optional<Keep> m_keep;
    FindResults *m_results = nullptr;
    QLineEdit *m_find = nullptr;      // "txtFind"
    QCheckBox *m_uncleared = nullptr; // "chkUncleared"
    QTreeView *m_list = nullptr;      // "lstResults"
    QLabel *m_count = nullptr;        // "lblCount"
    QPushButton *m_close = nullptr;   // "cmdClose"
};
