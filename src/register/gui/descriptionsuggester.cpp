/*
 * Shows a list of suggested descriptions under the description cell of the register line being
 * typed in, while the cell keeps the focus. typed() asks DescriptionSuggestions for matches
 * against the cell's text and the page's other lines, then fills, places and shows the list. While
 * the list is open, an application-wide event filter takes the arrow, page, Enter, Tab and Esc
 * keys from that cell. take() fills the line through PageModel::autocomplete(), including the
 * amount when the line has none. close() hides the list, removes the filter and forgets the line.
 * It runs when the focus leaves the cell, when suggestions are turned off and when nothing
 * matches.
 */
#include "register/gui/descriptionsuggester.h"

#include "platform/gui/fonts.h"
#include "platform/logic/clock.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace {

// Rows the list shows at once; more scroll.
constexpr int VisibleRows = 8;

} // namespace

// Parented to the screen, so it goes with it. The cell function maps a cell number to its widget
// and may give null.
DescriptionSuggester::DescriptionSuggester(QWidget &screen, PageModel &model, std::function<QWidget *(int)> cell)
    : QObject(&screen)
    , m_screen(&screen)
    , m_page(&model)
    , m_cell(std::move(cell))
{
    m_model = new SuggestionModel(this);
    m_list = new QTreeView(&screen);
    m_list->setObjectName(QStringLiteral("lstSuggestions"));
    m_list->setAccessibleName(tr("Suggested descriptions"));
    // Never the focus: every key stays the cell's.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->viewport()->setFocusPolicy(Qt::NoFocus);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderHidden(true);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setFont(Fonts::registerCell());
    // A plain line round it, and the chosen row shown as chosen although
    // the list never has the focus.
    m_list->setFrameShape(QFrame::Box);
    m_list->setFrameShadow(QFrame::Plain);
    QPalette palette = m_list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_list->setPalette(palette);
    m_list->setModel(m_model);
    QHeaderView *header = m_list->header();
    // Description takes the spare width, and date and amount only what they need. The last section
    // does not stretch, so Amount does not swallow the rest.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(SuggestionModel::Description, QHeaderView::Stretch);
    header->setSectionResizeMode(SuggestionModel::Date, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(SuggestionModel::Amount, QHeaderView::ResizeToContents);
    // Hidden until typed() finds something.
    m_list->hide();

    // A press takes the suggestion: the cell keeps the focus throughout.
    connect(m_list, &QTreeView::pressed, this, [this](const QModelIndex &index) {
        if (index.isValid())
            take(index.row());
    });
    // Any move of the focus off the open line's description cell closes the list. The list itself
    // can never take the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (isOpen() && now != descriptionBox())
            close();
    });
}

// The application-wide filter is removed while this object still exists, and only if it was
// installed.
DescriptionSuggester::~DescriptionSuggester()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void DescriptionSuggester::setBook(std::shared_ptr<const Book::Contents> book, const QString &pageOnScreen)
{
    // The page on screen is the first page flagged onScreen. If none is flagged, it is found by
    // the given name. Otherwise it is -1.
    int onScreen = -1;
    for (qsizetype p = 0; book && p < book->pages.size(); ++p) {
        if (book->pages[p].onScreen) {
            onScreen = int(p);
            break;
        }
    }
    if (book && onScreen < 0 && !pageOnScreen.isEmpty())
        onScreen = book->pageOf(pageOnScreen);
    m_suggestions = DescriptionSuggestions(std::move(book), onScreen, m_page->locale());
}

// Turning suggestions off closes an open list, and typed() then closes instead of opening.
void DescriptionSuggester::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        close();
}

bool DescriptionSuggester::isOpen() const
{
    return m_list->isVisible();
}

QWidget *DescriptionSuggester::descriptionBox() const
{
    // m_line is 0 when no line is open, and there is then no description box.
    return m_line > 0 ? m_cell(LineMap::cell(m_line, LineMap::Description)) : nullptr;
}

void DescriptionSuggester::typed(int line)
{
    QWidget *box = m_cell(LineMap::cell(line, LineMap::Description));
    // The cell the user types in: its window's focus (which may not be the
    // active window, as under an X server without a window manager).
    if (!m_enabled || !box || box->window()->focusWidget() != box) {
        close();
        return;
    }
    const QString text = m_page->cellText(LineMap::cell(line, LineMap::Description));
    // The page's lines as they stand, without the line being typed, so that line is not among
    // those given to suggest().
    QList<BookLine> page = Book::linesOf(m_page->texts(), m_page->marks(), m_page->locale(), Clock::today()).lines;
    page.removeIf([line](const BookLine &l) { return l.line == line; });
    QList<Suggestion> found = m_suggestions.suggest(text, page, Most);
    if (found.isEmpty()) {
        close();
        return;
    }
    // Set before choose() and place(), which find the cell through m_line.
    m_line = line;
    m_model->setSuggestions(std::move(found), m_page->locale());
    // Typing on starts the choice afresh: Enter then goes on as ever.
    choose(-1);
    // Placed again on each keystroke because the number of matches, and so the height, changes.
    place();
    if (!m_list->isVisible()) {
        m_list->show();
        m_list->raise();
    }
    if (!m_filtering) {
        // Ahead of the program's own keys (Esc clears the page), which
        // were installed before: the filter installed last is asked first.
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

// The box's description is cleared while m_line still names it, before the line is forgotten.
void DescriptionSuggester::close()
{
    if (QWidget *box = descriptionBox())
        box->setAccessibleDescription(QString());
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    m_list->hide();
    m_chosen = -1;
    m_line = 0;
}

void DescriptionSuggester::place()
{
    QWidget *box = descriptionBox();
    QWidget *balance = m_cell(LineMap::cell(m_line, LineMap::Balance));
    if (!box || !balance)
        return;
    const QRect cell = box->geometry();
    const int frame = 2 * m_list->frameWidth();
    // The height fits at most VisibleRows rows. For example, 3 matches with 20-pixel rows and a
    // 1-pixel frame give 3 × 20 + 2 = 62.
    const int rows = std::min(VisibleRows, m_model->rowCount());
    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height());
    const int height = rows * rowHeight + frame;
    // Wide enough to reach from the cell's left edge to the balance cell's right edge, and never
    // narrower than the cell. It is then cut off at the screen's right edge.
    const int width = std::max(balance->geometry().right() - cell.left() + 1, cell.width());
    int top = cell.bottom() + 1;
    // Above the cell where there is no room below it.
    if (top + height > m_screen->height())
        top = std::max(0, cell.top() - height);
    m_list->setGeometry(cell.left(), top, std::min(width, m_screen->width() - cell.left()), height);
}

void DescriptionSuggester::choose(int row)
{
    m_chosen = row;
    // A screen reader hears of the list through the cell, which keeps the
    // focus.
    QWidget *box = descriptionBox();
    // Row -1 means nothing is chosen. For example, 5 matches are announced as "5 suggestions: Down
    // to choose one".
    if (row < 0) {
        m_list->selectionModel()->clearSelection();
        m_list->scrollToTop();
        const int n = m_model->rowCount();
        if (box)
            box->setAccessibleDescription(n == 1 ? tr("1 suggestion: Down to choose it")
                                                 : tr("%1 suggestions: Down to choose one").arg(n));
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
    QStringList said;
    // The chosen row's columns are read out in order, skipping empty ones.
    for (int c = 0; c < SuggestionModel::ColumnCount; ++c) {
        const QString part = m_model->index(row, c).data(Qt::AccessibleTextRole).toString();
        if (!part.isEmpty())
            said << part;
    }
    if (box)
        box->setAccessibleDescription(tr("Suggestion %1 of %2: %3, Enter to take it")
                                          .arg(row + 1)
                                          .arg(m_model->rowCount())
                                          .arg(said.join(QStringLiteral(", "))));
}

void DescriptionSuggester::take(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied and the line kept before close(), which sets m_line to 0.
    const Suggestion chosen = m_model->suggestions()[row];
    const int line = m_line;
    close();
    const int payment = LineMap::cell(line, LineMap::Payment);
    const int deposit = LineMap::cell(line, LineMap::Deposit);
    // The amount only into a line without one: what the user typed there
    // stays.
    const bool amount = chosen.amount && !chosen.amountText.isEmpty() && m_page->cellText(payment).trimmed().isEmpty()
        && m_page->cellText(deposit).trimmed().isEmpty() && m_page->mark(line).state != LineMark::State::Reconciled;
    const LineMap::Column column = chosen.deposit ? LineMap::Deposit : LineMap::Payment;
    // autocomplete() is given the deposit or payment column only when the amount is to be filled,
    // and the description column otherwise.
    m_page->autocomplete(line, chosen.description, amount ? column : LineMap::Description, chosen.amountText);
    if (!amount)
        return;
    // The amount selected: typing replaces it.
    if (auto *box = qobject_cast<QLineEdit *>(m_cell(LineMap::cell(line, column)))) {
        // The amount is selected both before and after the focus moves, so it is selected whatever
        // focusing does to it.
        box->selectAll();
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
    }
}

bool DescriptionSuggester::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses to the open line's description cell are handled. Everything else passes on.
    if (event->type() != QEvent::KeyPress || !isOpen() || watched != descriptionBox())
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is ignored, so keypad arrows and Enter count, but any other modifier passes
    // the key on.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    const int last = m_model->rowCount() - 1;
    switch (key->key()) {
    case Qt::Key_Escape: close(); return true;
    // Down from no choice picks row 0. PageDown moves VisibleRows rows: from row 3 of 12 that is
    // row 11, and the last row caps it.
    case Qt::Key_Down: choose(std::min(m_chosen + 1, last)); return true;
    case Qt::Key_PageDown: choose(std::min(m_chosen + VisibleRows, last)); return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        // Up from the cell itself is the grid's: the line above.
        if (m_chosen < 0) {
            close();
            break;
        }
        // Up from row 0 gives -1, which is no choice again. PageUp stops at row 0.
        choose(key->key() == Qt::Key_Up ? m_chosen - 1 : std::max(m_chosen - VisibleRows, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // With a row chosen, Enter or Tab takes it and the key is consumed. Without one, the list
        // closes and the key reaches the cell.
        if (m_chosen >= 0) {
            take(m_chosen);
            return true;
        }
        // The key goes on as ever, and the focus with it.
        close();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
