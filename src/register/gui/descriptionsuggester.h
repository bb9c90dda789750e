#pragma once

#include "register/logic/suggestions.h"

#include <QObject>

#include <functional>
#include <memory>

class PageModel;
class QTreeView;
class QWidget;

// The descriptions written before, offered in a list under a description
// cell while the user types one ("lstSuggestions"): those that begin with
// what is typed first, then those that hold it, the latest used first, each
// with its last date and amount.
//
// The list never takes a key the user meant for the cell: the focus stays
// in the cell, every letter goes there, and nothing is filled in unless a
// suggestion is chosen. Down and Up choose one; Enter, Tab or a click takes
// it: the description, and in an empty line its last amount in its column,
// selected so that typing replaces it, as one step ("Autocomplete"). Enter
// and Tab without a chosen suggestion do what they always do. Esc closes the
// list (and only that: the register's own Esc clears the page).
class DescriptionSuggester : public QObject
{
    Q_OBJECT
public:
    // `cell` gives the box of a cell of the page.
    DescriptionSuggester(QWidget &screen, PageModel &model, std::function<QWidget *(int)> cell);
    ~DescriptionSuggester() override;

    // The book to suggest from; its page `pageOnScreen` is the page on
    // screen, whose lines are taken as they are when the user types.
    void setBook(std::shared_ptr<const Book::Contents> book, const QString &pageOnScreen);
    // Off: no list comes.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // The user typed in the description of the line: the list follows.
    void typed(int line);
    void close();
    bool isOpen() const;
    // The line whose description the list is for (0 when closed).
    int line() const { return m_line; }
    QTreeView *list() const { return m_list; }
    // How many suggestions the list shows at most.
    static constexpr int Most = 50;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(int row); // -1: none
    void take(int row);
    void place();
    QWidget *descriptionBox() const;

    QWidget *m_screen;
    PageModel *m_page;
    std::function<QWidget *(int)> m_cell;
    DescriptionSuggestions m_suggestions;
    SuggestionModel *m_model = nullptr;
    QTreeView *m_list = nullptr;
    bool m_enabled = true;
    bool m_filtering = false; // the keys are watched
    int m_line = 0;
    int m_chosen = -1;
};
