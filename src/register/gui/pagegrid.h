#pragma once

#include "platform/logic/cents.h"
#include "register/logic/linemap.h"

#include <QColor>
#include <QObject>

#include <array>
#include <optional>

class DescriptionSuggester;
class PageModel;
class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QPoint;
class QWidget;

// The register page's 225 cells as a view of its PageModel: typing in a
// cell hands the text to the model, and every change of the model shows in
// its cells. Also the grid's keys (Tab along the lines, Enter, Up and Down,
// the keys that change a date or a check number whole, Ctrl+Space), each
// line's cleared mark, an amount read otherwise than it is written, and the
// question before a reconciled line changes.
class PageGrid : public QObject
{
    Q_OBJECT
public:
    // How far right of its design place the page stands (twips), so that
    // the marks left of the check numbers are whole within the frame.
    static constexpr int MarkMargin = 120;

    // Builds the cells on `screen`, at their design places.
    PageGrid(QWidget &screen, PageModel &model);
    ~PageGrid() override;

    // Cell N (1 ... 225): a TextBox, or a MultiLineTextBox for the header
    // cells that hold several lines.
    QWidget *cell(int n) const;
    // The Edit menu's items, offered in each cell's own menu in place of the
    // cell's undo and redo.
    void setHistoryItems(QAction *undo, QAction *redo);

    // Typing in one cell is one step until the focus leaves the cell: the
    // steps of one session are one. An undo or redo ends the session too.
    int typingSession() const { return m_typingSession; }
    void endTyping() { ++m_typingSession; }

    void focusCell(int n);
    // The check number of the first line without a check number or date.
    void focusFirstFreeLine();

    // The running balance the page before this one in the book ends at:
    // the opening balance says so when it differs. None: no page before.
    void setPreviousPageEnd(std::optional<Cents> closing);

    // The descriptions offered while the user types one.
    DescriptionSuggester &suggester() const { return *m_suggester; }

    // Cell n's own ground (white, or grey in shaded lines).
    static QColor designGround(int n);

Q_SIGNALS:
    // "Make &Recurring..." in a cell's own menu.
    void makeRecurringRequested(int line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid();
    void wire();
    // Model to boxes, and boxes to model.
    void showCell(int n);
    void onCellEdited(int n);
    void showReading(int n);
    void showMark(int line);
    // Marks the balances that do not show the page's running balance.
    void showBalances();
    // Asks before a change takes a line out of its reconciliation.
    bool mayChange(int n);
    // Ctrl+Space and the cells' "Cleared" item.
    void toggleCleared(int line);
    // The keys of the grid in cell n; true when the key was used.
    bool cellKey(int n, const QKeyEvent *key);
    void showCellMenu(int n, const QPoint &at);

    QWidget *m_screen;
    PageModel *m_model;
    DescriptionSuggester *m_suggester = nullptr;
    QAction *m_undoItem = nullptr;
    QAction *m_redoItem = nullptr;
    std::array<QWidget *, LineMap::CellCount + 1> m_cells{};
    std::array<QLabel *, LineMap::LineCount + 1> m_markLabels{}; // "lblMark<L>"
    QFrame *m_panel = nullptr;                                   // "Picture1"
    std::array<bool, LineMap::LineCount + 1> m_stale{};          // a balance not up to date
    std::optional<Cents> m_previousPageEnd;
    int m_typingSession = 0;
    int m_editingCell = 0;  // the cell whose typing the model is taking
    bool m_showing = false; // the boxes are being brought up to the model
};
