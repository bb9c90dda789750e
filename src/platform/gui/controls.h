#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

// The control kinds the screens are built from. They add to Qt's widgets the
// events the screens' rules hang on: a change of the text (also when a
// command sets it), a click (press and release on the control), a
// double-click (which always follows its click) and a key pressed down
// (before the key acts on the control).

// Sets a widget's background colour (opaque).
void setBackground(QWidget *widget, const QColor &color);
// Sets a widget's text colour.
void setForeground(QWidget *widget, const QColor &color);

// The colours of paper. The screens that stand for a sheet of paper (the
// register, the card safe, the booklet sheets and the cover, and the desk
// tools) were drawn in the classic light desktop colours: white window
// background, black window text, light grey button face. They keep those
// colours, text and ground together, whatever palette the desktop has, so
// that a dark desktop theme never puts its light text on their white cells.
// Everything else (the frame, menus, dialogs) follows the desktop.
namespace PaperColors {
// The classic light desktop colours as a complete palette (every role of
// every group set, so nothing of the desktop's palette shows through).
const QPalette &palette();
// The "window background": the ground of text entry, white.
QColor windowBackground();
// The "window text": black.
QColor windowText();
// The "button face", also the ground of the windows themselves.
QColor buttonFace();
} // namespace PaperColors

// A name for assistive technology made from a caption as it is shown: its
// line breaks and runs of blanks read as one blank, none at either end, and
// no "&" access key marks ("&&" is a shown "&").
QString accessibleCaption(const QString &caption);

// Tells a control's clicks and double-clicks apart: a click is a press and
// release of the left button on the control; the release that ends a
// double-click is no click of its own.
class ClickTracker
{
public:
    void press(const QMouseEvent *event);
    // True when this release completes a click inside `area`.
    bool release(const QMouseEvent *event, const QRect &area);
    // True when the event is a double-click of the left button.
    bool doubleClick(const QMouseEvent *event);

private:
    bool m_pressed = false;
    bool m_inDoubleClick = false;
};

// A single-line text cell, with no length limit of its own. Without the
// focus it shows the start of its text (also on paper), however long the
// text and wherever the cursor was.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

    // Sets the text as a user edit would: changed() is emitted, also when the
    // text is the one the cell already holds.
    void setText(const QString &text);

    // A password box: shows this character for each one typed, and its text
    // cannot be copied, cut or dragged out.
    void setPasswordChar(QChar c);

    // A cell whose text the program computes (a running balance): the user
    // may still type into it, but assistive technology reads it as
    // read-only, described "Computed".
    void setComputed(bool computed);
    bool isComputed() const { return m_computed; }

Q_SIGNALS:
    void changed();
    void clicked();
    void doubleClicked();
    void keyDown(int key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showStart();

    ClickTracker m_clicks;
    // Where the cursor and selection were when the cell lost the focus: they
    // are back when it has the focus again (-1: nowhere kept).
    int m_resumeCursor = -1;
    int m_resumeAnchor = -1;
    bool m_showingStart = false;
    bool m_computed = false;
};

// A multi-line text cell. It gives back exactly the text it was given
// (line breaks as CR LF, runs of blanks and every character kept), shows line
// breaks as such, and wraps long lines at its width.
class MultiLineTextBox : public QTextEdit
{
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Sets the text as a user edit would; changed() is emitted.
    void setText(const QString &text);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

Q_SIGNALS:
    void changed();
    void clicked();
    void doubleClicked();
    void keyDown(int key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onEdited();
    void applyAlignment();

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_settingText = false;
    ClickTracker m_clicks;
};

// A screen's data cells are TextBoxes or MultiLineTextBoxes; these reach the
// text of either kind.
namespace Cell {
// The cell's whole text; empty for a widget that is no cell.
QString text(const QWidget *cell);
// Sets the cell's text as a user edit would; nothing for a widget that is no
// cell.
void setText(QWidget *cell, const QString &text);
} // namespace Cell

// A push button whose caption wraps onto several lines, as the screens'
// buttons do; "&" marks the access key (Alt+letter).
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label that wraps its text at its width and reports clicks.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString &text = QString(), QWidget *parent = nullptr);

    // Holds the text on one line, whole within the label's width: the faces
    // standing in for the screens' own fonts run a little wider, so where
    // the text would not fit, its font is narrowed just enough (to 80 % at
    // most).
    void keepOnOneLine();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ClickTracker m_clicks;
};

// A progress bar redrawn at most every 50 ms, also while it shows that it
// is busy (range 0 to 0), which the style would otherwise animate some sixty
// times a second: showing progress takes next to nothing from the work.
class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    static constexpr int FrameMilliseconds = 50;

    explicit ProgressBar(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    QElapsedTimer m_lastFrame;
};
