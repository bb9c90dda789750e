#pragma once

#include <QMainWindow>
#include <QPointer>

class QScrollArea;
class Screen;

// The main frame ("MDIForm1"). Child screens live in its client area at their design
// positions; its menu bar shows the menus of the child screen in front. Its
// caption and size belong to the screens, which set them when they are
// loaded, activated or left.
class MainFrame : public QMainWindow
{
    Q_OBJECT
public:
    MainFrame();
    ~MainFrame() override;

    // The widget child screens are placed on.
    QWidget *clientArea() const { return m_desk; }

    // The caption as the screens write it. Setting it takes away the mark of
    // unsaved changes; the screen whose caption it is shows them again with
    // setShowsUnsaved (the desktop's "*").
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    void setShowsUnsaved(bool unsaved) { setWindowModified(unsaved); }

    // The frame's outer size in twips, as last set (or as it was created).
    int widthTwips() const { return m_widthTwips; }
    int heightTwips() const { return m_heightTwips; }
    void setWidthTwips(int width);
    void setHeightTwips(int height);
    void setSizeTwips(int width, int height);

    // Puts a child screen's menus into the menu bar (none for nullptr).
    void showMenusOf(Screen *screen);
    // Makes the client area large enough for every visible child screen, so
    // parts beyond the frame's edge can be scrolled to.
    void updateClientExtent();

Q_SIGNALS:
    void captionChanged(const QString &caption);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void applySize();

    QScrollArea *m_scroll = nullptr;
    QWidget *m_desk = nullptr;
    QString m_caption;
    int m_widthTwips = 16920;
    int m_heightTwips = 14010;
};
