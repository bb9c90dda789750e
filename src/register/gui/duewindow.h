#pragma once

#include "register/logic/recurring.h"
#include "register/logic/registerlink.h"
#include "shell/gui/screen.h"

#include <QLocale>

class CommandButton;
class QLabel;
class QStandardItemModel;
class QTreeView;

// "Due Lines" ("frmDue"): every occurrence of the book's recurring lines due
// since the last one done, today included, however long the program was
// not running; nothing is ever written unseen. Each row shows the date, the
// description and the amount, which may be changed in place (F2 or a
// double-click) before it is posted.
//
// "&Post" writes the chosen rows, "Post &All" all of them, into the empty
// lines after the last line in use on the page on screen, in date order, as
// one undo step; what does not fit stays listed for the next page. "&Skip"
// marks the chosen rows done without a line. "&Later" (Esc, the close box)
// records nothing: they are due again at the next look. What is done is
// recorded in the book's Recurring.json before a line is written, so a file
// that cannot be written posts nothing.
class DueWindow : public Screen
{
    Q_OBJECT
public:
    DueWindow();
    ~DueWindow() override;

    void setLink(RegisterLink link) { m_link = std::move(link); }

    // Whether the book of the page on screen keeps recurring lines at all
    // (a file in its place): worth loading the window for a look.
    static bool worthALook(const RegisterLink &link);

    // Looks for lines due and shows them; with none the window goes. A file
    // that cannot be read is named in a message, and nothing is listed.
    void check();

    void postAll();
    void post();
    void skip();
    void later();

    QTreeView *list() const { return m_list; }
    // The rows, with their amounts as edited.
    const QList<Recurring::Occurrence> &listed() const { return m_due; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class AmountDelegate;
    enum Column { DateColumn, DescriptionColumn, AmountColumn };

    QString folder() const;
    QWidget *dialogParent() const;
    void fill(const QList<Recurring::Occurrence> &due);
    void onAmountEdited(int row);
    QList<int> chosenRows() const;
    void postRows(const QList<int> &rows);
    void skipRows(const QList<int> &rows);
    // The rows done leave the list; an empty list closes the window.
    void removeRows(QList<int> rows);
    void editing(bool on);

    RegisterLink m_link;
    QLocale m_locale;
    QList<Recurring::Occurrence> m_due; // one per row
    QStandardItemModel *m_rows = nullptr;
    bool m_filling = false;
    QLabel *m_lblDue = nullptr;         // "lblDue"
    QTreeView *m_list = nullptr;        // "lstDue"
    CommandButton *m_postAll = nullptr; // "cmdPostAll"
    CommandButton *m_post = nullptr;    // "cmdPost"
    CommandButton *m_skip = nullptr;    // "cmdSkip"
    CommandButton *m_later = nullptr;   // "cmdLater"
};
