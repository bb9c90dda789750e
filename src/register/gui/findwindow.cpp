/*
 * Lists every line of the book that matches the search box and updates the list on each keystroke.
 * BookReader reads the book beside the window. While it runs, m_reading makes search do nothing
 * and the count reads "Reading the book...". Its callback then builds m_index and runs search
 * once. search turns the box's text into terms, hands the matches to FindResults, and puts the
 * current row back where readBook left it in m_keep. Key presses on the box and the list reach
 * moveResult, openResult and copyResults through eventFilter, and openResult hands the chosen line
 * to the register through RegisterLink.
 */
#include "register/gui/findwindow.h"

#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "register/logic/bookchanges.h"
#include "register/logic/bookreader.h"
#include "shell/gui/app.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// The reader exists before build so readBook can use it, and the first size is cut to nine tenths
// of the free screen: on 1000x600 available, 980x560 becomes 900x540, as boundedTo keeps the
// smaller of each side.
FindWindow::FindWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(tr("Find in Book"));
    m_reader = new BookReader(this);
    build();
    // Wide enough for every column, on a small screen too.
    QSize size(980, 560);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

FindWindow::~FindWindow() = default;

void FindWindow::build()
{
    // Sets the object and accessible names and returns the pointer with the type it was given, so
    // each member below gets its own widget type in one line.
    auto named = [](auto *widget, const char *name, const QString &accessible) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setAccessibleName(accessible);
        return widget;
    };
    m_find = named(new QLineEdit(this), "txtFind", tr("Find"));
    m_find->setPlaceholderText(tr("Words, amounts, check numbers, >100, 100..200, March 2026"));
    m_find->setClearButtonEnabled(true);
    // The filter sees Up, Down and Copy in the box before the line edit does; see eventFilter.
    m_find->installEventFilter(this);
    auto *label = new QLabel(tr("&Find:"), this);
    label->setBuddy(m_find);
    m_uncleared = named(new QCheckBox(tr("Only lines not cleared"), this), "chkUncleared",
                        tr("Only lines not cleared"));

    // The model formats with the same m_locale as the count and the column samples, so the widths
    // measured below fit what it shows.
    m_results = new FindResults(m_locale, this);
    m_list = named(new QTreeView(this), "lstResults", tr("Lines found"));
    m_list->setModel(m_results);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAllColumnsShowFocus(true);
    m_list->installEventFilter(this);

    // Each column as wide as what it holds at most; the description takes
    // the rest.
    QHeaderView *header = m_list->header();
    header->setStretchLastSection(false);
    const QFontMetrics metrics = m_list->fontMetrics();
    // One sample per column, in column order, of the widest text that column shows; the
    // description's entry stays empty because that column is stretched instead.
    const QString samples[FindResults::ColumnCount] = {
        QStringLiteral("Currentpage.cbk"),
        m_locale.toString(31),
        Clock::shortDateText(QDate(2026, 12, 28), m_locale),
        QStringLiteral("000000"),
        QString(),
        BookSearch::money(Cents::fromCents(-9999999), m_locale),
        BookSearch::money(Cents::fromCents(-9999999), m_locale),
        BookSearch::money(Cents::fromCents(-99999999), m_locale),
        QStringLiteral("R"),
    };
    for (int c = 0; c < FindResults::ColumnCount; ++c) {
        if (c == FindResults::Description) {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        const QString caption = m_results->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The wider of the sample and the caption, plus three average characters: a 60 px sample,
        // a 45 px caption and 7 px characters give 81 px.
        const int width = std::max(metrics.horizontalAdvance(samples[c]), metrics.horizontalAdvance(caption));
        header->resizeSection(c, width + 3 * metrics.averageCharWidth());
    }

    // Read by its text, the number with it, and heard again when it changes.
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_close = named(new QPushButton(tr("Close"), this), "cmdClose", tr("Close"));
    setCancelButton(m_close);

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_find, 1);
    top->addWidget(m_uncleared);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_count, 1);
    bottom->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    // Both shortcuts belong to the window, so F3 works with the focus in the box or the list.
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, [this] { moveResult(1); });
    connect(previous, &QShortcut::activated, this, [this] { moveResult(-1); });
    // Typing and the tick both search again at once; while the book is still being read the call
    // returns and the reader's callback searches with whatever the box holds by then.
    connect(m_find, &QLineEdit::textChanged, this, &FindWindow::search);
    connect(m_find, &QLineEdit::returnPressed, this, &FindWindow::openResult);
    connect(m_uncleared, &QCheckBox::toggled, this, &FindWindow::search);
    // The clicked row is made current first, as openResult opens the current row.
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        m_list->setCurrentIndex(index);
        openResult();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { app().unload(id()); });
    // Gives the label its first text before any book is read.
    showCount();
}

void FindWindow::start()
{
    // Called with asked true, so the box takes the focus and files that could not be read are
    // reported.
    readBook(true);
}

void FindWindow::bookChanged(const QString &folder)
{
    // Only a shown window that already holds a book of the same folder reads again; a hidden
    // window reads afresh when start is next called.
    if (isVisible() && m_index.book() && BookChanges::sameFolder(folder, m_index.book()->folder))
        readBook(false);
}

void FindWindow::readBook(bool asked)
{
    // The line the list was at stays the current one in the book read anew.
    if (const BookLine *current = m_results->line(m_list->currentIndex().row()))
        m_keep = Keep{current->pageFile, current->line, m_list->selectionModel()->hasSelection()};
    // With no onScreen link the book is read from an empty OnScreen.
    const Book::OnScreen onScreen = m_link.onScreen ? m_link.onScreen() : Book::OnScreen{};
    // Set before anything else so the count shows the reading and every search until the callback
    // is skipped.
    m_reading = true;
    showCount();
    if (asked) {
        m_find->setFocus();
        m_find->selectAll();
    }
    // A page with no file belongs to no book.
    const QString folder = onScreen.path.isEmpty() ? QString() : QFileInfo(onScreen.path).absolutePath();
    // The callback runs once the reading is done and replaces m_index with the new contents held
    // through a shared pointer.
    m_reader->read({folder, onScreen, m_locale, Clock::today()}, [this, asked](Book::Contents book) {
        m_reading = false;
        m_index = BookSearch::Index(std::make_shared<const Book::Contents>(std::move(book)));
        search();
        // A read started by bookChanged never shows this message, only one the user asked for.
        if (asked && !m_index.book()->unreadable.isEmpty())
            MessageBox::show(this,
                             tr("These files of the book could not be read and are left out:\n\n")
                                 + m_index.book()->unreadable.join(u'\n'),
                             MessageBox::appTitle(), MessageBox::Icon::Warning);
    });
}

void FindWindow::waitForBook()
{
    m_reader->waitForDone();
}

void FindWindow::search()
{
    if (m_reading)
        return;
    const QList<BookSearch::Term> terms = BookSearch::parse(m_find->text(), m_locale, Clock::today());
    m_results->setResults(m_index.book(), m_index.find(terms, m_uncleared->isChecked()));
    // Enter takes the first line found; nothing is selected until the
    // user moves.
    int row = m_results->rowCount() > 0 ? 0 : -1;
    bool selected = false;
    // The kept line is found by line number and by file identity, as QFileInfo equality compares
    // the files themselves and not just the spelling of the paths; it is used once, whether found
    // or not.
    if (m_keep) {
        for (int r = 0; r < m_results->rowCount(); ++r) {
            const BookLine *line = m_results->line(r);
            if (line->line == m_keep->line && QFileInfo(line->pageFile) == QFileInfo(m_keep->page)) {
                row = r;
                selected = m_keep->selected;
                break;
            }
        }
        m_keep.reset();
    }
    m_list->scrollToTop();
    if (row >= 0) {
        const QModelIndex index = m_results->index(row, 0);
        // NoUpdate moves the current row without selecting it, which is the case moveResult treats
        // as "not moved yet".
        m_list->selectionModel()->setCurrentIndex(
            index,
            selected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        m_list->scrollTo(index);
    }
    showCount();
}

void FindWindow::showCount()
{
    if (m_reading) {
        m_count->setText(tr("Reading the book..."));
        return;
    }
    const int n = m_results->rowCount();
    m_count->setText(n == 1 ? tr("1 line") : tr("%1 lines").arg(m_locale.toString(n)));
}

// Three cases. With no current row, a step forward goes to the first row and a step back to the
// last. With a current row but nothing selected, that row is selected where it is. Otherwise the
// step wraps round: with 5 rows, -1 from row 0 gives ((0-1)%5+5)%5 = 4, and +1 from row 4 gives 0;
// the second modulo is needed because % in C++ keeps the sign of a negative left side.
void FindWindow::moveResult(int step)
{
    const int rows = m_results->rowCount();
    if (rows == 0 || step == 0)
        return;
    QItemSelectionModel *selection = m_list->selectionModel();
    const int current = m_list->currentIndex().row();
    int row = 0;
    if (current < 0)
        row = step > 0 ? 0 : rows - 1;
    else if (!selection->hasSelection())
        row = current; // the first step shows the line Enter would take
    else
        row = ((current + step) % rows + rows) % rows;
    const QModelIndex index = m_results->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

// With no current row the first result is taken; an empty list gives row -1, which the null check
// turns away.
void FindWindow::openResult()
{
    int row = m_list->currentIndex().row();
    if (row < 0 && m_results->rowCount() > 0)
        row = 0;
    const BookLine *line = m_results->line(row);
    if (line && m_link.showLine)
        m_link.showLine(line->pageFile, line->line);
}

// The selected rows are sorted so they are copied in list order rather than the order they were
// picked; with none selected, iota fills 0 to n-1 so every row is copied.
void FindWindow::copyResults()
{
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        rows.resize(m_results->rowCount());
        std::iota(rows.begin(), rows.end(), 0);
    }
    QGuiApplication::clipboard()->setText(m_results->tabSeparated(rows));
}

bool FindWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return Screen::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is dropped so keypad Enter and arrows count as plain keys.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
    if (watched == m_find) {
        // The results move under the box; the box keeps the focus.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && mods == Qt::NoModifier) {
            const int rows = m_results->rowCount();
            const int current = m_list->currentIndex().row();
            const bool selected = m_list->selectionModel()->hasSelection();
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // With a selection the arrows stop at either end of the list and do not wrap as F3
            // does; with none, the first arrow press selects the current row. The key is swallowed
            // either way, so the box never moves its cursor on Up or Down.
            if (rows > 0 && (!selected || (current + step >= 0 && current + step < rows)))
                moveResult(step);
            return true;
        }
        // Copy with nothing selected in the box: the results.
        if (key->matches(QKeySequence::Copy) && !m_find->hasSelectedText()) {
            copyResults();
            return true;
        }
    } else if (watched == m_list) {
        if (enter) {
            openResult();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            copyResults();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}
