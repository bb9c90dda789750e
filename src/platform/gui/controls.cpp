/*
 * Provides the controls the forms are built from. It covers colour and palette helpers, access
 * names from captions, and a click tracker used by TextBox, MultiLineTextBox and Label. It also
 * has a one-line cell editor that saves its cursor and selection across focus changes, a
 * multi-line editor that stores line breaks as CR LF, a button whose caption wraps, a label that
 * can narrow to one line, cell text access by widget type, and a progress bar that skips animation
 * frames. Each widget that uses the tracker passes it its press, release and double-click events
 * after the Qt base class has handled them.
 */
#include "platform/gui/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <limits>

// Base, Window and Button are all set, so text fields, plain widgets and buttons all take the
// colour. autoFillBackground makes widgets that do not paint their own background show it.
void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// ------------------------------------------------------------------ Paper

namespace PaperColors {

QColor windowBackground()
{
    return QColor(0xFF, 0xFF, 0xFF);
}

QColor windowText()
{
    return QColor(0x00, 0x00, 0x00);
}

QColor buttonFace()
{
    return QColor(0xF0, 0xF0, 0xF0);
}

// Built once, on first use. Active and Inactive differ only in the highlight colours, and Disabled
// draws its text in grey.
const QPalette &palette()
{
    static const QPalette paper = [] {
        // The classic desktop's system colours.
        const QColor light3d(0xE3, 0xE3, 0xE3);
        const QColor shadow(0xA0, 0xA0, 0xA0);
        const QColor darkShadow(0x69, 0x69, 0x69);
        const QColor grayText(0x6D, 0x6D, 0x6D);
        const QColor highlight(0x00, 0x66, 0xCC);
        QPalette p;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const bool enabled = group != QPalette::Disabled;
            const QColor text = enabled ? windowText() : grayText;
            p.setColor(group, QPalette::Window, buttonFace());
            p.setColor(group, QPalette::WindowText, text);
            p.setColor(group, QPalette::Base, windowBackground());
            p.setColor(group, QPalette::AlternateBase, light3d);
            p.setColor(group, QPalette::Text, text);
            p.setColor(group, QPalette::PlaceholderText, grayText);
            p.setColor(group, QPalette::Button, buttonFace());
            p.setColor(group, QPalette::ButtonText, text);
            p.setColor(group, QPalette::BrightText, Qt::white);
            p.setColor(group, QPalette::Light, Qt::white);
            p.setColor(group, QPalette::Midlight, light3d);
            p.setColor(group, QPalette::Mid, shadow);
            p.setColor(group, QPalette::Dark, shadow);
            p.setColor(group, QPalette::Shadow, darkShadow);
            // Outside the active window, a selection shows in the pale light3d colour instead of
            // blue.
            p.setColor(group, QPalette::Highlight, group == QPalette::Active ? highlight : light3d);
            p.setColor(group, QPalette::HighlightedText, group == QPalette::Active ? QColor(Qt::white) : text);
            p.setColor(group, QPalette::Link, highlight);
            p.setColor(group, QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
            p.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
            p.setColor(group, QPalette::ToolTipText, windowText());
        }
        return p;
    }();
    return paper;
}

} // namespace PaperColors

// Removes access-key marks and collapses whitespace. Example: "Save && &Close" becomes "Save &
// Close". A single "&" at the very end is dropped.
QString accessibleCaption(const QString &caption)
{
    QString name;
    name.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" shows one "&"; a single one marks the access key.
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                name += caption[++i];
            continue;
        }
        name += caption[i];
    }
    return name.simplified();
}

// ----------------------------------------------------------- ClickTracker

void ClickTracker::press(const QMouseEvent *event)
{
    // Only a left press can start a click.
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

bool ClickTracker::release(const QMouseEvent *event, const QRect &area)
{
    // A click needs a left press that was recorded, no double click since then, and a left release
    // inside `area`. A release that is dragged outside the widget is no click.
    const bool click = m_pressed && !m_inDoubleClick && event->button() == Qt::LeftButton
        && area.contains(event->position().toPoint());
    // Each left release ends the gesture, so the next press starts fresh.
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_inDoubleClick = false;
    }
    return click;
}

bool ClickTracker::doubleClick(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // The release that ends the double click is then not reported as a click.
    m_inDoubleClick = true;
    return true;
}

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(QWidget *parent)
    : QLineEdit(parent)
{
    // No limit of its own (a line edit's is 32767 characters): a cell holds
    // whatever its page file holds, so what opens whole saves whole.
    setMaxLength(std::numeric_limits<int>::max());
    // textChanged reports typing and setText() with new text alike as changed().
    connect(this, &QLineEdit::textChanged, this, &TextBox::changed);
    // A command that places the cursor or selects while the cell has no
    // focus has the last word.
    auto placed = [this] {
        // m_showingStart marks the box's own scroll to the start, which must keep the saved
        // position.
        if (!hasFocus() && !m_showingStart)
            m_resumeCursor = m_resumeAnchor = -1;
    };
    connect(this, &QLineEdit::cursorPositionChanged, this, placed);
    connect(this, &QLineEdit::selectionChanged, this, placed);
}

void TextBox::setText(const QString &text)
{
    // The line edit does not report equal text as a change, so changed() is emitted here to give
    // callers a signal on every setText().
    if (text == QLineEdit::text())
        Q_EMIT changed();
    else
        QLineEdit::setText(text);
    // The base setText() has already moved the cursor, which cleared the saved position through
    // `placed`. It is set again after showStart(), so that it survives.
    if (!hasFocus()) {
        showStart();
        // Back in the cell, the cursor stands at the end of the new text.
        m_resumeCursor = int(QLineEdit::text().size());
        m_resumeAnchor = m_resumeCursor;
    }
}

void TextBox::showStart()
{
    // The line edit scrolls its text to keep the cursor in view.
    m_showingStart = true;
    // Moving the cursor to 0 scrolls the start of a long text into view.
    setCursorPosition(0);
    m_showingStart = false;
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason) {
        // A menu or list that pops up over the cell leaves it as it is.
        QLineEdit::focusOutEvent(event);
        return;
    }
    m_resumeCursor = cursorPosition();
    // The anchor is the end of the selection opposite the cursor. Example: with a selection from 2
    // to 7 and the cursor at 2, the anchor is 7.
    m_resumeAnchor = hasSelectedText() ? (selectionStart() == m_resumeCursor ? selectionEnd() : selectionStart())
                                       : m_resumeCursor;
    QLineEdit::focusOutEvent(event);
    // Runs after the base handler, so an unfocused cell shows the start of its text.
    showStart();
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    // The base handler runs first; on Tab it selects all, and that selection stands.
    QLineEdit::focusInEvent(event);
    // Tab selects the whole text and a click places the cursor; otherwise
    // (the window active again, the focus given by a command) the cursor
    // and selection are back where they were.
    const Qt::FocusReason reason = event->reason();
    const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason;
    const int size = int(text().size());
    // Only positions that fit the current text are restored, as it may have been shortened while
    // the cell had no focus.
    if (!keyboard && m_resumeCursor >= 0 && m_resumeCursor <= size && m_resumeAnchor <= size) {
        if (m_resumeAnchor == m_resumeCursor)
            setCursorPosition(m_resumeCursor);
        else
            setSelection(m_resumeAnchor, m_resumeCursor - m_resumeAnchor);
    }
    // A saved position is used once only.
    m_resumeCursor = -1;
    m_resumeAnchor = -1;
}

namespace {

// The application's style with another mask character for password boxes.
class PasswordCharStyle : public QProxyStyle
{
public:
    explicit PasswordCharStyle(QChar c)
        : m_char(c)
    { }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A proxy style made without a base style forwards everything else to the application's
        // style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_char.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_char;
};

} // namespace

void TextBox::setPasswordChar(QChar c)
{
    // A new style on each call. It is parented to the box because setStyle() does not take
    // ownership, so the style is deleted with the box.
    auto *style = new PasswordCharStyle(c);
    style->setParent(this);
    setStyle(style);
    setEchoMode(QLineEdit::Password);
}

namespace {

// A computed cell as assistive technology sees it: an entry of text that is
// read-only and says so, which Qt's own line edit interface cannot tell
// while the user may still type into the cell. Its text can be read,
// walked and selected as any line edit's.
class ComputedCellAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComputedCellAccessible(TextBox *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    { }

    // Read-only and not editable, so assistive tools do not offer typing. Selecting the text is
    // still allowed.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // displayText() is what is shown, so in password mode the mask is read out, not the text.
        if (t == QAccessible::Value)
            return box()->displayText();
        // A description set on the box takes precedence over "Computed".
        if (t == QAccessible::Description && box()->accessibleDescription().isEmpty())
            return QStringLiteral("Computed");
        return QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so every index other than 0 gives the empty range
        // 0–0.
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = *startOffset + box()->selectionLength();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { box()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // Qt takes a start and a length, while the interface gives a start and an end.
        box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // A reversed range gives no text.
        if (startOffset > endOffset)
            return {};
        return box()->displayText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->displayText().size()); }
    QRect characterRect(int offset) const override
    {
        // Where the line edit sets its text: inside its margins, by its
        // alignment, the whole text being in view (it is short).
        const QString shown = box()->displayText();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics(box()->font());
        // Inside the box's contents and text margins, with a further 2 pixels taken from each
        // side.
        const QRect area = box()->contentsRect().marginsRemoved(box()->textMargins()).adjusted(2, 0, -2, 0);
        int left = area.left();
        const int width = metrics.horizontalAdvance(shown);
        if (box()->alignment() & Qt::AlignRight)
            left = area.right() - width;
        else if (box()->alignment() & Qt::AlignHCenter)
            left = area.left() + (area.width() - width) / 2;
        // Each character is as wide as its own advance and starts after the advance of the text
        // before it; the result is in screen coordinates.
        const QRect character(left + metrics.horizontalAdvance(shown.left(offset)), area.top(),
                              metrics.horizontalAdvance(shown.at(offset)), area.height());
        return QRect(box()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    // The whole text is in view, so there is nothing to scroll.
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    TextBox *box() const { return static_cast<TextBox *>(widget()); }
};

QAccessibleInterface *computedCellAccessible(const QString &, QObject *object)
{
    auto *box = qobject_cast<TextBox *>(object);
    // Returns null for every other object, so Qt builds its usual interface for it.
    return box && box->isComputed() ? new ComputedCellAccessible(box) : nullptr;
}

} // namespace

void TextBox::setComputed(bool computed)
{
    // The factory is installed once, on the first call from any box.
    static const bool installed = [] {
        QAccessible::installFactory(computedCellAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    if (computed == m_computed)
        return;
    m_computed = computed;
    // Qt makes a control's interface as soon as anything about it changes
    // (its accessible name, say); the next one asked for is made afresh.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The tracker is told after the base class handles the press, so the line edit's own behaviour
    // is unchanged.
    m_clicks.press(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // The click counts only when the release lands inside the box's own rectangle.
    if (m_clicks.release(event, rect()))
        Q_EMIT clicked();
}

void TextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (m_clicks.doubleClick(event))
        Q_EMIT doubleClicked();
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    // Emitted before the base handler, so listeners see the key before it changes the text.
    Q_EMIT keyDown(event->key());
    QLineEdit::keyPressEvent(event);
}

// ------------------------------------------------------- MultiLineTextBox

namespace {

// What the editor shows for a cell text: every line break (CR LF, CR or LF)
// as a paragraph break.
QString displayText(const QString &text)
{
    QString shown = text;
    // CR LF is replaced first; otherwise each CR LF pair would become two breaks. Example:
    // "a\r\nb\rc" gives "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    return shown;
}

} // namespace

MultiLineTextBox::MultiLineTextBox(QWidget *parent)
    : QTextEdit(parent)
{
    // Plain text only, without scroll bars, wrapped at the widget's width, with Tab moving the
    // focus instead of typing a tab.
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    connect(this, &QTextEdit::textChanged, this, &MultiLineTextBox::onEdited);
}

void MultiLineTextBox::setText(const QString &text)
{
    // The text is kept exactly as given, line breaks included, until the user edits it.
    m_text = text;
    // The flag stops onEdited() from rewriting m_text with the editor's CR LF form while the text
    // is being set.
    m_settingText = true;
    setPlainText(displayText(text));
    // The alignment is applied again after the content is replaced.
    applyAlignment();
    m_settingText = false;
    // Exactly one changed() per setText(), whether or not the text differs.
    Q_EMIT changed();
}

void MultiLineTextBox::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    applyAlignment();
}

void MultiLineTextBox::applyAlignment()
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(m_alignment);
    // The alignment goes in the document's default text option, so it covers every paragraph.
    document()->setDefaultTextOption(option);
}

void MultiLineTextBox::onEdited()
{
    if (m_settingText)
        return;
    // The user edited the text: paragraphs are lines joined by CR LF.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    raw.replace(QChar::LineSeparator, QChar(u'\n'));
    // Example: typing "a", Enter, "b" gives "a\r\nb".
    raw.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // Edits that leave the text as it was, such as formatting changes, emit nothing.
    if (raw == m_text)
        return;
    m_text = raw;
    Q_EMIT changed();
}

void MultiLineTextBox::mousePressEvent(QMouseEvent *event)
{
    QTextEdit::mousePressEvent(event);
    m_clicks.press(event);
}

void MultiLineTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (m_clicks.release(event, rect()))
        Q_EMIT clicked();
}

void MultiLineTextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    if (m_clicks.doubleClick(event))
        Q_EMIT doubleClicked();
}

void MultiLineTextBox::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT keyDown(event->key());
    QTextEdit::keyPressEvent(event);
}

// ---------------------------------------------------------- CommandButton

CommandButton::CommandButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    // Without this, pressing Enter in a dialog could press a button that only has the focus.
    setAutoDefault(false);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    // The frame is drawn with its caption removed, and the caption is drawn afterwards,
    // word-wrapped and centred, which the style's push button does not do.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect textRect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A pressed or checked button shifts its caption by the style's own offsets, as a standard
    // button does.
    if (isDown() || isChecked())
        textRect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.drawItemText(textRect, flags, option.palette, isEnabled(), caption, QPalette::ButtonText);
}

// ------------------------------------------------------------------ Label

Label::Label(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // Wraps at the top left, and shows text as plain text, never rich text.
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

// Measures against the label's current contents width, so it must be called once the label has its
// size. Called when the text fits, it resets an earlier narrowing.
void Label::keepOnOneLine()
{
    setWordWrap(false);
    QFont narrowed = font();
    narrowed.setStretch(QFont::Unstretched);
    const int room = contentsRect().width() - 2 * margin();
    // Whole pixels are what a label lays its text out in.
    const int needed = QFontMetrics(narrowed).size(Qt::TextShowMnemonic, text()).width();
    if (needed > room) {
        // A stretch rounds down to whole per cent; one less keeps it inside.
        narrowed.setStretch(std::max(80, room * 100 / needed - 1));
    }
    setFont(narrowed);
}

void Label::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    m_clicks.press(event);
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (m_clicks.release(event, rect()))
        Q_EMIT clicked();
}

namespace Cell {

QString text(const QWidget *cell)
{
    // Any other widget has no cell text: it gives an empty string, and setText() leaves it as it
    // is.
    if (const auto *box = qobject_cast<const TextBox *>(cell))
        return box->text();
    if (const auto *box = qobject_cast<const MultiLineTextBox *>(cell))
        return box->text();
    return {};
}

void setText(QWidget *cell, const QString &text)
{
    if (auto *line = qobject_cast<TextBox *>(cell))
        line->setText(text);
    else if (auto *lines = qobject_cast<MultiLineTextBox *>(cell))
        lines->setText(text);
}

} // namespace Cell

// ------------------------------------------------------------ ProgressBar

ProgressBar::ProgressBar(QWidget *parent)
    : QProgressBar(parent)
{ }

// The first frame always passes, because m_lastFrame is not yet valid. After that, a frame is
// drawn only once FrameMilliseconds have passed since the last one drawn.
bool ProgressBar::event(QEvent *event)
{
    // The busy animation asks for a frame on every tick; it draws whatever
    // its time says, so skipped frames only make it move in steps.
    if (event->type() == QEvent::StyleAnimationUpdate) {
        if (m_lastFrame.isValid() && m_lastFrame.elapsed() < FrameMilliseconds) {
            // Accepting the event drops the frame, so the base class does not repaint.
            event->accept();
            return true;
        }
        m_lastFrame.start();
    }
    return QProgressBar::event(event);
}
