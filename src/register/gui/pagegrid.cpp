#include "register/gui/pagegrid.h"

#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "platform/logic/number.h"
#include "register/gui/descriptionsuggester.h"
#include "register/logic/book.h"
#include "register/logic/pagemodel.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace {

const QString CellPrefix = QStringLiteral("Text");

constexpr QColor ShadedLine(0xE0, 0xE0, 0xE0);
// The ground of an amount cell whose text was not read as it stands.
constexpr QColor MisreadAmount(0xFF, 0xE0, 0x8A);
// The ground of the balance of a line the bank has seen.
constexpr QColor ClearedLine(0xD6, 0xEE, 0xD6);
constexpr QColor ReconciledLine(0xBF, 0xE0, 0xBF);

// The keys of undo and redo, which a cell leaves to the page.
bool isHistoryKey(const QKeyEvent *key)
{
    const QKeyCombination combination = key->keyCombination();
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
        || combination == QKeyCombination(Qt::CTRL, Qt::Key_Y)
        || combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z);
}

} // namespace

PageGrid::PageGrid(QWidget &screen, PageModel &model)
    : QObject(&screen)
    , m_screen(&screen)
    , m_model(&model)
{
    buildGrid();
    m_suggester = new DescriptionSuggester(screen, model, [this](int n) { return cell(n); });
    wire();
}

PageGrid::~PageGrid() = default;

QWidget *PageGrid::cell(int n) const
{
    return n >= 1 && n <= LineMap::CellCount ? m_cells[std::size_t(n)] : nullptr;
}

void PageGrid::setHistoryItems(QAction *undo, QAction *redo)
{
    m_undoItem = undo;
    m_redoItem = redo;
}

void PageGrid::buildGrid()
{
    m_panel = new QFrame(m_screen);
    m_panel->setObjectName(QStringLiteral("Picture1"));
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Sunken);
    setBackground(m_panel, Qt::white);
    Twips::place(m_panel, 135, 135, 7800, 8055);

    // The 31 lines, each from its check number to its balance.
    static const char16_t *const columnNames[LineMap::ColumnCount] = {
        u"Check Number", u"Date", u"Description", u"Payment", u"Deposit", u"Sign", u"Balance"};
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        const LineMap::Line &line = LineMap::line(l);
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            const auto column = LineMap::Column(c);
            const LineMap::ColumnInfo &info = LineMap::column(column);
            auto *box = new TextBox(m_screen);
            const int n = line.cells[c];
            box->setObjectName(CellPrefix + QString::number(n));
            box->setAlignment(info.alignment | Qt::AlignVCenter);
            box->setFont(Fonts::registerCell());
            Twips::place(box, info.left, line.top, info.width, LineMap::cellHeight(column));
            // The check-number cell reaches lower than the rest of its line;
            // its text stands on the line's baseline all the same.
            const int below = Twips::toPixels(line.top + LineMap::cellHeight(column))
                - Twips::toPixels(line.top + LineMap::cellHeight(LineMap::Date));
            if (below > 0)
                box->setTextMargins(0, 0, 0, below);
            setBackground(box, line.shaded ? ShadedLine : QColor(Qt::white));
            box->setAccessibleName(QStringLiteral("Line %1, %2").arg(l).arg(QString::fromUtf16(columnNames[c])));
            // The running balance is the program's: a screen reader says so.
            box->setComputed(column == LineMap::Balance);
            // Sign and balance are kept by the rules: a click reaches them,
            // Tab goes past.
            if (column == LineMap::Sign || column == LineMap::Balance)
                box->setFocusPolicy(Qt::ClickFocus);
            m_cells[n] = box;
        }
    }

    // Then the header cells left to right, and the opening balance: the
    // order assistive technology reads the grid in.
    for (const LineMap::HeaderCell &h : LineMap::headerCells()) {
        QWidget *widget = nullptr;
        if (h.multiLine) {
            auto *box = new MultiLineTextBox(m_screen);
            box->setAlignment(h.alignment);
            box->setText(QString::fromUtf16(h.defaultText));
            widget = box;
        } else {
            auto *box = new TextBox(m_screen);
            box->setAlignment(h.alignment | Qt::AlignVCenter);
            box->setText(QString::fromUtf16(h.defaultText));
            if (h.cell == LineMap::OpeningBalance)
                box->setFont(Fonts::registerCell());
            widget = box;
        }
        widget->setAccessibleName(h.cell == LineMap::OpeningBalance
                                      ? QStringLiteral("Opening Balance")
                                      : accessibleCaption(QString::fromUtf16(h.defaultText)));
        widget->setObjectName(CellPrefix + QString::number(h.cell));
        Twips::place(widget, h.left, h.top, h.width, h.height);
        setBackground(widget, Qt::white);
        m_cells[h.cell] = widget;
    }
    if (auto *signHeader = static_cast<MultiLineTextBox *>(m_cells[LineMap::SignHeader])) {
        signHeader->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 9.75));
        // Keeps its selection visible without the focus.
        QPalette palette = signHeader->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        signHeader->setPalette(palette);
    }

    // Each line's mark, in the margin left of its check number: "c" cleared,
    // "R" reconciled.
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        auto *mark = new QLabel(m_screen);
        mark->setObjectName(QStringLiteral("lblMark") + QString::number(l));
        mark->setFont(Fonts::registerCell());
        mark->setAlignment(Qt::AlignCenter);
        // In the margin left of the check number, which the page makes room
        // for (MarkMargin).
        Twips::place(mark, 0, LineMap::line(l).top, LineMap::column(LineMap::Check).left,
                     LineMap::cellHeight(LineMap::Date));
        m_markLabels[std::size_t(l)] = mark;
    }

    // Tab goes from the opening balance along each line, then to the next;
    // the header cells come after the last line, then the commands. The
    // opening balance is one Shift+Tab away from line 1.
    QWidget *previous = nullptr;
    auto chain = [&previous](QWidget *next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(m_cells[LineMap::OpeningBalance]);
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        for (LineMap::Column column : LineMap::EntryColumns)
            chain(m_cells[LineMap::cell(l, column)]);
    }
    for (int n : LineMap::HeaderTabOrder)
        chain(m_cells[n]);
}

void PageGrid::wire()
{
    for (int n = 1; n <= LineMap::CellCount; ++n) {
        QWidget *widget = m_cells[n];
        widget->installEventFilter(this);
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, n](const QPoint &at) { showCellMenu(n, at); });
        if (auto *box = qobject_cast<TextBox *>(widget))
            connect(box, &TextBox::changed, this, [this, n] { onCellEdited(n); });
        else if (auto *multi = qobject_cast<MultiLineTextBox *>(widget))
            connect(multi, &MultiLineTextBox::changed, this, [this, n] { onCellEdited(n); });
    }
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        auto *sign = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Sign)]);
        auto *date = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Date)]);
        connect(sign, &TextBox::clicked, this, [this, l] { m_model->clickSign(l); });
        connect(date, &TextBox::clicked, this, [this, l] {
            if (mayChange(LineMap::cell(l, LineMap::Date)))
                m_model->stampDate(l);
        });
        if (l > 1) {
            connect(date, &TextBox::doubleClicked, this, [this, l] {
                if (!mayChange(LineMap::cell(l, LineMap::Date)))
                    return;
                m_model->copyDateAbove(l);
                if (QWidget *description = cell(LineMap::cell(l, LineMap::Description)))
                    description->setFocus(Qt::MouseFocusReason);
            });
        }
    }
    const int sign1Cell = LineMap::cell(1, LineMap::Sign);
    auto *sign1 = static_cast<TextBox *>(m_cells[sign1Cell]);
    connect(sign1, &TextBox::keyDown, this, [this] { m_model->line1SignKey(); });
    connect(sign1, &TextBox::doubleClicked, this, [this, sign1Cell] { m_model->edit(sign1Cell, QString()); });
    connect(m_model, &PageModel::cellChanged, this, &PageGrid::showCell);
    connect(m_model, &PageModel::markChanged, this, &PageGrid::showMark);
    // Typing in a cell is one step until the focus leaves it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        if (old && old->parentWidget() == m_screen)
            ++m_typingSession;
    });
}

void PageGrid::showCell(int n)
{
    if (n != m_editingCell) {
        m_showing = true;
        Cell::setText(m_cells[n], m_model->cellText(n));
        m_showing = false;
        showReading(n);
        // Not typed: what the list offered was for another text.
        if (m_suggester->isOpen() && n == LineMap::cell(m_suggester->line(), LineMap::Description))
            m_suggester->close();
    }
    const LineMap::Place place = LineMap::place(n);
    if (n == LineMap::OpeningBalance || place.column == LineMap::Payment || place.column == LineMap::Deposit
        || place.column == LineMap::Balance)
        showBalances();
}

void PageGrid::showBalances()
{
    const QList<int> stale = m_model->staleBalances();
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        const bool isStale = stale.contains(line);
        if (isStale != m_stale[std::size_t(line)]) {
            m_stale[std::size_t(line)] = isStale;
            showMark(line);
        } else if (isStale) {
            showMark(line); // the figure it should read may have changed
        }
    }
}

void PageGrid::setPreviousPageEnd(std::optional<Cents> closing)
{
    m_previousPageEnd = closing;
    showReading(LineMap::OpeningBalance);
}

void PageGrid::onCellEdited(int n)
{
    if (m_showing)
        return;
    if (Cell::text(m_cells[n]) != m_model->cellText(n) && !mayChange(n)) {
        showCell(n); // the cell as it was
        return;
    }
    // The box the user typed in already shows the text; the model takes it
    // and its rule writes the other cells.
    const int outer = m_editingCell;
    m_editingCell = n;
    m_model->edit(n, Cell::text(m_cells[n]));
    m_editingCell = outer;
    showReading(n);
    const LineMap::Place place = LineMap::place(n);
    if (place.line > 0 && place.column == LineMap::Description)
        m_suggester->typed(place.line);
}

QColor PageGrid::designGround(int n)
{
    const LineMap::Place place = LineMap::place(n);
    return place.line > 0 && LineMap::line(place.line).shaded ? ShadedLine : QColor(Qt::white);
}

void PageGrid::showReading(int n)
{
    if (!PageModel::isAmountCell(n))
        return;
    QWidget *box = m_cells[n];
    QString note = LineRules::remark(m_model->reading(n), n);
    // A page carries on from the page before it in the book.
    if (n == LineMap::OpeningBalance && m_previousPageEnd) {
        const std::optional<Cents> opening = Book::amountOf(m_model->cellText(n), m_model->locale(), n);
        if (opening != m_previousPageEnd) {
            const QString continuity
                = tr("The previous page ends at %1").arg(PageModel::balanceText(*m_previousPageEnd));
            note = note.isEmpty() ? continuity : note + u'\n' + continuity;
        }
    }
    if (box->toolTip() == note)
        return;
    setBackground(box, note.isEmpty() ? designGround(n) : MisreadAmount);
    box->setToolTip(note);
    box->setAccessibleDescription(note);
}

void PageGrid::showMark(int line)
{
    const LineMark &mark = m_model->mark(line);
    QLabel *label = m_markLabels[std::size_t(line)];
    QWidget *balance = m_cells[LineMap::cell(line, LineMap::Balance)];
    QString letter, words;
    QColor ground = designGround(LineMap::cell(line, LineMap::Balance));
    switch (mark.state) {
    case LineMark::State::None: break;
    case LineMark::State::Cleared:
        letter = QStringLiteral("c");
        words = QStringLiteral("Cleared");
        ground = ClearedLine;
        break;
    case LineMark::State::Reconciled:
        letter = QStringLiteral("R");
        words = QStringLiteral("Reconciled, statement of ") + QLocale().toString(mark.statement, QLocale::ShortFormat);
        ground = ReconciledLine;
        break;
    }
    label->setText(letter);
    label->setToolTip(words);
    label->setAccessibleName(words.isEmpty() ? QString() : QStringLiteral("Line %1, %2").arg(line).arg(words));
    // A balance that does not show the page's running balance is tinted as
    // an amount read otherwise, and says what it should read.
    QString stale;
    if (m_stale[std::size_t(line)]) {
        if (const std::optional<Cents> expected = m_model->expectedBalance(line)) {
            stale = tr("Not up to date: it should read %1 (Edit, Recompute Balances)")
                        .arg(PageModel::balanceText(*expected));
            ground = MisreadAmount;
        }
    }
    setBackground(balance, ground);
    balance->setToolTip(stale);
    QString description = words.isEmpty() ? QString() : QStringLiteral("Computed, ") + words;
    if (!stale.isEmpty())
        description = description.isEmpty() ? stale : description + QStringLiteral(". ") + stale;
    balance->setAccessibleDescription(description);
}

bool PageGrid::mayChange(int n)
{
    if (!m_model->touchesReconciled(n))
        return true;
    return MessageBox::show(
               m_screen, QStringLiteral("This line is reconciled. Change it anyway? It will no longer be reconciled."),
               MessageBox::appTitle(), MessageBox::Icon::Question, MessageBox::Buttons::YesNo)
        == MessageBox::Answer::Yes;
}

void PageGrid::toggleCleared(int line)
{
    if (line < 1 || line > LineMap::LineCount)
        return;
    if (m_model->mark(line).state == LineMark::State::Reconciled && !mayChange(LineMap::cell(line, LineMap::Payment)))
        return;
    m_model->toggleCleared(line);
}

bool PageGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Undo and redo in a cell are the page's, never the cell's own: the
    // shortcut goes to the Edit menu, and nothing else acts on the key.
    if (isHistoryKey(key)) {
        key->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto it = std::find(m_cells.begin(), m_cells.end(), watched);
        if (it != m_cells.end() && cellKey(int(it - m_cells.begin()), key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool PageGrid::cellKey(int n, const QKeyEvent *key)
{
    const LineMap::Place place = LineMap::place(n);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool lineCell = place.line > 0;
    if (mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (lineCell || n == LineMap::OpeningBalance)) {
        // Enter: the next line's check number.
        const int next = std::min(place.line + 1, LineMap::LineCount);
        focusCell(LineMap::cell(next, LineMap::Check));
        return true;
    }
    if (lineCell && mods == Qt::NoModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        const int line = place.line + (key->key() == Qt::Key_Up ? -1 : 1);
        if (line >= 1 && line <= LineMap::LineCount)
            focusCell(LineMap::cell(line, place.column));
        return true;
    }
    if (lineCell && key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Space)) {
        toggleCleared(place.line);
        return true;
    }
    if (!lineCell || key->text().size() != 1)
        return false;
    // Keys that change a whole cell are a step each, never part of typing;
    // where one does not apply, it is typed as any other.
    const QChar typed = key->text().at(0);
    const bool wholeCell = (place.column == LineMap::Check && typed == u'+') || place.column == LineMap::Date;
    if (wholeCell && !mayChange(n))
        return true;
    const int session = m_typingSession++;
    bool changed = false;
    if (place.column == LineMap::Check && typed == u'+')
        changed = m_model->nextCheckNumber(place.line);
    else if (place.column == LineMap::Date)
        changed = m_model->dateKey(place.line, typed);
    if (changed)
        ++m_typingSession;
    else
        m_typingSession = session;
    return changed;
}

void PageGrid::focusCell(int n)
{
    if (QWidget *target = cell(n))
        target->setFocus(Qt::TabFocusReason);
}

void PageGrid::focusFirstFreeLine()
{
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        if (m_model->cellText(LineMap::cell(l, LineMap::Check)).trimmed().isEmpty()
            && m_model->cellText(LineMap::cell(l, LineMap::Date)).trimmed().isEmpty()) {
            focusCell(LineMap::cell(l, LineMap::Check));
            return;
        }
    }
    focusCell(LineMap::cell(LineMap::LineCount, LineMap::Check));
}

void PageGrid::showCellMenu(int n, const QPoint &at)
{
    QWidget *widget = m_cells[n];
    std::unique_ptr<QMenu> menu;
    if (auto *box = qobject_cast<QLineEdit *>(widget))
        menu.reset(box->createStandardContextMenu());
    else if (auto *multi = qobject_cast<QTextEdit *>(widget))
        menu.reset(multi->createStandardContextMenu(at));
    if (!menu)
        return;
    // The cell's own undo and redo give way to the page's.
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->objectName() == u"edit-undo")
            menu->insertAction(action, m_undoItem);
        if (action->objectName() == u"edit-undo" || action->objectName() == u"edit-redo") {
            if (action->objectName() == u"edit-redo")
                menu->insertAction(action, m_redoItem);
            menu->removeAction(action);
        }
    }
    const LineMap::Place place = LineMap::place(n);
    if (place.line > 0) {
        menu->addSeparator();
        QAction *cleared = menu->addAction(QStringLiteral("Cleared"));
        cleared->setObjectName(QStringLiteral("mnuCleared"));
        cleared->setCheckable(true);
        cleared->setChecked(m_model->mark(place.line).state != LineMark::State::None);
        connect(cleared, &QAction::triggered, this, [this, line = place.line] { toggleCleared(line); });
        QAction *recurring = menu->addAction(tr("Make &Recurring..."));
        recurring->setObjectName(QStringLiteral("mnuMakeRecurring"));
        connect(recurring, &QAction::triggered, this,
                [this, line = place.line] { Q_EMIT makeRecurringRequested(line); });
    }
    menu->exec(widget->mapToGlobal(at));
}
